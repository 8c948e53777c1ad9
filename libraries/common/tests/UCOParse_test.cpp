/*
 * Covers the parsing of one call of the form name(param, ...) and the conversion of its raw
 * parameters to string, integer, floating point and bool. The call parser splits the text into
 * tokens and leaves the quotes on string parameters; the conversion functions then decide whether
 * a parameter has the right form. The tables also pin what the outputs hold after a failure, which
 * differs from function to function. A seeded random run checks the limits of the returned
 * position.
 */
#include "UCOParse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Real offsets are never negative, so -1 cannot collide with one.
constexpr int kNull = -1;

// name and params are the expected outputs after a failure too: whatever was read before the error
// stays in them.
struct CallCase {
  std::string text;
  bool ok;
  std::string name;
  std::vector<std::string> params;
  int position;  // offset into text, or kNull
};

TEST(UCOParse, ParseMethodCallTable) {
  // After success the position is just behind the closing parenthesis, without trailing blanks.
  // After a failure it is behind the token that did not fit, or null when the text ran out first:
  // "f(a b)" stops at 5, behind b, while "f(a" gives null.
  const CallCase cases[] = {
      {"GetUserVar(\"a\") ", true, "GetUserVar", {"\"a\""}, 15},
      {"GetUserVar ( \"a\" , b , 3 )", true, "GetUserVar", {"\"a\"", "b", "3"}, 26},
      {"GetUserVar(\"a\",b,3)", true, "GetUserVar", {"\"a\"", "b", "3"}, 19},
      {"f()", true, "f", {}, 3},
      {"  f(a)rest", true, "f", {"a"}, 6},
      {"f(a)(b)", true, "f", {"a"}, 4},
      {"f(\t\r\n\v\fa\n)", true, "f", {"a"}, 10},
      {"f(\"a,b\" , c)", true, "f", {"\"a,b\"", "c"}, 12},
      {"f(\"\")", true, "f", {"\"\""}, 5},
      {"f(a\"b)", true, "f", {"a\"b"}, 6},             // a quote inside a word is part of it
      {"f(\"a\\\"b\")", true, "f", {"\"a\"b\""}, 9},   // backslash-quote is a plain quote
      {"f(\"a\\nb\")", true, "f", {"\"a\\nb\""}, 9},   // any other backslash stays
      {"\"q\"(x)", true, "\"q\"", {"x"}, 6},           // any token is a name
      {"((x)", true, "(", {"x"}, 4},
      {")(x)", true, ")", {"x"}, 4},
      {"f(a,))", true, "f", {"a", ")"}, 6},            // a ")" after a comma is a parameter
      {"", false, "", {}, kNull},
      {" \t ", false, "", {}, kNull},
      {"f", false, "f", {}, kNull},
      {"f x", false, "f", {}, 3},
      {"f)", false, "f", {}, 2},
      {"f(", false, "f", {}, kNull},
      {"f(,", false, "f", {}, 3},
      {"f(,a)", false, "f", {}, 3},
      {"f(a,)", false, "f", {"a", ")"}, kNull},
      {"f(a,) x", false, "f", {"a", ")"}, 7},
      {"f(a,,b)", false, "f", {"a"}, 5},
      {"f(a b)", false, "f", {"a"}, 5},
      {"f(a", false, "f", {"a"}, kNull},
      {"f(a,", false, "f", {"a"}, kNull},
      {"f(\"abc)", false, "f", {"\"abc)"}, kNull},       // unterminated quote runs to the end
      {"f(\"a\\\\\")", false, "f", {"\"a\\\")"}, kNull},  // "\\" then "\"" : still unterminated
      {"f(a\0)"s, false, "f", {"a"}, kNull},             // the text ends at its first NUL
  };
  for (const CallCase& c : cases) {
    // Stale contents prove that the parser clears both outputs even when it fails at once, and the
    // non-null position proves that null is really written.
    std::string name = "stale";
    std::vector<std::string> params = {"stale"};
    const char* position = reinterpret_cast<const char*>(&c);  // anything but null
    EXPECT_EQ(UCOParse::parseMethodCall(c.text, name, params, position), c.ok) << c.text;
    EXPECT_EQ(name, c.name) << c.text;
    EXPECT_EQ(params, c.params) << c.text;
    if (c.position == kNull) {
      EXPECT_EQ(position, nullptr) << c.text;
    } else {
      EXPECT_EQ(position, c.text.c_str() + c.position) << c.text;
    }
  }
}

TEST(UCOParse, CallerGoesOnBehindTheCall) {
  const std::string text = "A(1) B(\"x\",2)";
  std::string name;
  std::vector<std::string> params;
  const char* position = nullptr;
  ASSERT_TRUE(UCOParse::parseMethodCall(text, name, params, position));
  EXPECT_EQ(name, "A");
  // The first call leaves position at offset 4, on the blank before B, which the parser skips. The
  // parameters of A must be gone afterwards, not extended.
  ASSERT_TRUE(UCOParse::parseMethodCall(position, name, params, position));
  EXPECT_EQ(name, "B");
  EXPECT_EQ(params, (std::vector<std::string>{"\"x\"", "2"}));
}

