#include "WBTextRoutines.h"

#include <gtest/gtest.h>

#include "PairList.h"

namespace {

struct Case {
  std::string input;
  Pairs expected;
  bool result;
};

}  // namespace

TEST(WBTextRoutines, UrlEncodedData) {
  const Case cases[] = {
      {"a=1&b=%41%42+c", {{"a", "1"}, {"b", "AB c"}}, true},
      {"a=1&&b=2", {{"a", "1"}}, false},
      {"a=b=c", {}, false},
      {"x", {{"x", ""}}, true},
      {"a=1&b", {{"a", "1"}, {"b", ""}}, true},
      {"a=", {{"a", ""}}, true},
      {"=v", {{"", "v"}}, true},
      {"a=%4", {}, false},
      // A NUL would cut the C strings the servers read: that pair goes, the others stay.
      {"a=%00", {}, true},
      {"a=1&b=x%00y&c=3", {{"a", "1"}, {"c", "3"}}, true},
      {"n%00=1&c=3", {{"c", "3"}}, true},
      {"a=%0g", {}, false},  // a zero read from one digit is no NUL but a malformed escape
      {"a=%zz", {}, false},           // no hexadecimal digits read as 0
      {"a=%4g", {{"a", "\x04"}}, true},  // reading stops at the first non-digit
      {"a=% 9", {{"a", "\t"}}, true},    // a leading blank is accepted
      {"a=%-1", {{"a", "\xff"}}, true},  // so is a sign; the low eight bits count
      {"a=1&b=%", {{"a", "1"}}, false},
      {"n%61me+x=%7e&c=%c3%a9", {{"name x", "~"}, {"c", "\xc3\xa9"}}, true},
      {"a=1&a=2", {{"a", "1"}, {"a", "2"}}, true},
      {"", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    PairList out;
    EXPECT_EQ(parseUrlEncoded(c.input.data(), static_cast<std::ptrdiff_t>(c.input.size()), out), c.result);
    EXPECT_EQ(out.items, c.expected);
  }
}

TEST(WBTextRoutines, UrlTokenReportsWhatItConsumed) {
  std::string out = "old";
  std::ptrdiff_t consumed = -1;
  EXPECT_TRUE(decodeUrlToken("ab%20c=rest", 11, '=', out, consumed));
  EXPECT_EQ(out, "ab c");
  EXPECT_EQ(consumed, 7);  // the delimiter included
  EXPECT_TRUE(decodeUrlToken("abc", 0, '=', out, consumed));
  EXPECT_EQ(out, "");
  EXPECT_EQ(consumed, 0);
  // Only the given length counts, not the terminator.
  EXPECT_TRUE(decodeUrlToken("abcdef", 2, '&', out, consumed));
  EXPECT_EQ(out, "ab");
  EXPECT_FALSE(decodeUrlToken("a%4", 3, '&', out, consumed));
}

TEST(WBTextRoutines, TextPlainData) {
  const Case cases[] = {
      // Browsers end every line with CR LF: the values come without the CR.
      {"a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}, true},
      {"a=1\nb=x=y\n", {{"a", "1"}, {"b", "x=y"}}, true},
      {"a=1\r\nb=2", {{"a", "1"}}, false},  // a last line without its line feed is dropped
      {"a=\r\n", {{"a", ""}}, true},
      {"a=", {}, false},
      {"noequals\r\n", {}, false},
      {"a=1\r\r\n", {{"a", "1\r"}}, true},  // only the CR of the line end goes
      {"a=%41+b\r\n", {{"a", "%41+b"}}, true},
      {std::string("a=1\r\nb=x\0y\r\nc=3\r\n", 17), {{"a", "1"}, {"c", "3"}}, true},
      {"", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    PairList out;
    EXPECT_EQ(parseTextPlain(c.input.data(), static_cast<std::ptrdiff_t>(c.input.size()), out), c.result);
    EXPECT_EQ(out.items, c.expected);
  }
}

TEST(WBTextRoutines, CookieHeader) {
  const Case cases[] = {
      {"a=1; b=2", {{"a", "1"}, {"b", "2"}}, true},
      {"a=1;b=2", {{"a", "1"}, {"b", "2"}}, true},  // a bare ";" loses nothing
      {"a=1;   b=2", {{"a", "1"}, {"b", "2"}}, true},
      {"x=1; y", {{"x", "1"}}, true},
      {"a=1;", {{"a", "1"}}, true},  // ends right after the separator
      {"a=1; ", {{"a", "1"}}, true},
      {";", {}, true},
      {"a=", {{"a", ""}}, true},
      {"  a=%41 b; c=x=y", {{"a", "%41 b"}, {"c", "x=y"}}, true},
      {"", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    PairList out;
    parseCookieHeader(c.input.c_str(), out);
    EXPECT_EQ(out.items, c.expected);
  }
  PairList none;
  parseCookieHeader(nullptr, none);
  EXPECT_TRUE(none.items.empty());
}

TEST(WBTextRoutines, CookieText) {
  EXPECT_EQ(formatCookie("n", "v", "", "", "/app", false), "n=v; path=/app");
  EXPECT_EQ(formatCookie("n", "v w", "Thu, 01 Jan 2037 00:00:00 GMT", "example.org", "/", true),
            "n=v w; expires=Thu, 01 Jan 2037 00:00:00 GMT; domain=example.org; path=/; secure");
  EXPECT_EQ(formatCookie("n", "", nullptr, nullptr, nullptr, false), "n=");
}
