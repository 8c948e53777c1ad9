/*
 * Turns one section of a number format into tokens and prints a decimal value through them.
 * parseFormat records the tokens and counts the placeholders before the point, after it and in the
 * exponent. formatValue first uses those counts to scale and round the digit string, then walks
 * the tokens and gives each placeholder its digit, a zero, a blank or nothing. The counts and the
 * token list therefore have to describe the same format.
 */
#include "CCONumericFmtPart.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Tells which part of the number a placeholder belongs to; parsing uses it to count, printing to
// choose where the digit comes from.
enum class FmtState { integer, fraction, exponent };

bool isPlaceholder(char ch) { return ch == '#' || ch == '?' || ch == '0'; }

NumericFmtTokenType placeholderType(char ch) {
  if (ch == '#') return ecoFmtDigitHash;
  if (ch == '?') return ecoFmtDigitQuestion;
  return ecoFmtDigitZero;
}

NumericFmtTokenType exponentType(char letter, char sign) {
  if (letter == 'E') return sign == '+' ? ecoFmtExpUpperPlus : ecoFmtExpUpperMinus;
  return sign == '+' ? ecoFmtExpLowerPlus : ecoFmtExpLowerMinus;
}

bool isPlaceholderType(NumericFmtTokenType type) {
  return type == ecoFmtDigitHash || type == ecoFmtDigitQuestion || type == ecoFmtDigitZero;
}

// What a placeholder shows where the value has no digit for it.
void appendFill(std::string& out, NumericFmtTokenType type) {
  if (type == ecoFmtDigitZero) out += '0';
  if (type == ecoFmtDigitQuestion) out += ' ';
}

}  // namespace

CCONumericFmtPart::CCONumericFmtPart()
    : separateThousands_(false), leadingDigits_(0), trailingDigits_(0), exponentDigits_(0),
      deltaScale_(0) {}

CCONumericFmtPart::~CCONumericFmtPart() = default;

CCONumericFmtPart::CCONumericFmtPart(const CCONumericFmtPart& other) = default;

CCONumericFmtPart& CCONumericFmtPart::operator=(const CCONumericFmtPart& other) = default;

void CCONumericFmtPart::addToken(NumericFmtTokenType type, const std::string& text) {
  tokens_.push_back(Token{type, text});
}

void CCONumericFmtPart::addToken(NumericFmtTokenType type, char ch) {
  tokens_.push_back(Token{type, std::string(1, ch)});
}

bool CCONumericFmtPart::parseFormat(const std::string& section) {
  tokens_.clear();
  // The counts are gathered in locals and reach the members only after the whole section has been
  // read; a failure returns earlier, with the token list empty.
  FmtState state = FmtState::integer;
  bool separateThousands = false;
  int leading = 0;
  int trailing = 0;
  int exponent = 0;
  int deltaScale = 0;
  const size_t size = section.size();
  for (size_t pos = 0; pos < size; ++pos) {
    const char ch = section[pos];
    // Also keeps the looks at the neighbouring characters for "," and "." inside the string.
    const bool atEdge = pos == 0 || pos + 1 == size;
    switch (ch) {
      case '"': {
        const size_t close = section.find('"', pos + 1);
        if (close == std::string::npos) {
          tokens_.clear();
          return false;
        }
        addToken(ecoFmtQuoted, section.substr(pos + 1, close - pos - 1));
        // Continues behind the closing quote, so placeholders within quotes stay plain text.
        pos = close;
        break;
      }
      case '#':
      case '?':
      case '0':
        addToken(placeholderType(ch), std::string());
        if (state == FmtState::integer) ++leading;
        if (state == FmtState::fraction) ++trailing;
        if (state == FmtState::exponent) ++exponent;
        break;
      case '%':
        addToken(ecoFmtLiteral, ch);
        // A percent sign multiplies the value by 100: 0.25 with "0%" prints "25%".
        deltaScale += 2;
        break;
      case 'E':
      case 'e': {
        const char next = pos + 1 < size ? section[pos + 1] : '\0';
        const bool signFollows = next == '+' || next == '-';
        // Letter and sign open an exponent only when a placeholder follows, as in "E+0"; otherwise
        // they are printed as they stand.
        if (signFollows && pos + 2 < size && isPlaceholder(section[pos + 2])) {
          addToken(exponentType(ch, next), std::string());
          state = FmtState::exponent;
          ++pos;  // the sign; the placeholder is read next
        } else if (signFollows) {
          addToken(ecoFmtLiteral, std::string{ch, next});
          ++pos;
        } else {
          addToken(ecoFmtLiteral, ch);
        }
        break;
      }
      case '\\':
      case '_':
        // An escape or a pad needs a character after it, so either one at the very end makes the
        // format invalid.
        if (pos + 1 == size) {
          tokens_.clear();
          return false;
        }
        ++pos;
        addToken(ch == '\\' ? ecoFmtEscaped : ecoFmtPad, section[pos]);
        break;
      case ',':
        if (atEdge) {
          addToken(ecoFmtLiteral, ch);
        } else if (isPlaceholder(section[pos - 1]) && isPlaceholder(section[pos + 1])) {
          // The comma is just a switch for the whole part and leaves no token, because the
          // separators are placed by digit count when printing. Between other characters it is
          // dropped.
          separateThousands = true;
        }
        break;
      case '.':
        // A further point after the first, or one at either end of the section, is ordinary text.
        if (state != FmtState::integer || atEdge) {
          addToken(ecoFmtLiteral, ch);
        } else if (isPlaceholder(section[pos - 1]) && isPlaceholder(section[pos + 1])) {
          addToken(ecoFmtDecimalPoint, std::string());
          state = FmtState::fraction;
        }
        break;
      default:
        addToken(ecoFmtLiteral, ch);
        break;
    }
  }
  separateThousands_ = separateThousands;
  leadingDigits_ = leading;
  trailingDigits_ = trailing;
  exponentDigits_ = exponent;
  deltaScale_ = deltaScale;
  return true;
}

