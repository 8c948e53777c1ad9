#pragma once
// Conversions between one-dimensional automation arrays in a VARIANT and vectors of texts,
// 16-bit and 32-bit numbers. None raises: a failure leaves the target empty.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/variant.h"

class CommonUtil {
 public:
  static void VariantToVector(const VARIANT& source, std::vector<std::string>& target);
  static void VariantToVector(const VARIANT& source, std::vector<int16_t>& target);
  static void VariantToVector(const VARIANT& source, std::vector<int32_t>& target);
  static void VectorToVariant(const std::vector<std::string>& source, VARIANT& target);
  static void VectorToVariant(const std::vector<int16_t>& source, VARIANT& target);
  static void VectorToVariant(const std::vector<int32_t>& source, VARIANT& target);
};
