/*
 * Turns the raw bytes of a column into text according to the column's type code. render picks the
 * reading; integers and packed decimals end up in scaled, which moves the decimal point within a
 * string of digits and so loses nothing to rounding. Floating values are scaled by arithmetic and
 * then rounded to a number of significant digits. Null values and text blobs are dealt with by the
 * caller beforehand.
 */
#include "UFDColumnText.h"

#include <cstdio>
#include <cstring>

#include "UCOStringUtils.h"

namespace {

// Copying instead of casting the pointer allows any alignment, as for the words at offset 4. The
// caller must make sure that the bytes exist; the connection's buffers hold at least eight.
template <typename T>
T readWord(const unsigned char* data, size_t offset = 0) {
  T value;
  std::memcpy(&value, data + offset, sizeof value);
  return value;
}

// The shortest form with `digits` significant digits; a whole number keeps its decimal point
// ("5." for 5), which the caller completes to "5.0".
std::string significant(double value, int digits) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  std::string text = buffer;
  // The letters are there for exponents and for "inf" and "nan": "1e+20" and "nan" get no point,
  // while "5" becomes "5.".
  if (text.find_first_of(".eEin") == std::string::npos) text += ".";
  return text;
}

// The number carries the date in its decimal digits: 20240315 gives 2024, then 202403 % 100 = 3,
// then 15, and so "2024-03-15".
std::string dateText(uint32_t date) {
  std::string out;
  UCOStringUtils::sprintf(out, "%04d-%02d-%02d", static_cast<int>(date / 10000), static_cast<int>(date / 100 % 100),
                          static_cast<int>(date % 100));
  return out;
}

struct Time {
  int hours, minutes, seconds, millis;
};

// Two digits each for hours, minutes and seconds, then three for milliseconds: 134507250 splits
// into 13, 45, 7 and 250, which timeText writes as "13:45:07.250".
Time timeOf(uint32_t time) {
  return {static_cast<int>(time / 10000000), static_cast<int>(time / 100000 % 100),
          static_cast<int>(time / 1000 % 100), static_cast<int>(time % 1000)};
}

std::string timeText(uint32_t time) {
  const Time t = timeOf(time);
  std::string out;
  UCOStringUtils::sprintf(out, "%02d:%02d:%02d.%03d", t.hours, t.minutes, t.seconds, t.millis);
  return out;
}

std::string sizedInteger(const platform::qorvat::Column& c) {
  const unsigned char* data = c.data;
  switch (c.length) {
    case 1:
      return UFDColumnText::integer(static_cast<int8_t>(data[0]), c.scale);
    case 2:
      return UFDColumnText::integer(readWord<int16_t>(data), c.scale);
    case 3:
      return UFDColumnText::integer(readWord<int32_t>(data) >> 4, c.scale);
    case 4:
      return UFDColumnText::integer(readWord<int32_t>(data), c.scale);
    case 5:
    case 6:
    case 7: {
      const int32_t high = readWord<int32_t>(data, 4);
      const uint32_t low = readWord<uint32_t>(data);
      const int shift = 8 - c.length;
      const int32_t newHigh = high >> shift;
      const uint32_t newLow = (static_cast<uint32_t>(high) << (c.length - 4)) | (low >> shift);
      return UFDColumnText::integer64(newLow, newHigh, c.scale);
    }
    // Lengths from eight up are read as a low and a high word. A length below one gives zero
    // without touching the data, still with its scale: "0.00" for scale 2.
    default:
      if (c.length < 1) return UFDColumnText::integer(0, c.scale);
      return UFDColumnText::integer64(readWord<uint32_t>(data), readWord<int32_t>(data, 4), c.scale);
  }
}

}  // namespace

// Digits "12345" with scale 2 give "123.45", and "12" with scale -2 gives "1200".
std::string UFDColumnText::scaled(bool negative, const std::string& digits, int16_t scale) {
  std::string text = negative ? "-" : "";
  const size_t length = digits.size();
  if (scale == 0) return text + digits;
  if (scale < 0) return text + digits + std::string(static_cast<size_t>(-scale), '0');
  const size_t s = static_cast<size_t>(scale);
  // Strictly greater, so that a digit is left before the point. "45" with scale 2 goes on to the
  // last line and becomes "0.45"; "5" with scale 3 gets two filling zeros and becomes "0.005".
  if (length > s) return text + digits.substr(0, length - s) + "." + digits.substr(length - s);
  return text + "0." + std::string(s - length, '0') + digits;
}

std::string UFDColumnText::integer(int64_t value, int16_t scale) {
  // Negating as unsigned is defined even for the lowest int64_t, whose magnitude does not fit the
  // signed type.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return scaled(value < 0, std::to_string(magnitude), scale);
}

