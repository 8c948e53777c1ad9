/*
 * Reads numbers and quoted strings from script text, with a result for bad input too.
 */
#include "UFGCmdText.h"

#include <climits>
#include <cstdint>

#include "FGCmdParserCodes.h"
#include "IFGCmdParser.h"
#include "UCOStringUtils.h"

namespace {

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int UFGCmdText::toInt(const char* text) {
  const char* cursor = text;
  while (isCSpace(*cursor)) ++cursor;
  bool negative = false;
  // Takes one sign at most, so "+-5" gives 0.
  if (*cursor == '+' || *cursor == '-') negative = *cursor++ == '-';
  int64_t value = 0;
  for (; isDigit(*cursor); ++cursor) {
    value = value * 10 + (*cursor - '0');
    // One more than INT_MAX must still get through, because -2147483648 has that magnitude.
    if (value > static_cast<int64_t>(INT_MAX) + 1) break;  // clamped below; stop before overflow
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool UFGCmdText::unquote(const std::string& argument, std::string& out, IFGCmdParser& reporter) {
  const std::string text = UCOStringUtils::strip(argument, ' ', 1);
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  const bool quoted = text.size() >= 2 && text.front() == '"' && text.back() == '"';
  if (quoted) {
    out = text.substr(1, text.size() - 2);
    return true;
  }
  reporter.reportError(fgcArgumentNotQuoted, text.c_str());
  out = text;
  return false;
}
