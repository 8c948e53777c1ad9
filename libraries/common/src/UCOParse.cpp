/*
 * Splits a call such as name(a, "b") into its name and raw parameter texts, and converts such
 * texts to typed values. parseMethodCall pulls tokens from nextToken, which leaves the outer
 * quotes on a quoted token. The getters use those quotes to tell strings from bare words, and
 * report by their result whether the whole text fitted.
 */
#include "UCOParse.h"

#include <cstdint>
#include <cstdlib>

#include "UCOStringUtils.h"

namespace {

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool isPunctuation(char c) { return c == '(' || c == ')' || c == ','; }

// Reads the next token at cursor into token and moves cursor behind it.
// False when only white space is left before the end of the text.
bool nextToken(const char*& cursor, std::string& token) {
  token.clear();
  while (isWhiteSpace(*cursor)) ++cursor;
  const char c = *cursor;
  if (c == '\0') return false;
  if (isPunctuation(c)) {
    token = c;
    ++cursor;
    return true;
  }
  if (c == '"') {
    token = '"';
    ++cursor;
    while (*cursor != '\0') {
      // Resolves \" to a plain quote that does not end the token; other backslashes stay as they
      // are.
      if (cursor[0] == '\\' && cursor[1] == '"') {
        token += '"';
        cursor += 2;
        continue;
      }
      const char inside = *cursor++;
      token += inside;
      if (inside == '"') break;
    }
    // An unclosed quote still yields a token: "abc without its end keeps just the front quote, and
    // getStringParam refuses it.
    return true;
  }
  while (*cursor != '\0' && !isWhiteSpace(*cursor) && !isPunctuation(*cursor)) token += *cursor++;
  return true;
}

bool isQuoted(const std::string& param) {
  // The size test keeps a lone quote from counting as both front and back.
  return param.size() >= 2 && param.front() == '"' && param.back() == '"';
}

}  // namespace

// On return position is null if the text ended too early, else it points just behind the last
// token read, inside text's own buffer. What follows the closing parenthesis is not looked at.
// After a failure params may hold the parameters read so far.
bool UCOParse::parseMethodCall(const std::string& text, std::string& name,
                               std::vector<std::string>& params, const char*& position) {
  name.clear();
  params.clear();
  const char* cursor = text.c_str();
  position = nullptr;
  std::string token;

  if (!nextToken(cursor, name)) return false;
  if (!nextToken(cursor, token)) return false;
  position = cursor;
  if (token != "(") return false;

  if (!nextToken(cursor, token)) {
    position = nullptr;
    return false;
  }
  position = cursor;
  if (token != ")") {
    for (;;) {
      // A comma where a parameter belongs, as in f(,a) or f(a,,b).
      if (token == ",") return false;
      params.push_back(token);
      if (!nextToken(cursor, token)) {
        position = nullptr;
        return false;
      }
      position = cursor;
      if (token != ",") break;
      if (!nextToken(cursor, token)) {
        position = nullptr;
        return false;
      }
      position = cursor;
    }
  }
  // For f(a b) the token here is b, so the call is refused.
  return token == ")";
}

bool UCOParse::getStringParam(std::string& out, const std::string& param) {
  if (!isQuoted(param)) return false;
  out = param.substr(1, param.size() - 2);
  return true;
}

bool UCOParse::getUnparsedStringParam(std::string& out, const std::string& param) {
  if (!getStringParam(out, param)) out = param;
  return true;
}

bool UCOParse::getIntegerParam(int& out, const std::string& param) {
  // Without this test an empty text would pass, since strtol then stops at begin, which is also
  // the end.
  if (param.empty()) return false;
  const char* begin = param.c_str();
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  // Out of range values are clamped and still accepted: 3000000000 gives INT32_MAX.
  if (value > INT32_MAX) {
    out = INT32_MAX;
  } else if (value < INT32_MIN) {
    out = INT32_MIN;
  } else {
    out = static_cast<int>(value);
  }
  // For "12x" the result is false, yet out already holds 12.
  return end == begin + param.size();
}

bool UCOParse::getFloatParam(double& out, const std::string& param) {
  if (param.empty()) return false;
  const char* begin = param.c_str();
  char* end = nullptr;
  // strtod takes the decimal point from the current C locale.
  out = std::strtod(begin, &end);
  return end == begin + param.size();
}

// Wants the quotes: "TRUE" in quotes is accepted, a bare true is not. out stays untouched on
// failure.
bool UCOParse::getBoolParam(bool& out, const std::string& param) {
  std::string text;
  if (!getStringParam(text, param)) return false;
  if (UCOStringUtils::cmpNoCase(text, "true")) {
    out = true;
    return true;
  }
  if (UCOStringUtils::cmpNoCase(text, "false")) {
    out = false;
    return true;
  }
  return false;
}
