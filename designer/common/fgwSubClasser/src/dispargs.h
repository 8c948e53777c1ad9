#pragma once
// Arguments that the member tables take as VARIANT because callers may pass them by value or
// by reference (and objects of any interface): read here into plain values.
#include "platform/com/dispatch.h"

namespace subclasser {

inline const VARIANT& dereferenced(const VARIANT& v) {
  return v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal != nullptr ? *v.pvarVal : v;
}

inline HRESULT int32Argument(const VARIANT& v, int32_t* out) {
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &dereferenced(v), 0, VT_I4);
  if (FAILED(hr)) return hr;
  *out = converted.lVal;
  return S_OK;
}

// The object a VT_DISPATCH or VT_UNKNOWN argument (or a reference to one) holds; no reference
// is added.
inline IUnknown* objectArgument(const VARIANT& argument) {
  const VARIANT& v = dereferenced(argument);
  switch (v.vt) {
    case VT_DISPATCH: return reinterpret_cast<IUnknown*>(v.pdispVal);
    case VT_UNKNOWN: return v.punkVal;
    case VT_BYREF | VT_DISPATCH: return v.ppdispVal != nullptr ? reinterpret_cast<IUnknown*>(*v.ppdispVal) : nullptr;
    case VT_BYREF | VT_UNKNOWN: return v.ppunkVal != nullptr ? *v.ppunkVal : nullptr;
    default: return nullptr;
  }
}

}  // namespace subclasser
