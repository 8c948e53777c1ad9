#pragma once

#include <string>
#include <vector>

#include "NumericFmtTokenType.h"

// One section of a numeric display format: its tokens and the counts that formatting needs.
// A value class: copies own their tokens.
class CCONumericFmtPart {
 public:
  CCONumericFmtPart();
  ~CCONumericFmtPart();
  CCONumericFmtPart(const CCONumericFmtPart& other);
  CCONumericFmtPart& operator=(const CCONumericFmtPart& other);

  // Replaces tokens and counts by those of section. On a malformed section (an unclosed
  // quote, a trailing backslash or underscore) the tokens are emptied, the counts stay as
  // they were, and the result is false.
  bool parseFormat(const std::string& section);

  // Writes digits x 10^exponent into out. digits holds decimal digits without leading
  // zeros and is empty for zero; negative puts a minus sign in front.
  bool formatValue(std::string& out, std::string digits, bool negative, int exponent,
                   char thousandsSeparator, char decimalSeparator) const;

  bool getSeparateThousands() const;
  void setSeparateThousands(bool separateThousands);
  int getLeadingDigits() const;
  void setLeadingDigits(int leadingDigits);
  int getTrailingDigits() const;
  void setTrailingDigits(int trailingDigits);
  int getExponentDigits() const;
  void setExponentDigits(int exponentDigits);
  int getDeltaScale() const;
  void setDeltaScale(int deltaScale);

 private:
  struct Token {
    NumericFmtTokenType type;
    std::string text;
  };

  void addToken(NumericFmtTokenType type, const std::string& text);
  void addToken(NumericFmtTokenType type, char ch);

  bool separateThousands_;
  int leadingDigits_;   // placeholders before the decimal point (or the exponent)
  int trailingDigits_;  // placeholders after the decimal point
  int exponentDigits_;  // placeholders after an exponent; more than 0 means scientific
  int deltaScale_;      // power of ten added to every value (+2 per "%")
  std::vector<Token> tokens_;
};