// Expects digits without leading zeros, empty for zero, and prints digits x 10^exponent. The
// previous content of out is replaced. The digit string is taken by value because rounding and
// padding change it.
bool CCONumericFmtPart::formatValue(std::string& out, std::string digits, bool negative,
                                    int exponent, char thousandsSeparator,
                                    char decimalSeparator) const {
  out = negative ? "-" : "";
  // 64-bit arithmetic: exponents and counts come from callers and must not overflow.
  const int64_t n = static_cast<int64_t>(digits.size());
  const int64_t leading = leadingDigits_;
  const int64_t trailing = trailingDigits_;
  const bool scientific = exponentDigits_ > 0;

  // The value is digits x 10^shift x 10^shown, where shown is the printed exponent.
  int64_t shift = 0;
  int64_t shown = 0;
  if (n > 0) {
    const int64_t power = static_cast<int64_t>(exponent) + deltaScale_;
    if (scientific) {
      // Puts as many digits before the point as there are integer placeholders and moves the rest
      // of the power into the printed exponent. For 12345 with "0.00E+00", shift is 1 - 5 = -4 and
      // shown is 4, which prints "1.23E+04".
      shift = leading - n;
      shown = power - shift;
    } else {
      shift = power;
    }
  }

  // There are more decimals than fraction placeholders, so the digits must be rounded. keep is how
  // many of them survive: 1234.565 with two decimals has 7 digits and shift -3, so 6 stay and the
  // seventh, a 5, rounds them up to 123457.
  if (-shift > trailing) {
    const int64_t keep = shift + trailing + n;
    // The value is below a tenth of the last printed place, as 0.0004 is with two decimals, and
    // rounds to nothing. With keep at 0 the first digit still decides: 0.006 becomes 0.01.
    if (keep < 0) {
      digits.clear();
    } else {
      shift = -trailing;
      const bool roundUp = digits[static_cast<size_t>(keep)] >= '5';
      digits.resize(static_cast<size_t>(keep));
      if (roundUp) {
        // A 9 that is rounded up turns into a trailing zero, which is dropped and made good in
        // shift. 9.996 with two decimals goes from 999 to an empty string, then to "1" with shift
        // 1, and prints "10.00".
        while (!digits.empty() && digits.back() == '9') {
          digits.pop_back();
          ++shift;
        }
        if (digits.empty()) {
          digits = "1";
        } else {
          ++digits.back();
        }
      }
    }
  }

  // A carry out of the mantissa (9.999 to 10.00) would leave one integer digit too many.
  if (scientific && !digits.empty() && shift + static_cast<int64_t>(digits.size()) > leading) {
    // In the case of 9.999 with "0.00E+00", shift falls from 1 to 0 and shown rises from 0 to 1,
    // giving "1.00E+01".
    --shift;
    ++shown;
  }

  // From here on shift is zero or negative, and -shift is the number of decimals still to be
  // printed.
  if (shift > 0) {
    digits.append(static_cast<size_t>(shift), '0');
    shift = 0;
  }

  // Zero or negative for values below 1: 0.05 has one digit and shift -2, which gives -1, so the
  // integer placeholders show just their fill.
  int64_t integerDigits = shift + static_cast<int64_t>(digits.size());
  const std::string exponentText = scientific ? std::to_string(std::llabs(shown)) : std::string();
  const bool exponentNegative = shown < 0;

  FmtState state = FmtState::integer;
  // Counts the placeholders from the current one onwards, itself included.
  int64_t integerToCome = leading;
  int64_t exponentToCome = exponentDigits_;
  size_t nextDigit = 0;
  size_t nextExponentChar = 0;
  for (const Token& token : tokens_) {
    switch (token.type) {
      case ecoFmtLiteral:
      case ecoFmtQuoted:
      case ecoFmtEscaped:
        out += token.text;
        continue;
      case ecoFmtUnused:
        continue;
      case ecoFmtDecimalPoint:
        out += decimalSeparator;
        state = FmtState::fraction;
        continue;
      case ecoFmtExpUpperPlus:
      case ecoFmtExpLowerPlus:
      case ecoFmtExpUpperMinus:
      case ecoFmtExpLowerMinus: {
        state = FmtState::exponent;
        const bool upper = token.type == ecoFmtExpUpperPlus || token.type == ecoFmtExpUpperMinus;
        const bool plusShown = token.type == ecoFmtExpUpperPlus || token.type == ecoFmtExpLowerPlus;
        out += upper ? 'E' : 'e';
        // A minus is shown with either kind of exponent token; the kind only decides whether a
        // plus appears.
        if (exponentNegative) {
          out += '-';
        } else if (plusShown) {
          out += '+';
        }
        continue;
      }
      case ecoFmtPad:
        out.append(token.text.size(), ' ');
        continue;
      default:
        break;
    }
    if (!isPlaceholderType(token.type)) continue;

    if (state == FmtState::integer) {
      // The value is shorter than the pattern. 5 with "0,000" gets a zero and, as three
      // placeholders follow, a separator: "0,005". A "#" prints no fill and so gets no separator.
      if (integerToCome > integerDigits) {
        appendFill(out, token.type);
        const int64_t after = integerToCome - 1;
        if (token.type != ecoFmtDigitHash && separateThousands_ && after > 0 && after % 3 == 0) {
          out += thousandsSeparator;
        }
      } else {
        // The first placeholder takes every digit that the ones after it cannot hold.
        for (int64_t count = integerDigits - integerToCome + 1;
             count > 0 && nextDigit < digits.size(); --count) {
          out += digits[nextDigit++];
          --integerDigits;
          // Placed by the digits still to come: after the 12 of 12345 three are left, which gives
          // "12,345".
          if (separateThousands_ && integerDigits > 0 && integerDigits % 3 == 0) {
            out += thousandsSeparator;
          }
        }
      }
      --integerToCome;
    } else if (state == FmtState::fraction) {
      const int64_t digitsLeft = static_cast<int64_t>(digits.size() - nextDigit);
      // Zeros between the point and the first digit are not stored in digits. For 0.05, -shift is
      // 2 with one digit left, so a zero is printed before the 5.
      if (-shift > digitsLeft) {
        out += '0';
        ++shift;
      } else if (nextDigit < digits.size()) {
        out += digits[nextDigit++];
        ++shift;
      } else {
        appendFill(out, token.type);
        if (token.type == ecoFmtDigitZero) ++shift;
      }
    } else {
      // The exponent stands right-aligned; a longer one widens at the first placeholder.
      int64_t charsLeft = static_cast<int64_t>(exponentText.size() - nextExponentChar);
      if (charsLeft > exponentToCome) {
        // For exponent 123 with a single placeholder, "12" is written ahead and the placeholder
        // itself then shows the "3".
        const size_t lead = static_cast<size_t>(charsLeft - std::max<int64_t>(exponentToCome, 0));
        out.append(exponentText, nextExponentChar, lead);
        nextExponentChar += lead;
        charsLeft = static_cast<int64_t>(exponentText.size() - nextExponentChar);
      }
      if (charsLeft == exponentToCome && nextExponentChar < exponentText.size()) {
        out += exponentText[nextExponentChar++];
      } else if (charsLeft < exponentToCome) {
        // An exponent shorter than its placeholders is filled from the left: 4 with "00" prints
        // "04".
        appendFill(out, token.type);
      }
      --exponentToCome;
    }
  }
  return true;
}

bool CCONumericFmtPart::getSeparateThousands() const { return separateThousands_; }
// Changes the setting without touching the tokens; the same goes for the setters of the counts
// below, which formatValue uses for scaling and rounding.
void CCONumericFmtPart::setSeparateThousands(bool separateThousands) {
  separateThousands_ = separateThousands;
}
int CCONumericFmtPart::getLeadingDigits() const { return leadingDigits_; }
void CCONumericFmtPart::setLeadingDigits(int leadingDigits) { leadingDigits_ = leadingDigits; }
int CCONumericFmtPart::getTrailingDigits() const { return trailingDigits_; }
void CCONumericFmtPart::setTrailingDigits(int trailingDigits) { trailingDigits_ = trailingDigits; }
int CCONumericFmtPart::getExponentDigits() const { return exponentDigits_; }
void CCONumericFmtPart::setExponentDigits(int exponentDigits) { exponentDigits_ = exponentDigits; }
int CCONumericFmtPart::getDeltaScale() const { return deltaScale_; }
// Counts powers of ten: 2 multiplies the printed value by 100.
void CCONumericFmtPart::setDeltaScale(int deltaScale) { deltaScale_ = deltaScale; }
