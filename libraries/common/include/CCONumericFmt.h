#pragma once

#include <memory>
#include <string>

#include "CCONumericFmtPart.h"

// A numeric display format of up to three sections (positive;negative;zero), parsed once
// and used for any number of values given as decimal text. Formatting works on the
// value's digits, never through floating point, so no precision is lost.
// A value class: copies own every section.
class CCONumericFmt {
 public:
  CCONumericFmt();
  ~CCONumericFmt();
  CCONumericFmt(const CCONumericFmt& other);
  CCONumericFmt& operator=(const CCONumericFmt& other);

  // False for an empty format, more than three sections or a malformed section.
  // Throws CCOLogicException when a negative or zero section is already held.
  bool parseFormat(const std::string& format);

  // Reads the decimal text (blanks, "-", digits with "," group marks, ".", an exponent),
  // picks the section and formats the value with it.
  bool formatValue(std::string& out, const char* decimalText, char thousandsSeparator,
                   char decimalSeparator) const;

 private:
  CCONumericFmtPart positive_;  // also used for every value no other section takes
  std::unique_ptr<CCONumericFmtPart> negative_;
  std::unique_ptr<CCONumericFmtPart> zero_;
};
