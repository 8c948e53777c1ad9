#pragma once

#include <cstdint>
#include <string>

#include "platform/qorvat.h"

// The texts of DMS column values: numbers exactly from their stored digits, dates and times by
// fixed formats, binary and unsupported values by placeholders.
class UFDColumnText {
 public:
  // digits: without sign and leading zeros. A positive scale places a decimal point, a negative
  // one appends zeros.
  static std::string scaled(bool negative, const std::string& digits, int16_t scale);
  static std::string integer(int64_t value, int16_t scale);
  static std::string integer64(uint32_t low, int32_t high, int16_t scale);
  static std::string packed(const unsigned char* bytes, int32_t length, int16_t precision, int16_t scale);
  static std::string floating(long double value, int digits, int16_t scale);
  // The text of a column value of any type but the text blob (18).
  static std::string render(const platform::qorvat::Column& column);
};
