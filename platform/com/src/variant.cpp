/*
 * Creates, clears, copies and converts VARIANT values. The public functions at the end check
 * pointers and type codes, then rely on the helpers in the unnamed namespace. dereference strips
 * VT_BYREF and yields a borrowed view, copyOwned turns a view into a value that owns its string,
 * array or object reference, and convert builds a fresh value of another type by way of toNumber
 * or toText. VariantCopyInd and VariantChangeType finish the new value before they touch dest, so
 * a failed conversion or copy leaves dest as it was. A view must not be cleared, because its
 * pointers still belong to the source.
 */
#include "platform/com/variant.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/dispatch.h"
#include "platform/com/safearray.h"

namespace {

// A type added here also needs its cases in dereference, copyOwned, VariantClear, toNumber, toText
// and convert, because nothing ties those lists together.
bool isKnownBase(VARTYPE base) {
  switch (base) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_UI1:
      return true;
    default:
      return false;
  }
}

// Accepts a base type with optional VT_ARRAY and VT_BYREF and no other bits. A VARIANT may be
// nested only behind a reference or inside an array, so bare VT_VARIANT is refused, while VT_BYREF
// with VT_VARIANT passes.
bool isValidType(VARTYPE vt) {
  const VARTYPE base = vt & VT_TYPEMASK;
  if ((vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) != 0) return false;
  if (!isKnownBase(base)) return false;
  if (base == VT_VARIANT && (vt & (VT_BYREF | VT_ARRAY)) == 0) return false;
  if ((vt & VT_BYREF) && (base == VT_EMPTY || base == VT_NULL)) return false;
  return true;
}

// A non-owning view of what a by-reference value points at; plain values are returned unchanged.
bool dereference(const VARIANT& source, VARIANT& view) {
  if ((source.vt & VT_BYREF) == 0) {
    view = source;
    return true;
  }
  if (source.byref == nullptr) return false;
  const VARTYPE type = source.vt & ~VT_BYREF;
  VariantInit(&view);
  // Only the array pointer is borrowed here; the elements stay where they are until copyOwned
  // duplicates them.
  if (type & VT_ARRAY) {
    view.vt = type;
    view.parray = *source.pparray;
    return true;
  }
  switch (type) {
    case VT_UI1: view.bVal = *source.pbVal; break;
    case VT_I2: view.iVal = *source.piVal; break;
    case VT_I4: view.lVal = *source.plVal; break;
    case VT_R4: view.fltVal = *source.pfltVal; break;
    case VT_R8: view.dblVal = *source.pdblVal; break;
    case VT_CY: view.cyVal = *source.pcyVal; break;
    case VT_BOOL: view.boolVal = *source.pboolVal; break;
    case VT_ERROR: view.scode = *source.pscode; break;
    case VT_BSTR: view.bstrVal = *source.pbstrVal; break;
    case VT_DISPATCH: view.pdispVal = *source.ppdispVal; break;
    case VT_UNKNOWN: view.punkVal = *source.ppunkVal; break;
    case VT_VARIANT:
      // Refusing a second VARIANT reference limits the recursion to one further call. The longest
      // chain followed is a reference to a VARIANT that itself refers to, say, a VT_I4.
      if (source.pvarVal->vt == (VT_BYREF | VT_VARIANT)) return false;
      return dereference(*source.pvarVal, view);
    default: return false;
  }
  view.vt = type;
  return true;
}

// Shallow value becomes an owned copy in dest (dest is assumed empty).
HRESULT copyOwned(VARIANT* dest, const VARIANT& view) {
  // The work is done on a local, so dest is written only once every allocation has succeeded and
  // otherwise keeps its empty state.
  VARIANT out = view;
  // A reference is copied as a bare pointer and owns nothing, so its target has to outlive dest.
  if (view.vt & VT_BYREF) {
    *dest = out;
    return S_OK;
  }
  if (view.vt & VT_ARRAY) {
    out.parray = nullptr;
    if (view.parray != nullptr) {
      const HRESULT hr = SafeArrayCopy(view.parray, &out.parray);
      if (FAILED(hr)) return hr;
    }
  } else if (view.vt == VT_BSTR) {
    if (view.bstrVal != nullptr) {
      // The length is passed explicitly because a BSTR may contain zero characters that would end
      // an ordinary string copy early.
      out.bstrVal = SysAllocStringLen(view.bstrVal, SysStringLen(view.bstrVal));
      if (out.bstrVal == nullptr) return E_OUTOFMEMORY;
    }
  } else if (view.vt == VT_DISPATCH || view.vt == VT_UNKNOWN) {
    // punkVal serves both object types, since IDispatch derives from IUnknown and the two pointers
    // share the same storage.
    if (view.punkVal != nullptr) view.punkVal->AddRef();
  }
  *dest = out;
  return S_OK;
}

