/*
 * Pins the string helpers: stripping, comparison and case change for ASCII, replacement,
 * printf-style formatting, placeholder substitution and HTML escaping. Most tests are tables of
 * input and expected output, with rows chosen where a simpler implementation would differ, such as
 * embedded NULs, bytes above 0x7F and overlapping matches. The formatting tests also cover long
 * results and a failing conversion, and one of them changes the process locale and restores it.
 */
#include "UCOStringUtils.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <clocale>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The class holds no data, and callers may copy and assign it.
static_assert(std::is_copy_assignable_v<UCOStringUtils>);

using namespace std::string_literals;

const std::string kTab8 = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";

TEST(UCOStringUtils, StripCharacterEverywhere) {
  struct Case { std::string text; char ch; std::string expected; };
  const Case cases[] = {
      {"", 'x', ""},
      {"xaxbx", 'x', "ab"},
      {"xxx", 'x', ""},
      {"abc", 'x', "abc"},
      {"a\0b\0"s, '\0', "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(UCOStringUtils::strip(c.text, c.ch), c.expected) << c.text;
}

TEST(UCOStringUtils, StripCharacterAtEnds) {
  struct Case { std::string text; unsigned where; std::string expected; };
  // The last argument is a set of bits: 1 strips the front, 2 the back, 3 both and 0 nothing. The
  // dash inside a-b is never touched, and a text of dashes alone becomes empty with either bit.
  const Case cases[] = {
      {"--a-b--", 0, "--a-b--"},
      {"--a-b--", 1, "a-b--"},
      {"--a-b--", 2, "--a-b"},
      {"--a-b--", 3, "a-b"},
      {"----", 1, ""},
      {"----", 2, ""},
      {"----", 3, ""},
      {"----", 0, "----"},
      {"", 3, ""},
      {"-", 3, ""},
      {"a", 3, "a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UCOStringUtils::strip(c.text, '-', c.where), c.expected) << c.text << " " << c.where;
  }
}

TEST(UCOStringUtils, StripWhiteSpace) {
  const std::string text = " \t\r\n\v\fa b\tc \x80\xA0 \n";
  // Without the bits, white space goes everywhere, inside the text too; with them, only at the
  // chosen ends. The bytes 0x80 and 0xA0 do not count as white space.
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace(text), "abc\x80\xA0");
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace(text, 3), "a b\tc \x80\xA0");
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace(text, 1), "a b\tc \x80\xA0 \n");
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace(text, 2), " \t\r\n\v\fa b\tc \x80\xA0");
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace("   ", 3), "");
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace("   x  ", 1), "x  ");
  EXPECT_EQ(UCOStringUtils::stripWhiteSpace("", 3), "");
}

TEST(UCOStringUtils, CompareWithoutCase) {
  EXPECT_TRUE(UCOStringUtils::cmpNoCase("Hello World", "hELLO wORLD"));
  EXPECT_TRUE(UCOStringUtils::cmpNoCase("", ""));
  EXPECT_FALSE(UCOStringUtils::cmpNoCase("abc", "abcd"));
  EXPECT_FALSE(UCOStringUtils::cmpNoCase("abcd", "abc"));
  // [ is 0x5B and { is 0x7B, the same distance of 0x20 as between A and a, so folding by that bit
  // alone would wrongly call them equal.
  EXPECT_FALSE(UCOStringUtils::cmpNoCase("a[", "a{"));    // only letters fold
  EXPECT_FALSE(UCOStringUtils::cmpNoCase("\xC4", "\xE4"));  // bytes above 0x7F never fold
  EXPECT_TRUE(UCOStringUtils::cmpNoCase("ab\0x"s, "AB\0y"s));  // stops at the first NUL

  EXPECT_TRUE(UCOStringUtils::nCmpNoCase("abXdef", "ABxzzz", 3));
  EXPECT_TRUE(UCOStringUtils::nCmpNoCase("abcdef", "ABzzzz", 2));
  EXPECT_FALSE(UCOStringUtils::nCmpNoCase("abcdef", "ABzzzz", 3));
  // Both texts end after two characters, so the comparison stops there although the limit is 10.
  EXPECT_TRUE(UCOStringUtils::nCmpNoCase("ab", "AB", 10));   // equal up to and including the end
  EXPECT_FALSE(UCOStringUtils::nCmpNoCase("ab", "ABc", 10));
  // A limit of 0 compares nothing and counts as equal.
  EXPECT_TRUE(UCOStringUtils::nCmpNoCase("x", "y", 0));
}

