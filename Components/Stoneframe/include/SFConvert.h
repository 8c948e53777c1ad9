#pragma once
// Appends numbers to a string as decimal text with a least digit count, a fill character and
// chosen sign characters; writes and compares doubles at a number of decimals by cutting after a
// small tolerance. Every operation appends; none clears the string.
#include <cstdint>
#include <string>

class SFConvert {
 public:
  static std::string& longCvt(std::string& out, int32_t value, unsigned int width, char fill, bool sign,
                              char plus, char minus);
  static std::string& ulongCvt(std::string& out, uint32_t value, unsigned int width, char fill, bool sign,
                               char plus);
  static std::string& doubleCvt(std::string& out, double value, unsigned int decimals, unsigned int width,
                                char fill, bool sign, char plus, char minus);
  // 1 when a is greater, -1 when smaller, 0 when equal at that number of decimals.
  static int doubleCompare(double a, double b, unsigned int decimals);
};
