#pragma once
// Late-bound calls for the tests, made the way the report server makes them.
#include <string>
#include <vector>

#include "platform/com/com.h"

struct CallResult {
  HRESULT hr = S_OK;
  HRESULT scode = S_OK;     // of the exception record, when there was one
  std::string description;  // of the exception record
};

inline VARIANT textArg(const std::string& value) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BSTR;
  out.bstrVal = platform::toBstr(value);
  return out;
}

inline VARIANT boolArg(bool value) {
  VARIANT out;
  VariantInit(&out);
  out.vt = VT_BOOL;
  out.boolVal = platform::toVariantBool(value);
  return out;
}

// Arguments in written order; those the call owns (not VT_BYREF) are cleared afterwards.
inline CallResult invoke(IDispatch* object, const std::string& name, std::vector<VARIANT> args, VARIANT* result) {
  CallResult out;
  std::u16string wide = platform::utf8ToUtf16(name);
  OLECHAR* names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  out.hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id);
  if (FAILED(out.hr)) return out;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
  EXCEPINFO exception{};
  uint32_t argumentError = 0;
  out.hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, &exception,
                          &argumentError);
  if (out.hr == DISP_E_EXCEPTION) {
    out.scode = exception.scode;
    out.description = platform::fromBstr(exception.bstrDescription);
    platform::clearExcepInfo(&exception);
  }
  for (VARIANT& v : reversed) {
    if ((v.vt & VT_BYREF) == 0) VariantClear(&v);
  }
  return out;
}
