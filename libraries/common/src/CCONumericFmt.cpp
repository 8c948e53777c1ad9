/*
 * Formats decimal texts by a pattern of up to three sections parted by ";", for positive, negative
 * and zero values. parseFormat builds one CCONumericFmtPart per section that is not blank, and
 * formatValue reads the text into digits and a power of ten and picks the part that prints them. A
 * missing or blank negative or zero section falls back to the positive one. Digits are handled as
 * text throughout, so no precision is lost to floating point.
 */
#include "CCONumericFmt.h"

#include <cstdint>
#include <vector>

#include "CCOLogicException.h"
#include "UCOStringUtils.h"

namespace {

// Value texts come from databases. No column type has an exponent anywhere near this; the
// bound keeps a hostile text such as "1E2147483647" from overflowing or asking for
// gigabytes of zeros.
constexpr int64_t kMaxTextExponent = 100000;

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Cuts at every ";" not escaped by the character before it. Quotes do not protect a ";".
std::vector<std::string> splitSections(const std::string& format) {
  std::vector<std::string> sections;
  if (format.empty()) return sections;
  std::string current;
  for (const char ch : format) {
    // The backslash stays in the section, since CCONumericFmtPart::parseFormat needs it to read
    // the ";" as an escaped character.
    if (ch == ';' && (current.empty() || current.back() != '\\')) {
      sections.push_back(current);
      current.clear();
      continue;
    }
    current += ch;
  }
  sections.push_back(current);
  return sections;
}

// Stands for digits x 10^exponent, with the sign held apart.
struct DecimalValue {
  bool negative = false;
  std::string digits;  // no leading zeros; empty for zero
  int64_t exponent = 0;
};

// "-1,234.50" is first read as digits 123450 with exponent -2; dropping the trailing zero leaves
// 12345 with exponent -1. "0.0025" becomes 25 with exponent -4, since zeros right after the point
// only lower the exponent.
DecimalValue readDecimalText(const char* text) {
  DecimalValue value;
  const char* p = text != nullptr ? text : "";
  while (*p == ' ') ++p;
  if (*p == '-') {
    value.negative = true;
    ++p;
  }
  while (*p == '0') ++p;
  for (;;) {
    if (isDigit(*p)) {
      value.digits += *p++;
    } else if (*p == ',' && !value.digits.empty() && isDigit(p[-1])) {
      ++p;  // a group mark of the text
    } else {
      break;
    }
  }
  if (*p == '.') {
    ++p;
    if (value.digits.empty()) {
      for (; *p == '0'; ++p) --value.exponent;
    }
    for (; isDigit(*p); ++p) {
      value.digits += *p;
      --value.exponent;
    }
    while (!value.digits.empty() && value.digits.back() == '0') {
      value.digits.pop_back();
      ++value.exponent;
    }
  }
  while (*p == ' ') ++p;
  if (*p == 'E' || *p == 'e') {
    ++p;
    bool minus = false;
    if (*p == '-' || *p == '+') minus = *p++ == '-';
    int64_t written = 0;
    for (; isDigit(*p); ++p) {
      // Digits past the bound are consumed but not added. "1E2147483647" stops growing at 214748
      // and is then cut to 100000.
      if (written <= kMaxTextExponent) written = written * 10 + (*p - '0');
    }
    if (written > kMaxTextExponent) written = kMaxTextExponent;
    value.exponent += minus ? -written : written;
  }
  // A text of millions of fraction digits is still exact; only int's range is a limit.
  if (value.exponent < INT32_MIN) value.exponent = INT32_MIN;
  if (value.exponent > INT32_MAX) value.exponent = INT32_MAX;
  return value;
}

}  // namespace

CCONumericFmt::CCONumericFmt() = default;

CCONumericFmt::~CCONumericFmt() = default;

CCONumericFmt::CCONumericFmt(const CCONumericFmt& other)
    : positive_(other.positive_),
      negative_(other.negative_ ? std::make_unique<CCONumericFmtPart>(*other.negative_) : nullptr),
      zero_(other.zero_ ? std::make_unique<CCONumericFmtPart>(*other.zero_) : nullptr) {}

CCONumericFmt& CCONumericFmt::operator=(const CCONumericFmt& other) {
  if (this == &other) return *this;
  // The parts are cloned before this object changes, so a failing clone leaves it as it was.
  CCONumericFmt copy(other);
  positive_ = copy.positive_;
  negative_ = std::move(copy.negative_);
  zero_ = std::move(copy.zero_);
  return *this;
}

bool CCONumericFmt::parseFormat(const std::string& format) {
  // Once a negative or zero part exists, the object takes no further format.
  if (negative_ || zero_) throw CCOLogicException("CCONumericFmt", __LINE__);
  const std::vector<std::string> sections = splitSections(format);
  if (sections.empty() || sections.size() > 3) return false;
  if (!positive_.parseFormat(sections[0])) return false;
  if (sections.size() > 1) {
    const std::string negative = UCOStringUtils::stripWhiteSpace(sections[1]);
    if (!negative.empty()) {
      negative_ = std::make_unique<CCONumericFmtPart>();
      if (!negative_->parseFormat(negative)) return false;
    }
  }
  if (sections.size() > 2) {
    const std::string zero = UCOStringUtils::stripWhiteSpace(sections[2]);
    if (!zero.empty()) {
      zero_ = std::make_unique<CCONumericFmtPart>();
      if (!zero_->parseFormat(zero)) return false;
    }
  }
  return true;
}

bool CCONumericFmt::formatValue(std::string& out, const char* decimalText,
                                char thousandsSeparator, char decimalSeparator) const {
  const DecimalValue value = readDecimalText(decimalText);
  const int exponent = static_cast<int>(value.exponent);
  // Zero is judged before rounding: with "0.00;(0.00);nil" the text "-0.001" prints "(0.00)", not
  // "nil".
  if (value.digits.empty() && zero_) {
    return zero_->formatValue(out, value.digits, false, exponent, thousandsSeparator,
                              decimalSeparator);
  }
  if (!value.digits.empty() && value.negative && negative_) {
    // The sign is passed as false because a negative section brings its own marking, such as
    // brackets.
    return negative_->formatValue(out, value.digits, false, exponent, thousandsSeparator,
                                  decimalSeparator);
  }
  return positive_.formatValue(out, value.digits, value.negative, exponent, thousandsSeparator,
                               decimalSeparator);
}
