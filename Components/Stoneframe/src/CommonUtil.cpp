/*
 * Converts between vectors of strings, 16-bit or 32-bit integers and the SAFEARRAY held in a
 * VARIANT. The public overloads only pick the element type; the two templates do the work and call
 * fromElement or toElement for each element, which for strings makes a new copy. Failures are not
 * reported: a failed read leaves an empty vector, a failed write an empty VARIANT.
 */
#include "CommonUtil.h"

#include <type_traits>

#include "platform/com/safearray.h"

namespace {

std::string fromElement(BSTR element) { return platform::fromBstr(element); }
int16_t fromElement(int16_t element) { return element; }
int32_t fromElement(int32_t element) { return element; }

template <typename Element, typename Stored>
void toVector(const VARIANT& source, std::vector<Element>& target, VARTYPE elementType) {
  target.clear();
  // The type must match exactly: a VT_I4 array given to the int16_t overload yields an empty
  // vector, not narrowed numbers.
  if (source.vt != (VT_ARRAY | elementType) || !source.parray) return;
  SAFEARRAY* array = source.parray;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) return;
  try {
    int32_t lower = 0, upper = -1;
    if (SUCCEEDED(SafeArrayGetLBound(array, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(array, 1, &upper))) {
      const Stored* elements = static_cast<const Stored*>(data);
      // The difference is taken in 64 bits so that extreme bounds cannot overflow. Bounds 1 to 3
      // give i = 0 to 2; an empty array, with upper one below lower, gives no step.
      for (int64_t i = 0; i <= static_cast<int64_t>(upper) - lower; ++i) target.push_back(fromElement(elements[i]));
    }
  } catch (...) {
    target.clear();
  }
  SafeArrayUnaccessData(array);
}

BSTR toElement(const std::string& text) { return platform::toBstr(std::string_view(text)); }
int16_t toElement(int16_t number) { return number; }
int32_t toElement(int32_t number) { return number; }

template <typename Element, typename Stored>
void toVariant(const std::vector<Element>& source, VARIANT& target, VARTYPE elementType) {
  // The caller must pass an initialised VARIANT, because its vt decides whether old content is
  // released first.
  if (target.vt != VT_EMPTY) VariantClear(&target);
  VariantInit(&target);
  SAFEARRAY* array = SafeArrayCreateVector(elementType, 0, static_cast<uint32_t>(source.size()));
  if (!array) return;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) {
    SafeArrayDestroy(array);
    return;
  }
  bool complete = true;
  try {
    Stored* elements = static_cast<Stored*>(data);
    for (size_t i = 0; i < source.size(); ++i) {
      elements[i] = toElement(source[i]);
      // A BSTR that could not be allocated is null, and a single one makes the whole conversion
      // fail.
      if constexpr (std::is_same_v<Stored, BSTR>) complete = complete && elements[i] != nullptr;
    }
  } catch (...) {
    complete = false;
  }
  SafeArrayUnaccessData(array);
  if (!complete) {
    // Destroying the array also frees the strings already stored in it.
    SafeArrayDestroy(array);
    return;
  }
  target.vt = VT_ARRAY | elementType;
  target.parray = array;
}

}  // namespace

void CommonUtil::VariantToVector(const VARIANT& source, std::vector<std::string>& target) {
  toVector<std::string, BSTR>(source, target, VT_BSTR);
}
void CommonUtil::VariantToVector(const VARIANT& source, std::vector<int16_t>& target) {
  toVector<int16_t, int16_t>(source, target, VT_I2);
}
void CommonUtil::VariantToVector(const VARIANT& source, std::vector<int32_t>& target) {
  toVector<int32_t, int32_t>(source, target, VT_I4);
}
void CommonUtil::VectorToVariant(const std::vector<std::string>& source, VARIANT& target) {
  toVariant<std::string, BSTR>(source, target, VT_BSTR);
}
void CommonUtil::VectorToVariant(const std::vector<int16_t>& source, VARIANT& target) {
  toVariant<int16_t, int16_t>(source, target, VT_I2);
}
void CommonUtil::VectorToVariant(const std::vector<int32_t>& source, VARIANT& target) {
  toVariant<int32_t, int32_t>(source, target, VT_I4);
}
