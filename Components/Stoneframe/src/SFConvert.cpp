/*
 * Appends numbers as text to a caller's string and compares doubles at a given number of decimals.
 * Both integer forms reduce the value to an unsigned magnitude and a sign character and share
 * writeMagnitude. The double form splits its value into a whole and a fraction and writes them
 * through the integer forms. Widths are held to 1..10 and the scaling index to 0..9, which keeps
 * the table lookups in range.
 */
#include "SFConvert.h"

#include <cctype>

namespace {

const uint32_t kPowers[10] = {1u,      10u,      100u,      1000u,      10000u,
                              100000u, 1000000u, 10000000u, 100000000u, 1000000000u};
const double kScales[10] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0, 100000000.0,
                            1000000000.0};
// Half a unit of the place after the last one kept, a little larger.
const double kTolerances[10] = {0.050000000000001, 0.005000000000001, 0.000500000000001, 0.000050000000001,
                                0.000005000000001, 0.000000500000001, 0.000000050000001, 0.000000005000001,
                                0.000000000500001, 0.000000000050001};

unsigned int clampWidth(unsigned int width) {
  if (width <= 1) return 1;
  return width > 10 ? 10 : width;
}

unsigned int digitCount(uint32_t magnitude) {
  unsigned int digits = 1;
  while (digits < 10 && magnitude >= kPowers[digits]) ++digits;
  return digits;
}

// The common body of both integer forms: sign character (0 for none) placed before or after the
// fill, then the digits.
std::string& writeMagnitude(std::string& out, uint32_t magnitude, unsigned int width, char fill, bool sign,
                            char signChar) {
  const bool whiteFill = std::isspace(static_cast<unsigned char>(fill)) != 0;
  const unsigned int w = clampWidth(width);
  // The width counts fill and digits but not the sign, and digits beyond the width are still
  // written. Zero gets a blank where its sign would stand.
  if (magnitude == 0) {
    if (sign) out += ' ';
    out.append(w - 1, fill);
    out += '0';
    return out;
  }
  const unsigned int digits = digitCount(magnitude);
  // A visible fill goes after the sign, a white one before it: 42 at width 5 with a plus gives
  // +00042 with '0', but three spaces and +42 with a blank.
  if (!whiteFill && signChar != 0) out += signChar;
  if (digits < w) out.append(w - digits, fill);
  if (whiteFill && signChar != 0) out += signChar;
  for (unsigned int d = digits; d-- > 0;) out += static_cast<char>('0' + magnitude / kPowers[d] % 10);
  return out;
}

unsigned int decimalIndex(unsigned int decimals) { return decimals > 9 ? 9 : decimals; }

// Cut toward zero; values beyond 32 bits saturate and a value that is not a number gives 0, so
// that no conversion is undefined.
int32_t cutToInt32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  // Written as a difference because 2147483648 does not fit a 32-bit int.
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string& SFConvert::longCvt(std::string& out, int32_t value, unsigned int width, char fill, bool sign,
                                char plus, char minus) {
  const bool negative = value < 0;
  // Negating as unsigned also covers -2147483648, whose magnitude does not fit int32_t.
  const uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  const char signChar = negative ? minus : (sign ? plus : 0);
  return writeMagnitude(out, magnitude, width, fill, sign, signChar);
}

std::string& SFConvert::ulongCvt(std::string& out, uint32_t value, unsigned int width, char fill, bool sign,
                                 char plus) {
  return writeMagnitude(out, value, width, fill, sign, sign ? plus : 0);
}

std::string& SFConvert::doubleCvt(std::string& out, double value, unsigned int decimals, unsigned int width,
                                  char fill, bool sign, char plus, char minus) {
  if (!(value < 0.0 || value > 0.0)) {  // zero, and a value that is not a number
    longCvt(out, 0, width, fill, sign, plus, minus);
    if (decimals > 0) {
      out += '.';
      ulongCvt(out, 0, decimals, '0', false, plus);
    }
    return out;
  }
  const bool negative = value < 0.0;
  const double v = negative ? -value : value;
  const unsigned int d = decimalIndex(decimals);
  // The tolerance lifts values just short of the next step, and the rest is cut, not rounded: with
  // 2 decimals 1.999 gives 1.99, while 1.9996 becomes 2.0001 and gives 2.00.
  const double t = v + kTolerances[d];
  const int32_t i = cutToInt32(t);
  const double f = t - i;
  const uint32_t k = f <= 0.0 ? 0u : static_cast<uint32_t>(cutToInt32(f * kScales[d]));
  longCvt(out, negative ? -i : i, width, fill, sign, plus, minus);
  if (d > 0) {
    out += '.';
    // The fraction is filled with zeros to d places, so the 5 from 1.05 is written as 05.
    ulongCvt(out, k, d, '0', false, plus);
  }
  return out;
}

// Adds the tolerance to both values, then compares the cut whole parts and after them the cut
// fractions: at 2 decimals 1.999 and 1.99 both come to 1 and 99, so they are equal.
int SFConvert::doubleCompare(double a, double b, unsigned int decimals) {
  const unsigned int d = decimalIndex(decimals);
  const double ta = a + kTolerances[d];
  const double tb = b + kTolerances[d];
  const int32_t ia = cutToInt32(ta);
  const int32_t ib = cutToInt32(tb);
  if (ia > ib) return 1;
  if (ia < ib) return -1;
  const int64_t fa = cutToInt32((ta - ia) * kScales[d]);
  const int64_t fb = cutToInt32((tb - ib) * kScales[d]);
  if (fa > fb) return 1;
  if (fa < fb) return -1;
  return 0;
}