// The sign sits in the high word alone. High -1 with low 0xFFFFFFFE forms 2^64 - 2, whose negation
// is 2, and so gives "-2".
std::string UFDColumnText::integer64(uint32_t low, int32_t high, int16_t scale) {
  const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low;
  const bool negative = high < 0;
  // Two's complement negation is exact for every value, the lowest one included.
  const uint64_t magnitude = negative ? 0 - bits : bits;
  return scaled(negative, std::to_string(magnitude), scale);
}

// Each byte holds two digits, the upper half first, and the last half byte may be a sign. The
// bytes 12 34 5D in hexadecimal with precision 5 and scale 2 give the digits 12345, a minus sign
// and the text "-123.45".
std::string UFDColumnText::packed(const unsigned char* bytes, int32_t length, int16_t precision, int16_t scale) {
  // Without bytes there is no last half byte to look at, so the value counts as zero.
  if (length <= 0) return scaled(false, "0", scale);
  const size_t count = static_cast<size_t>(length) * 2;
  auto nibble = [bytes](size_t i) { return (bytes[i / 2] >> (i % 2 == 0 ? 4 : 0)) & 0x0F; };
  bool negative = false;
  size_t digitsEnd = count;
  const int last = nibble(count - 1);
  // Above 9 it is a sign, where 13 means minus and the rest plus. Otherwise it is an ordinary
  // digit and the number is not negative.
  if (last > 9) {
    negative = last == 13;
    digitsEnd = count - 1;
  }
  // At most precision + 1 digits are looked at, counted from the right: with 7 digits and
  // precision 4, start is 2 and the first two are passed over.
  const long start = static_cast<long>(digitsEnd) - precision - 1;
  size_t i = start > 0 ? static_cast<size_t>(start) : 0;
  while (i < digitsEnd && nibble(i) == 0) ++i;
  std::string digits;
  for (; i < digitsEnd; ++i) digits += static_cast<char>('0' + nibble(i));
  // The loop above skips the zeros of a zero value as well, and scaled needs at least one digit.
  if (digits.empty()) digits = "0";
  return scaled(negative, digits, scale);
}

// At most one of the loops runs: scale 2 turns 1234 into about 12.34, scale -2 into 123400. The
// rounding in significant then cuts off the small error of the repeated steps.
std::string UFDColumnText::floating(long double value, int digits, int16_t scale) {
  for (int16_t i = 0; i < scale; ++i) value *= 0.1L;
  for (int16_t i = 0; i > scale; --i) value *= 10.0L;
  std::string text = significant(static_cast<double>(value), digits);
  if (!text.empty() && text.back() == '.') text += "0";
  return text;
}

// Reads c.data without a null test, so the column must have its buffer.
std::string UFDColumnText::render(const platform::qorvat::Column& c) {
  const unsigned char* data = c.data;
  switch (c.type) {
    case 0:
      return "[Unknown SQL type]";
    case 1:
      // The full column length is taken, so trailing blanks stay in the text.
      return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(c.length > 0 ? c.length : 0));
    case 2: {
      const size_t n = readWord<uint16_t>(data);
      // The stored count is limited to the space behind its two bytes: with length 12, a count of
      // 15 still yields 10 characters. Type 3 does the same with a count of four bytes.
      const size_t room = c.length > 2 ? static_cast<size_t>(c.length - 2) : 0;
      return std::string(reinterpret_cast<const char*>(data + 2), n < room ? n : room);
    }
    case 3: {
      const size_t n = readWord<uint32_t>(data);
      const size_t room = c.length > 4 ? static_cast<size_t>(c.length - 4) : 0;
      return std::string(reinterpret_cast<const char*>(data + 4), n < room ? n : room);
    }
    case 4:
      return integer(readWord<int16_t>(data), c.scale);
    case 5:
      return sizedInteger(c);
    case 6:
      return packed(data, c.length, c.precision, c.scale);
    case 7:
      // 6 and 15 are the decimal digits that float and double hold reliably, so more would show
      // binary noise.
      return floating(readWord<float>(data), 6, c.scale);
    case 8:
      return floating(readWord<double>(data), 15, c.scale);
    case 9:
      return "[Binary]";
    case 10:
      return "[Var Binary]";
    case 11:
      return integer64(readWord<uint32_t>(data), readWord<int32_t>(data, 4), c.scale);
    case 12:
      return dateText(readWord<uint32_t>(data));
    case 13:
      return timeText(readWord<uint32_t>(data));
    case 14:
      // The date is in the first four bytes and the time in the next four.
      return dateText(readWord<uint32_t>(data)) + " " + timeText(readWord<uint32_t>(data, 4));
    case 15: {
      const Time t = timeOf(readWord<uint32_t>(data, 4));
      std::string out;
      // The first word is signed and printed as a plain number before the time of day.
      UCOStringUtils::sprintf(out, "%d %02d:%02d:%02d.%03d", static_cast<int>(readWord<int32_t>(data)), t.hours,
                              t.minutes, t.seconds, t.millis);
      return out;
    }
    case 16:
      return "[Db Key]";
    case 17:
      return "[Blob]";
    case 19:
      return "[Blob Array]";
    default:
      return "[Unsupported type]";
  }
}