TEST(UCOStringUtils, CaseChange) {
  std::string text = "Mixed 123 \xC4z[]";
  UCOStringUtils::toUpper(text);
  EXPECT_EQ(text, "MIXED 123 \xC4Z[]");
  UCOStringUtils::toLower(text);
  EXPECT_EQ(text, "mixed 123 \xC4z[]");
  // The characters @, ` and { sit directly beside the letter ranges, which catches a range check
  // that is off by one. These calls return the result, while the ones above change their argument.
  EXPECT_EQ(UCOStringUtils::toUpper("aZ@`{"), "AZ@`{");
  EXPECT_EQ(UCOStringUtils::toLower("Az@`["), "az@`[");
}

TEST(UCOStringUtils, ReplaceAll) {
  struct Case { std::string text, what, with, expected; bool replaced; };
  // The search continues behind the inserted text: "aab" with ab replaced by b becomes "ab", and
  // that new ab stays. An empty search text matches nothing and returns false.
  const Case cases[] = {
      {"aab", "ab", "b", "ab", true},          // one pass, no rescan
      {"xyz", "ab", "b", "xyz", false},
      {"aaa", "a", "aa", "aaaaaa", true},      // inserted text is never searched again
      {"aaaa", "aa", "b", "bb", true},         // left to right, no overlap
      {"aaa", "aa", "b", "ba", true},
      {"abc", "", "x", "abc", false},
      {"abc", "abc", "", "", true},
      {"", "a", "b", "", false},
      {"A-a", "a", "b", "A-b", true},          // case-sensitive
      {"a\0b\0"s, "\0"s, "-", "a-b-", true},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(UCOStringUtils::replaceAll(text, c.what, c.with), c.replaced) << c.text;
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(UCOStringUtils, SprintfShortText) {
  std::string out = "old";
  // The result is the number of characters formatted, here 9, and the old content of out is
  // replaced.
  EXPECT_EQ(UCOStringUtils::sprintf(out, "%s-%d-%u-%c", "ab", -3, 7u, 'z'), 9);
  EXPECT_EQ(out, "ab--3-7-z");
  EXPECT_EQ(UCOStringUtils::sprintf(out, "%s", ""), 0);
  EXPECT_EQ(out, "");
}

TEST(UCOStringUtils, SprintfLengthsAroundTheLocalBuffer) {
  // 1023 characters and their NUL fill 1024 bytes exactly, and 1024 characters need one byte more;
  // the lengths lie on both sides of that limit and of its double.
  for (size_t length : {1022u, 1023u, 1024u, 1025u, 2047u, 2048u, 5000u, 100000u}) {
    const std::string text(length, 'q');
    std::string out;
    EXPECT_EQ(UCOStringUtils::sprintf(out, "%s", text.c_str()), static_cast<int>(length));
    EXPECT_EQ(out, text) << length;
  }
}

TEST(UCOStringUtils, SprintfRetriesWithTheSameArguments) {
  // A reused argument list would show up as garbage in the later conversions of a long text.
  const std::string big(5000, 'b');
  std::string out;
  const int count = UCOStringUtils::sprintf(out, "<%s|%d|%s|%.2f>", big.c_str(), 42, "end", 1.5);
  const std::string expected = "<" + big + "|42|end|1.50>";
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  EXPECT_EQ(out, expected);
}

TEST(UCOStringUtils, SprintfEmbeddedNulEndsTheTextButCounts) {
  std::string out;
  // The count includes the NUL and what follows it, 2 + 1 + 2 = 5, while out ends before the NUL.
  // The count therefore cannot stand in for out.size().
  EXPECT_EQ(UCOStringUtils::sprintf(out, "ab%cde", 0), 5);
  EXPECT_EQ(out, "ab");
  const std::string tail(3000, 't');
  // The same rule for a long result: 2 + 1 + 3000 = 3003.
  EXPECT_EQ(UCOStringUtils::sprintf(out, "xy%c%s", 0, tail.c_str()), 3003);
  EXPECT_EQ(out, "xy");
}

TEST(UCOStringUtils, SprintfFailureLeavesOutAlone) {
  // A wide character that the C locale cannot convert makes the formatter fail.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  // Copied because a later setlocale call may overwrite the string it returned.
  const std::string saved = previous != nullptr ? previous : "C";
  std::setlocale(LC_CTYPE, "C");
  const wchar_t euro[] = {0x20AC, 0};
  std::string out = "kept";
  // A non-fatal check, so that the locale is restored below even when it fails.
  EXPECT_EQ(UCOStringUtils::sprintf(out, "%ls", euro), -1);
  EXPECT_EQ(out, "kept");
  std::setlocale(LC_CTYPE, saved.c_str());
}

// The attribute lets the compiler check the arguments from the third on against the format. It
// stands on a separate declaration because GCC does not accept it in this place on a definition.
int viaVsprintf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
int viaVsprintf(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = UCOStringUtils::vsprintf(out, format, args);
  va_end(args);
  return count;
}

TEST(UCOStringUtils, VsprintfLongText) {
  const std::string big(4096, 'v');
  std::string out;
  EXPECT_EQ(viaVsprintf(out, "%s%s", big.c_str(), big.c_str()), 8192);
  EXPECT_EQ(out, big + big);
}

TEST(UCOStringUtils, AsString) {
  EXPECT_EQ(UCOStringUtils::asString(-5), "-5");
  EXPECT_EQ(UCOStringUtils::asString(0), "0");
  EXPECT_EQ(UCOStringUtils::asString(INT32_MIN), "-2147483648");
  // This value does not fit in an int, so it shows that unsigned arguments are formatted as
  // unsigned.
  EXPECT_EQ(UCOStringUtils::asString(4294967295u), "4294967295");
  EXPECT_EQ(UCOStringUtils::asString(0u), "0");
}

TEST(UCOStringUtils, SubstituteStrings) {
  struct Case { std::string text; std::vector<std::string> values; std::string expected; };
  // Values are applied in index order, and step i replaces the first %i in the text as it then
  // stands. With {"%1", "one"}, step 0 turns "%0" into "%1" and step 1 turns that into "one". An
  // index without a match is skipped.
  const Case cases[] = {
      {"a %0 b %0", {"X"}, "a X b %0"},                 // first occurrence only
      {"%1 then %0", {"zero", "one"}, "one then zero"},
      {"%0", {"%1"}, "%1"},                             // no value for index 1
      {"%0", {"%1", "one"}, "one"},                     // inserted text is subject to later steps
      {"%10", {"a", "b"}, "b0"},                        // %1 matches the start of %10
      {"no placeholders", {"a"}, "no placeholders"},
      {"%0%2", {"a", "b", "c"}, "ac"},
      {"[%0]", {"ab\0cd"s}, "[ab]"},                    // a value ends at its first NUL
      {"%0", {}, "%0"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    UCOStringUtils::substituteStrings(text, c.values);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(UCOStringUtils, SubstituteStringsPointerOverloads) {
  std::string one = "<%0><%0>";
  UCOStringUtils::substituteStrings(one, "v");
  EXPECT_EQ(one, "<v><%0>");
  std::string two = "%1/%0";
  // The arguments take the indexes 0 and 1 in order: "%1/%0" first becomes "%1/a", then "b/a".
  UCOStringUtils::substituteStrings(two, "a", "b");
  EXPECT_EQ(two, "b/a");
  std::string missing = "[%0]";
  // A null value is inserted as empty text; the placeholder does not stay.
  UCOStringUtils::substituteStrings(missing, nullptr);
  EXPECT_EQ(missing, "[]");
}

TEST(UCOStringUtils, FormValueEncode) {
  struct Case { std::string text, expected; };
  // Each input character is escaped once: < gives &lt; and the ampersand of that entity is not
  // escaped again.
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a&b", "a&amp;b"},
      {"<x y=\"1\">", "&lt;x y=&quot;1&quot;&gt;"},
      {"&lt;", "&amp;lt;"},                 // entities in the input stay visible
      {"it's", "it's"},                     // the single quote is not escaped
      {"\t\n  ", "\t\n  "},
  };
  for (const Case& c : cases) EXPECT_EQ(UCOStringUtils::formValueEncode(c.text), c.expected) << c.text;
}

TEST(UCOStringUtils, AsHTML) {
  struct Case { std::string text, expected; };
  // CR LF is one line break, but LF CR is two, and in "\r\r\n" the first CR stands alone. Spaces
  // are taken in pairs from the left: three give two &nbsp; and one plain space, and a single
  // space stays plain.
  const Case cases[] = {
      {"", ""},
      {"\tabc", kTab8 + "abc"},
      {"\r\n", "<br>"},
      {"\r", "<br>"},
      {"\n", "<br>"},
      {"\n\r", "<br><br>"},
      {"\r\r\n", "<br><br>"},
      {"a b", "a b"},
      {"a  b", "a&nbsp;&nbsp;b"},
      {"a   b", "a&nbsp;&nbsp; b"},
      {"a    b", "a&nbsp;&nbsp;&nbsp;&nbsp;b"},
      {" ", " "},
      {"\"&<>'", "&quot;&amp;&lt;&gt;'"},
      {"&nbsp;", "&amp;nbsp;"},
      {"\x80\xFF", "\x80\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(UCOStringUtils::asHTML(c.text), c.expected) << c.text;
}

}  // namespace
