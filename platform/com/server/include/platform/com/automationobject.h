#pragma once
// The base of every class of the system's automation servers. A class C over its dual interface
// I derives from AutomationObject<I>, passes its member table and class identifier, implements
// I's methods with each body inside guarded(...), and is made as ComObject<C> (objectbase.h):
//
//   class CFoo : public platform::AutomationObject<IFoo> {
//    public:
//     CFoo() : AutomationObject(kFooTable, CLSID_Foo) {}
//     HRESULT get_Name(BSTR* pVal) override {
//       return guarded([&] { return platform::putBstr(pVal, name_); });
//     }
//   };
//
// It answers QueryInterface for IUnknown, IDispatch, I and ISupportErrorInfo (a class adds more by
// hiding findInterface), serves IDispatch from the table, says InterfaceSupportsErrorInfo for I
// only, and counts in the server's module lock count. Reference counts are single-threaded unless
// the class asks for MultiThreaded. Aggregation is refused unless the class says
// `static constexpr bool allowsAggregation = true;`.
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/automationguard.h"
#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/errorinfo.h"
#include "platform/com/objectbase.h"

namespace platform {

// 8-bit text as a new automation string by the rules of toBstr (bstr.h). When memory runs out it
// throws ComError(E_OUTOFMEMORY), which the guard turns into its fourth text.
inline BSTR newBstr(std::string_view text) {
  BSTR out = toBstr(text);
  if (out == nullptr) throw ComError(E_OUTOFMEMORY);
  return out;
}

// Stores a new string of text in *out: the body of a string getter.
inline HRESULT putBstr(BSTR* out, std::string_view text) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  *out = newBstr(text);
  return S_OK;
}

template <class Interface, class Model = SingleThreaded>
class AutomationObject : public ObjectRoot<Model>, public DispatchImpl<Interface>, public ISupportErrorInfo {
 public:
  static constexpr bool allowsAggregation = false;

  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == interfaceId()) return static_cast<Interface*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }

  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == interfaceId() ? S_OK : S_FALSE; }

  const CLSID& classId() const { return clsid_; }
  const IID& interfaceId() const { return *this->dispInterface().iid; }

 protected:
  AutomationObject(const DispInterface& table, const CLSID& clsid) : DispatchImpl<Interface>(table), clsid_(clsid) {}

  // Runs body (returning an HRESULT) under the failure convention, as this class and interface.
  template <class Body>
  HRESULT guarded(Body&& body) noexcept {
    return automationCall(clsid_, interfaceId(), std::forward<Body>(body));
  }

  // A failure that is no exception (a collected message text): the text becomes this object's
  // error information, and the result is E_FAIL.
  HRESULT reportError(const std::string& text) noexcept {
    try {
      reportErrorInfo(clsid_, interfaceId(), text);
    } catch (...) {
      // Out of memory for the record: the failure itself still reaches the caller.
    }
    return E_FAIL;
  }

 private:
  const CLSID& clsid_;
};

}  // namespace platform