// Numbers: every numeric source as a double, which holds every 32-bit integer and currency exactly
// enough for the ranges below.
HRESULT parseNumber(BSTR text, double& out) {
  std::string narrow = platform::fromBstr(text);
  // Blanks around the number are ignored, but text that has nothing else is a type mismatch and
  // not zero, unlike VT_EMPTY in toNumber.
  size_t begin = narrow.find_first_not_of(" \t");
  if (begin == std::string::npos) return DISP_E_TYPEMISMATCH;
  size_t end = narrow.find_last_not_of(" \t") + 1;
  std::string_view digits(narrow.data() + begin, end - begin);
  bool negative = false;
  // std::from_chars takes a leading minus but no plus, so the sign is removed by hand: " -12.5 "
  // is parsed as 12.5 and negated at the end.
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  // Without this test "+-5" would pass as -5, because from_chars would accept the second sign
  // itself.
  if (digits.empty() || digits[0] == '+' || digits[0] == '-') return DISP_E_TYPEMISMATCH;
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
  // The parse must use up the whole text, so "12abc" is a mismatch and not 12.
  if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) return DISP_E_TYPEMISMATCH;
  out = negative ? -value : value;
  return S_OK;
}

// Folds only the ASCII letters of a, so b has to be given in lower case.
bool equalsNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

// Reads the object's DISPID_VALUE property. Whatever goes wrong is reported as a type mismatch
// with out left empty; on success the caller has to clear out.
HRESULT defaultValue(IUnknown* object, VARIANT& out) {
  if (object == nullptr) return DISP_E_TYPEMISMATCH;
  IDispatch* dispatch = nullptr;
  if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) return DISP_E_TYPEMISMATCH;
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  VariantInit(&out);
  const HRESULT hr = dispatch->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &out,
                                      nullptr, nullptr);
  // Released before hr is examined, so that both outcomes give back the reference from
  // QueryInterface.
  dispatch->Release();
  if (FAILED(hr)) {
    VariantClear(&out);
    return DISP_E_TYPEMISMATCH;
  }
  return S_OK;
}

HRESULT toNumber(const VARIANT& view, double& out) {
  switch (view.vt) {
    case VT_EMPTY: out = 0; return S_OK;
    case VT_UI1: out = view.bVal; return S_OK;
    case VT_I2: out = view.iVal; return S_OK;
    case VT_I4: out = view.lVal; return S_OK;
    case VT_R4: out = view.fltVal; return S_OK;
    case VT_R8: out = view.dblVal; return S_OK;
    // Currency is an integer count of ten-thousandths: 12345 units become 1.2345.
    case VT_CY: out = static_cast<double>(view.cyVal.int64) / 10000.0; return S_OK;
    case VT_BOOL: out = view.boolVal != 0 ? -1 : 0; return S_OK;
    case VT_BSTR: return parseNumber(view.bstrVal, out);
    default: return DISP_E_TYPEMISMATCH;
  }
}

// The range is tested after rounding, so with a limit of 255 the value 255.4 fits as 255, while
// 255.5 rounds to 256 and overflows. On failure out keeps the value the caller gave it.
HRESULT roundedInteger(double value, double low, double high, double& out) {
  if (std::isnan(value)) return DISP_E_OVERFLOW;
  const double rounded = std::nearbyint(value);  // ties go to the even neighbour
  if (rounded < low || rounded > high) return DISP_E_OVERFLOW;
  out = rounded;
  return S_OK;
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. Exponent form starts
// at 1E+15.
std::string formatDouble(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15G", value);
  return text;
}

// Seven significant digits: what a single-precision value holds.
std::string formatFloat(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
  return text;
}

std::string formatCurrency(int64_t units) {
  const bool negative = units < 0;
  // Adding one before negating keeps the smallest int64_t from overflowing, as its magnitude does
  // not fit in the signed type.
  const uint64_t magnitude = negative ? static_cast<uint64_t>(-(units + 1)) + 1 : static_cast<uint64_t>(units);
  std::string text = std::to_string(magnitude / 10000);
  uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char digits[8];
    // The zero padding keeps the decimal places right: -10500 units leave a fraction of 500, which
    // becomes "0500", is trimmed to "05" and gives "-1.05".
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
    std::string tail = digits;
    while (!tail.empty() && tail.back() == '0') tail.pop_back();
    text += "." + tail;
  }
  return negative ? "-" + text : text;
}

