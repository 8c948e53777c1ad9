/*
 * A text behind a dispatch table: late-bound calls to Value are routed through kMembers to
 * get_Value and put_Value, which convert between BSTR and the std::string member that C++ code can
 * use directly.
 */
#include "shell/clsString.h"

#include "platform/com/bstr.h"

namespace {

constexpr uint16_t GET = DISPATCH_PROPERTYGET;
constexpr uint16_t PUT = DISPATCH_PROPERTYPUT;
const platform::DispParam kText[] = {{"value", VT_BSTR, platform::PARAMFLAG_FIN, nullptr}};
// Both entries share DISPID_VALUE; the GET or PUT flag tells which method a call reaches.
const platform::DispMember kMembers[] = {
    {"Value", DISPID_VALUE, GET, {}, VT_BSTR, false, "", platform::dispThunk<&IclsString::get_Value>},
    {"Value", DISPID_VALUE, PUT, kText, VT_EMPTY, false, "", platform::dispThunk<&IclsString::put_Value>},
};
const platform::DispInterface kTable = {"clsString", &IID_IclsString, "", kMembers};

}  // namespace

clsString::clsString(std::string value) : StandaloneDispatch(kTable), Value(std::move(value)) {}

clsString* clsString::Create(std::string value) { return new clsString(std::move(value)); }

HRESULT clsString::get_Value(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = platform::toBstr(Value);
  // A null string here means the conversion failed.
  return *value != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT clsString::put_Value(BSTR value) {
  Value = platform::fromBstr(value);
  return S_OK;
}
