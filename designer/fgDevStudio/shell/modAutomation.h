#pragma once
// Calls into the automation servers: failed calls as exceptions (the designer's handlers show
// what() as the failure's description), strings taken and read, collections walked.
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/comptr.h"
#include "platform/com/enumvariant.h"
#include "platform/com/hresult.h"

namespace modAutomation {

// Throws RaisedError (a std::runtime_error) with the code, the source named and the description
// the server left for the failed call, else the system's text for the code.
[[noreturn]] void Fail(HRESULT result, const std::string& source = std::string());

inline void Check(HRESULT result, const std::string& source = std::string()) {
  if (FAILED(result)) Fail(result, source);
}

// The 8-bit text of a returned string, which is freed.
std::string TakeText(BSTR text);

// A string property read through the interface.
template <class I>
std::string ReadText(I* object, HRESULT (I::*getter)(BSTR*), const std::string& source = std::string()) {
  BSTR value = nullptr;
  const HRESULT result = (object->*getter)(&value);
  std::string text = TakeText(value);
  Check(result, source);
  return text;
}

// A string property written through the interface.
template <class I>
void WriteText(I* object, HRESULT (I::*setter)(BSTR), const std::string& text) {
  BSTR value = platform::toBstr(text);
  const HRESULT result = (object->*setter)(value);
  SysFreeString(value);
  Check(result);
}

// Every item of a collection's _NewEnum, as the interface iid.
template <class I, class Collection>
void ForEachItem(Collection* collection, const IID& iid, const std::function<void(I*)>& visit) {
  platform::ComPtr<IUnknown> enumeratorObject;
  Check(collection->get__NewEnum(enumeratorObject.put()));
  platform::ComPtr<IEnumVARIANT> enumerator;
  Check(enumeratorObject->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.put())));
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    const HRESULT result = enumerator->Next(1, &item, &fetched);
    if (FAILED(result)) VariantClear(&item);
    Check(result);
    if (result != S_OK || fetched == 0) return;
    platform::ComPtr<I> object;
    const HRESULT asked = item.vt == VT_DISPATCH && item.pdispVal != nullptr
                              ? item.pdispVal->QueryInterface(iid, reinterpret_cast<void**>(object.put()))
                              : E_NOINTERFACE;
    VariantClear(&item);
    Check(asked);
    visit(object.get());
  }
}

}  // namespace modAutomation