// Strings need no case here, because convert has already copied a VT_BSTR source when the target
// is VT_BSTR.
HRESULT toText(const VARIANT& view, uint16_t flags, std::string& out) {
  switch (view.vt) {
    case VT_EMPTY: out.clear(); return S_OK;
    case VT_UI1: out = std::to_string(view.bVal); return S_OK;
    case VT_I2: out = std::to_string(view.iVal); return S_OK;
    case VT_I4: out = std::to_string(view.lVal); return S_OK;
    case VT_R4: out = formatFloat(view.fltVal); return S_OK;
    case VT_R8: out = formatDouble(view.dblVal); return S_OK;
    case VT_CY: out = formatCurrency(view.cyVal.int64); return S_OK;
    case VT_BOOL:
      if (flags & VARIANT_ALPHABOOL) {
        out = view.boolVal != 0 ? "True" : "False";
      } else {
        out = view.boolVal != 0 ? "-1" : "0";
      }
      return S_OK;
    default: return DISP_E_TYPEMISMATCH;
  }
}

// Converts a plain (not by-reference) value; out is an owned, fresh value.
HRESULT convert(const VARIANT& view, uint16_t flags, VARTYPE type, VARIANT& out) {
  VariantInit(&out);
  // This has to come first: it lets arrays, VT_NULL and VT_ERROR through to their own type, and it
  // spares currency a trip through double that could lose digits.
  if (view.vt == type) return copyOwned(&out, view);
  if (type & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (view.vt & VT_ARRAY) return DISP_E_TYPEMISMATCH;
  if (type == VT_EMPTY) return S_OK;
  if ((view.vt == VT_DISPATCH || view.vt == VT_UNKNOWN) && type != VT_DISPATCH && type != VT_UNKNOWN) {
    if (flags & VARIANT_NOVALUEPROP) return DISP_E_TYPEMISMATCH;
    VARIANT value;
    HRESULT hr = defaultValue(view.punkVal, value);
    if (FAILED(hr)) return hr;
    // A default value that is again an object is not followed, so the recursive call below can
    // never reach this branch and go deeper.
    if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
      VariantClear(&value);
      return DISP_E_TYPEMISMATCH;
    }
    hr = convert(value, flags, type, out);
    VariantClear(&value);
    return hr;
  }
  if (view.vt == VT_NULL || view.vt == VT_ERROR) return DISP_E_TYPEMISMATCH;
  switch (type) {
    case VT_NULL:
    case VT_ERROR:
      return DISP_E_TYPEMISMATCH;
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      if (view.vt != VT_DISPATCH && view.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
      // A null object has no interface to query, so it simply becomes a null of the requested
      // kind.
      if (view.punkVal == nullptr) {
        out.vt = type;
        out.punkVal = nullptr;
        return S_OK;
      }
      void* object = nullptr;
      if (FAILED(view.punkVal->QueryInterface(type == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &object)))
        return DISP_E_TYPEMISMATCH;
      out.vt = type;
      // The reference that QueryInterface added now belongs to out and is released when out is
      // cleared.
      out.punkVal = static_cast<IUnknown*>(object);
      return S_OK;
    }
    case VT_BSTR: {
      std::string text;
      const HRESULT hr = toText(view, flags, text);
      if (FAILED(hr)) return hr;
      BSTR made = platform::toBstr(text);
      if (made == nullptr) return E_OUTOFMEMORY;
      out.vt = VT_BSTR;
      out.bstrVal = made;
      return S_OK;
    }
    case VT_BOOL: {
      // The words must match in full, without blanks around them. Other text is tried as a number,
      // so "2" is true, "0" is false and "yes" is a mismatch.
      if (view.vt == VT_BSTR) {
        const std::string text = platform::fromBstr(view.bstrVal);
        if (equalsNoCase(text, "true")) {
          out.vt = VT_BOOL;
          out.boolVal = VARIANT_TRUE;
          return S_OK;
        }
        if (equalsNoCase(text, "false")) {
          out.vt = VT_BOOL;
          out.boolVal = VARIANT_FALSE;
          return S_OK;
        }
      }
      double number = 0;
      const HRESULT hr = toNumber(view, number);
      if (FAILED(hr)) return hr;
      out.vt = VT_BOOL;
      out.boolVal = number != 0 ? VARIANT_TRUE : VARIANT_FALSE;
      return S_OK;
    }
    case VT_UI1:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY: {
      double number = 0;
      HRESULT hr = toNumber(view, number);
      if (FAILED(hr)) return hr;
      double value = 0;
      // When roundedInteger fails, value is still 0, so the integer casts below stay well defined,
      // and the result is discarded after the switch.
      switch (type) {
        case VT_UI1:
          hr = roundedInteger(number, 0, 255, value);
          out.bVal = static_cast<uint8_t>(value);
          break;
        case VT_I2:
          hr = roundedInteger(number, -32768, 32767, value);
          out.iVal = static_cast<int16_t>(value);
          break;
        case VT_I4:
          hr = roundedInteger(number, -2147483648.0, 2147483647.0, value);
          out.lVal = static_cast<int32_t>(value);
          break;
        case VT_R4:
          // Beyond the largest single the value has no nearest single: overflow, not infinity.
          if (!std::isfinite(number) || std::fabs(number) > static_cast<double>(FLT_MAX)) hr = DISP_E_OVERFLOW;
          out.fltVal = static_cast<float>(number);
          break;
        case VT_R8:
          // Text such as "inf" gets through from_chars, so infinities and NaN have to be stopped
          // here.
          if (!std::isfinite(number)) hr = DISP_E_OVERFLOW;
          out.dblVal = number;
          break;
        default:
          // Scaled first and rounded afterwards: 1.23456 becomes 12345.6, then 12346 units, or
          // 1.2346. The limits lie just inside the int64_t range, which keeps the cast defined.
          hr = roundedInteger(number * 10000.0, -9.2233720368547e18, 9.2233720368547e18, value);
          out.cyVal.int64 = static_cast<int64_t>(value);
          break;
      }
      if (FAILED(hr)) {
        // The union may already hold a number by now, so out is reset to leave an empty value on
        // failure.
        VariantInit(&out);
        return hr;
      }
      out.vt = type;
      return S_OK;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
}

}  // namespace

// Overwrites without releasing anything, so it is meant for fresh storage or for a value whose
// contents have been handed on; use VariantClear for an owned one.
void VariantInit(VARIANT* value) {
  if (value == nullptr) return;
  std::memset(value, 0, sizeof *value);
  value->vt = VT_EMPTY;
}

// Releases what the value owns and leaves it VT_EMPTY. The target of a reference is left alone,
// and if the array cannot be destroyed the value stays unchanged.
HRESULT VariantClear(VARIANT* value) {
  if (value == nullptr) return E_INVALIDARG;
  if (!isValidType(value->vt) && value->vt != VT_EMPTY && value->vt != VT_NULL) return DISP_E_BADVARTYPE;
  if ((value->vt & VT_BYREF) == 0) {
    if (value->vt & VT_ARRAY) {
      if (value->parray != nullptr) {
        const HRESULT hr = SafeArrayDestroy(value->parray);
        if (FAILED(hr)) return hr;
      }
    } else if (value->vt == VT_BSTR) {
      SysFreeString(value->bstrVal);
    } else if (value->vt == VT_DISPATCH || value->vt == VT_UNKNOWN) {
      if (value->punkVal != nullptr) value->punkVal->Release();
    }
  }
  VariantInit(value);
  return S_OK;
}

// Keeps a reference as a reference, where VariantCopyInd would fetch the value behind it.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  // Clearing dest would otherwise free the very contents that are about to be copied.
  if (dest == source) return S_OK;
  if (!isValidType(source->vt) && source->vt != VT_EMPTY && source->vt != VT_NULL) return DISP_E_BADVARTYPE;
  const VARIANT view = *source;
  HRESULT hr = VariantClear(dest);
  if (FAILED(hr)) return hr;
  return copyOwned(dest, view);
}

HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* source) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if (!isValidType(source->vt) && source->vt != VT_EMPTY && source->vt != VT_NULL) return DISP_E_BADVARTYPE;
  VARIANT view;
  if (!dereference(*source, view)) return E_INVALIDARG;
  VARIANT copy;
  VariantInit(&copy);
  HRESULT hr = copyOwned(&copy, view);
  if (FAILED(hr)) return hr;
  // Cleared only after the copy exists, so dest may be the source itself or own the data that the
  // source refers to.
  hr = VariantClear(dest);
  if (FAILED(hr)) {
    VariantClear(&copy);
    return hr;
  }
  *dest = copy;
  return S_OK;
}

// Allows dest and source to be the same variable, because the converted value is complete before
// dest is cleared. References are followed on the source but refused as a target type.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* source, uint16_t flags, VARTYPE type) {
  if (dest == nullptr || source == nullptr) return E_INVALIDARG;
  if ((type & VT_BYREF) || (type != VT_EMPTY && type != VT_NULL && !isValidType(type))) return DISP_E_BADVARTYPE;
  if (!isValidType(source->vt) && source->vt != VT_EMPTY && source->vt != VT_NULL) return DISP_E_BADVARTYPE;
  VARIANT view;
  if (!dereference(*source, view)) return E_INVALIDARG;
  VARIANT converted;
  const HRESULT hr = convert(view, flags, type, converted);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = converted;
  return S_OK;
}
