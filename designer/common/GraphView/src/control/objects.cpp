// What the automation objects of the library share: the failure convention of the collections
// and items, the link to the control, argument reading and the common parameter lists.
#include "objects.h"

#include "control.h"
#include "platform/com/errorinfo.h"

namespace graphview {

// Packs the low 16 bits of the number into an automation error code: 13 becomes 0x800A000D. The
// description goes into the error info, where the caller can fetch it.
HRESULT raiseNumbered(int32_t number, const std::string& description) {
  platform::reportErrorInfo(GUID_NULL, "GraphViewLib", description);
  return static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(number & 0xFFFF));
}

// Must be called from within a catch block: it rethrows the current exception to learn its type,
// and with none active the program would terminate. The specific types come before
// `std::exception`, which would otherwise catch those derived from it.
HRESULT currentFailure() noexcept {
  try {
    throw;
  } catch (const GraphError& e) {
    if (static_cast<uint32_t>(e.number()) == 0x80040000u) return raiseControlErrorText(e.what());
    return raiseNumbered(e.number(), e.what());
  } catch (const OverflowError&) {
    return raiseNumbered(kErrOverflow, "Overflow");
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return raiseNumbered(kErrInvalidArgument, e.what());
  } catch (...) {
    return E_FAIL;
  }
}

// Fails both when the link itself is gone and when it remains but its pointer has been cleared.
// The reference holds nothing alive, so use it within the call and don't store it.
GraphCore& controlOf(const std::weak_ptr<GraphCore*>& link) {
  const auto alive = link.lock();
  if (alive == nullptr || *alive == nullptr) throw GraphError(static_cast<int32_t>(0x80040000u), "The control has ended");
  return **alive;
}

bool isMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// Unwraps a variant passed by reference, then lets automation convert it, so numbers are accepted
// as well as strings. The converted string is freed after copying.
std::string textOf(const VARIANT& argument) {
  const VARIANT& v = argument.vt == (VT_BYREF | VT_VARIANT) ? *argument.pvarVal : argument;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR))) throw GraphError(13, "Type mismatch");
  std::string text = platform::fromBstr(converted.bstrVal);
  VariantClear(&converted);
  return text;
}

int32_t int32Of(const VARIANT& argument) {
  const VARIANT& v = argument.vt == (VT_BYREF | VT_VARIANT) ? *argument.pvarVal : argument;
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &v, 0, VT_I4);
  // Overflow is kept apart from other failures: 3000000000 raises an overflow, while "abc" raises
  // a type mismatch.
  if (hr == DISP_E_OVERFLOW) throw OverflowError();
  if (FAILED(hr)) throw GraphError(13, "Type mismatch");
  return converted.lVal;
}

HRESULT outText(const std::string& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = platform::toBstr(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

const DispParam kBoolParam[] = {{nullptr, VT_BOOL, PARAMFLAG_FIN, nullptr}};
const DispParam kTextParam[] = {{nullptr, VT_BSTR, PARAMFLAG_FIN, nullptr}};
const DispParam kDoubleParam[] = {{nullptr, VT_R8, PARAMFLAG_FIN, nullptr}};
const DispParam kSingleParam[] = {{nullptr, VT_R4, PARAMFLAG_FIN, nullptr}};
const DispParam kIntParam[] = {{nullptr, VT_I4, PARAMFLAG_FIN, nullptr}};
const DispParam kVariantParam[] = {{nullptr, VT_VARIANT, PARAMFLAG_FIN, nullptr}};

// Asks the object for the control's class id and takes the answer as a plain `CGraphView` pointer.
// Objects that refuse the id give null.
CGraphView* controlBehind(IUnknown* object) {
  if (object == nullptr) return nullptr;
  void* raw = nullptr;
  if (FAILED(object->QueryInterface(CLSID_GraphView, &raw)) || raw == nullptr) return nullptr;
  auto* control = static_cast<CGraphView*>(raw);
  // Gives back the reference the query added, so the caller gets a borrowed pointer and must keep
  // the object alive while using it.
  static_cast<GraphView*>(control)->Release();
  return control;
}

}  // namespace graphview