TEST(UCOParse, StringParams) {
  struct Case { std::string param; bool quoted; std::string text; };
  // A lone quote cannot serve as both the opening and the closing one, so it is not a quoted
  // string. Quotes between the outer two are kept.
  const Case cases[] = {
      {"\"abc\"", true, "abc"},
      {"\"\"", true, ""},
      {"\"", false, ""},
      {"abc", false, ""},
      {"\"abc", false, ""},
      {"abc\"", false, ""},
      {"", false, ""},
      {"\"a\"b\"", true, "a\"b"},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_EQ(UCOParse::getStringParam(out, c.param), c.quoted) << c.param;
    EXPECT_EQ(out, c.quoted ? c.text : "unchanged") << c.param;

    std::string unparsed = "unchanged";
    // This variant accepts any parameter: it removes the quotes when both are there and otherwise
    // hands back the raw text.
    EXPECT_TRUE(UCOParse::getUnparsedStringParam(unparsed, c.param));
    EXPECT_EQ(unparsed, c.quoted ? c.text : c.param) << c.param;
  }
}

TEST(UCOParse, IntegerParams) {
  struct Case { std::string param; bool ok; int value; };
  // A value that no row yields, so an untouched output can be told from a written one.
  const int kUnset = 777;
  // A false result does not mean an untouched output: "12abc" still stores 12, and only the empty
  // parameter stores nothing. Values out of range are clamped to the int limits and count as
  // success. In "1\0002" the escape takes three octal digits, so the bytes are 1, NUL and 2.
  const Case cases[] = {
      {"12", true, 12},
      {"-12", true, -12},
      {"+7", true, 7},
      {"  5", true, 5},          // leading white space is allowed
      {"5 ", false, 5},          // trailing is not
      {"12abc", false, 12},
      {"-", false, 0},
      {"abc", false, 0},
      {"", false, kUnset},
      {"2147483647", true, INT32_MAX},
      {"2147483648", true, INT32_MAX},
      {"99999999999999999999", true, INT32_MAX},
      {"-2147483649", true, INT32_MIN},
      {"0x10", false, 0},        // base 10 only
      {"1\0002"s, false, 1},      // stops at a NUL inside
  };
  for (const Case& c : cases) {
    int out = kUnset;
    EXPECT_EQ(UCOParse::getIntegerParam(out, c.param), c.ok) << c.param;
    EXPECT_EQ(out, c.value) << c.param;
  }
}

TEST(UCOParse, FloatParams) {
  struct Case { std::string param; bool ok; double value; };
  const double kUnset = 7.25;
  // Same rules as for integers: the leading number is stored even when the rest makes the call
  // fail, and overflow succeeds with HUGE_VAL. The finite values are exact in binary, so comparing
  // with EXPECT_EQ is sound.
  const Case cases[] = {
      {"1.5", true, 1.5},
      {"-2e3", true, -2000.0},
      {" .25", true, 0.25},
      {"3.5x", false, 3.5},
      {"x", false, 0.0},
      {"", false, kUnset},
      {"1e400", true, HUGE_VAL},
  };
  for (const Case& c : cases) {
    double out = kUnset;
    EXPECT_EQ(UCOParse::getFloatParam(out, c.param), c.ok) << c.param;
    EXPECT_EQ(out, c.value) << c.param;
  }
}

TEST(UCOParse, BoolParams) {
  struct Case { std::string param; bool ok; bool value; };
  const Case cases[] = {
      {"\"true\"", true, true},
      {"\"TRUE\"", true, true},
      {"\"TrUe\"", true, true},
      {"\"false\"", true, false},
      {"\"FALSE\"", true, false},
      {"true", false, false},      // unquoted
      {"\"yes\"", false, false},
      {"\"true \"", false, false},
      {"\"\"", false, false},
      {"\"", false, false},
  };
  for (const Case& c : cases) {
    // Trying both start values shows that a failure leaves the output alone; with false alone, a
    // reset to false would go unnoticed.
    for (const bool start : {false, true}) {
      bool out = start;
      EXPECT_EQ(UCOParse::getBoolParam(out, c.param), c.ok) << c.param;
      EXPECT_EQ(out, c.ok ? c.value : start) << c.param;
    }
  }
}

// Random texts over the characters the grammar cares about: no crash, and the results keep
// their promises.
TEST(UCOParse, FuzzParseMethodCall) {
  // A braced list gets no terminating NUL, so sizeof is exactly the number of characters and
  // sizeof - 1 the last index. The NUL in the list is deliberate input.
  const char alphabet[] = {'f', 'g', '1', '(', ')', ',', '"', '\\', ' ', '\t', '\n', '\0', '\x80'};
  std::mt19937 random(20261221);
  std::uniform_int_distribution<size_t> length(0, 48);
  std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (size_t n = length(random); n > 0; --n) text += alphabet[pick(random)];
    std::string name;
    std::vector<std::string> params;
    const char* position = nullptr;
    const bool ok = UCOParse::parseMethodCall(text, name, params, position);
    const char* begin = text.c_str();
    // The parser's text ends at the first NUL, which may lie well before text.size(), so positions
    // are checked against that end.
    const char* end = begin + std::char_traits<char>::length(begin);
    if (ok) {
      ASSERT_NE(position, nullptr) << text;
      // Fatal, because position[-1] is read below and must lie inside the text.
      ASSERT_GT(position, begin) << text;
      ASSERT_LE(position, end) << text;
      EXPECT_EQ(position[-1], ')') << text;
      EXPECT_FALSE(name.empty()) << text;
    } else if (position != nullptr) {
      ASSERT_GT(position, begin) << text;
      ASSERT_LE(position, end) << text;
    }
    // A closing parenthesis can be a parameter after a comma, but a comma or an empty string never
    // can.
    for (const std::string& param : params) EXPECT_FALSE(param.empty() || param == ",") << text;
  }
}

}  // namespace
