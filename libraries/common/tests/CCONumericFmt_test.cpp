/*
 * Checks the formatting of decimal numbers, given as text, by display formats such as
 * "#,##0;(#,##0);zero". CCONumericFmt cuts a format at its semicolons into sections for positive,
 * negative and zero values, and CCONumericFmtPart parses and fills in a single section; both are
 * tested directly. The table rows run through formatted(), which parses first and then formats
 * with a new object. The remaining tests cover refused formats, extreme exponents, repeated
 * parses, ownership after copying and random input.
 */
#include "CCONumericFmt.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "CCOLogicException.h"
#include "CCONumericFmtPart.h"

namespace {

struct FormatCase {
  const char* format;
  const char* value;
  const char* expected;
};

std::string formatted(const std::string& format, const char* value, char thousands = ',',
                      char decimal = '.') {
  // A new object for each call is needed, because parsing again into one that has a negative or
  // zero section throws.
  CCONumericFmt fmt;
  EXPECT_TRUE(fmt.parseFormat(format)) << format;
  // The old content must be replaced, not appended to, even where the result is empty.
  std::string out = "stale";
  EXPECT_TRUE(fmt.formatValue(out, value, thousands, decimal));
  return out;
}

// The documented behaviour of the display formats, byte for byte.
const FormatCase kReferenceCases[] = {
    {"#,##0.00", "1234567.891", "1,234,567.89"},
    {"#,##0.00", "-5", "-5.00"},
    {"#,##0.00", "0.005", "0.01"},
    {"#,##0.00", "0.004", "0.00"},
    {"#,##0.00", "999.999", "1,000.00"},
    {"0.00E+00", "12345", "1.23E+04"},
    {"0.00E+00", "0.00012345", "1.23E-04"},
    {"0.00E+00", "0", "0.00E+00"},
    {"0%", "0.5", "50%"},
    {"#,##0;(#,##0)", "-1234", "(1,234)"},
    {"#,##0;(#,##0);zero", "0", "zero"},
    {"000000", "42", "000042"},
    {"0", "12345", "12345"},
    {"0.###", "1.5", "1.5"},
    {"0.???", "1.5", "1.5  "},
    {"0.00", "1,234.50", "1234.50"},
    {"0", "+5", "0"},
    {"0", "-0", "-0"},
};

class ReferenceTable : public ::testing::TestWithParam<size_t> {};

TEST_P(ReferenceTable, FormatsExactly) {
  const FormatCase& c = kReferenceCases[GetParam()];
  SCOPED_TRACE(std::string("format [") + c.format + "] value [" + c.value + "]");
  // Two rows are easy to misread: a leading plus is not accepted as a sign, so "+5" counts as
  // zero, while "-0" keeps its minus because the format has no zero section.
  EXPECT_EQ(formatted(c.format, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CCONumericFmt, ReferenceTable,
                         ::testing::Range<size_t>(0, std::size(kReferenceCases)));

// Further rules of sections and value texts, one row per rule.
const FormatCase kRuleCases[] = {
    // literals: quoted, escaped, pad, the letter e without an exponent
    {"0\" kg\"", "7", "7 kg"},
    {"\\$0", "7", "$7"},
    {"0_)", "7", "7 "},
    {"0 items", "3", "3 items"},
    {"0E", "3", "3E"},
    {"0E+x", "3", "3E+x"},
    {"0E+", "3", "3E+"},
    // "," and "." only act between placeholders; at an edge they are literal
    {",0", "5", ",5"},
    {"0,", "5", "5,"},
    {"0 ,0", "1234", "123 4"},
    {"0.", "5", "5."},
    {".0", "5", ".5"},
    {"0 .0", "5", "0 5"},
    {"0.0.0", "1.25", "1.2.5"},
    // "%" scales by a hundred each time
    {"0%%", "0.5", "5000%%"},
    {"0.0%", "0.0125", "1.3%"},
    // a placeholder without a digit still gets its group mark, except "#"
    {"?,??0", "5", " ,  5"},
    {"#,##0", "5", "5"},
    {"0,000", "5", "0,005"},
    {"#,##0", "1234567890", "1,234,567,890"},
    {"#,##0", "-1234567", "-1,234,567"},
    // rounding half up on the digits, with carries and to zero
    {"0", "2.5", "3"},
    {"0", "0.49", "0"},
    {"0.0", "0.05", "0.1"},
    {"0.0", "9.96", "10.0"},
    {"0.00", "0.0001", "0.00"},
    {"#.##", "0.001", ".00"},
    {"0", "99.5", "100"},
    // scientific: right-aligned exponent that widens, small e, sign forms
    {"0E+0", "1E123", "1E+123"},
    {"0.0e+00", "0.5", "5.0e-01"},
    {"0.0E-00", "250", "2.5E02"},
    {"0.0E-00", "0.025", "2.5E-02"},
    {"00.0E+0", "12345", "12.3E+3"},
    {"##0.0E+0", "12345", "123.5E+2"},
    {"0E+??", "5", "5E+ 0"},
    {"0E+#", "5", "5E+0"},
    // value texts: blanks, exponents, group marks, trailing zeros, junk at the end
    {"0.000", "  1.5", "1.500"},
    {"0", "1.5E2", "150"},
    {"0", "1.5 e+2", "150"},
    {"0.00", "250E-2", "2.50"},
    {"0", "1,000,000", "1000000"},
    {"0.0", "12.50000", "12.5"},
    {"0", "100", "100"},
    {"0", "0012", "12"},
    {"0", "12abc", "12"},
    {"0", "abc", "0"},
    {"0", "", "0"},
    {"0", "-", "-0"},
    {"0.00", ".5", "0.50"},
    {"0", "1,,2", "1"},
    // sections: white space of later sections is removed, "\;" does not cut
    {"0;( 0 )", "-3", "(3)"},
    {"0;-0;\"nil\"", "0.000", "nil"},
    {"0;;zero", "-3", "-3"},
    {"0;\"n\" 0", "-3", "n3"},
    {"0\\;0", "5", "0;5"},
    {"0;", "-3", "-3"},
    {"0;(0)", "-0", "-0"},
    {"0;(0);z", "-0", "z"},
    {";;", "5", ""},
};

// Examples from the rows: "0.0%" scales 0.0125 to 1.25, which rounds half up to 1.3%. "##0.0E+0"
// puts three digits before the point, so 12345 becomes 123.45 with exponent 2 and prints as
// 123.5E+2. In "0.0.0" the second point is a literal between two decimal places, so 1.25 gives
// 1.2.5.
class RuleTable : public ::testing::TestWithParam<size_t> {};

TEST_P(RuleTable, FormatsExactly) {
  const FormatCase& c = kRuleCases[GetParam()];
  SCOPED_TRACE(std::string("format [") + c.format + "] value [" + c.value + "]");
  // A missing or empty negative section falls back to the first one with a minus in front, so
  // "0;;zero" shows -3 as it is. Reading a value stops at the first character that does not fit:
  // "12abc" is 12, and "1,,2" is 1 because of the doubled group mark.
  EXPECT_EQ(formatted(c.format, c.value), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CCONumericFmt, RuleTable,
                         ::testing::Range<size_t>(0, std::size(kRuleCases)));

TEST(CCONumericFmt, CallerChoosesTheSeparators) {
  // The chosen separators affect the output alone; the format and the value text still use the
  // comma for groups and the point for decimals.
  EXPECT_EQ(formatted("#,##0.00", "1234567.891", '.', ','), "1.234.567,89");
  EXPECT_EQ(formatted("?,??0", "5", '\'', '.'), " '  5");
  EXPECT_EQ(formatted("0,000", "5", '\'', '.'), "0'005");
}

TEST(CCONumericFmt, RefusesMalformedFormats) {
  // Refused are an empty format, a fourth section even when it is empty, as in "0;;;", a backslash
  // or underscore with nothing after it, and an open quote, in whichever section they stand.
  for (const char* format : {"", "0;0;0;0", "0;;;", "0\\", "0_", "\"open", "0;(0\\", "0;0;_",
                             "0;\"x"}) {
    CCONumericFmt fmt;
    EXPECT_FALSE(fmt.parseFormat(format)) << format;
  }
}

// A carry out of a scientific mantissa moves into the exponent instead of widening it.
TEST(CCONumericFmt, ScientificCarryStaysNormalised) {
  // 9.999 rounds to 10.00 at two places and is rewritten as 1.00 with the exponent raised from 0
  // to 1. With two leading digits, 99.99 rounds to 100.0 and becomes 10.0E+1.
  EXPECT_EQ(formatted("0.00E+00", "9.999"), "1.00E+01");
  EXPECT_EQ(formatted("0.00E+00", "-0.0099999"), "-1.00E-02");
  EXPECT_EQ(formatted("00.0E+0", "99.99"), "10.0E+1");
  EXPECT_EQ(formatted("0E+0", "9.6"), "1E+1");
}

// Exponents no database writes must neither overflow nor allocate without bound.
TEST(CCONumericFmt, AbsurdExponentsStayBounded) {
  const std::string big = formatted("0", "1E2147483647999");
  // A one and 100,000 zeros: the exponent is held at 100000 however large the text makes it. The
  // negative side stops at -100000 in the same way.
  EXPECT_EQ(big.size(), 100001u);
  EXPECT_EQ(big.substr(0, 3), "100");
  EXPECT_EQ(formatted("0.00", "1E-99999999999"), "0.00");
  EXPECT_EQ(formatted("0.0E+0", "1E-99999999999"), "1.0E-100000");
  EXPECT_EQ(formatted("0.0E+0", "-1.5e+300"), "-1.5E+300");
}

// A null pointer is accepted as the value zero, so the third section is the one shown.
TEST(CCONumericFmt, NullTextIsZero) {
  CCONumericFmt fmt;
  ASSERT_TRUE(fmt.parseFormat("0.0;-0.0;none"));
  std::string out;
  EXPECT_TRUE(fmt.formatValue(out, nullptr, ',', '.'));
  EXPECT_EQ(out, "none");
}

TEST(CCONumericFmt, KeepsEveryDigitOfLongValues) {
  // These 39 digits exceed a 64-bit integer and the precision of a double, so the result has to
  // come from the digits of the text.
  const std::string digits = "123456789012345678901234567890123456789";
  EXPECT_EQ(formatted("0", digits.c_str()), digits);
  EXPECT_EQ(formatted("0.000000000000000000000000000000", ("0." + digits).c_str()),
            "0.123456789012345678901234567890");
}

TEST(CCONumericFmt, SecondParseThrowsOnceOtherSectionsExist) {
  CCONumericFmt fmt;
  ASSERT_TRUE(fmt.parseFormat("0;(0)"));
  try {
    fmt.parseFormat("0");
    FAIL() << "no exception";
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "CCONumericFmt");
    EXPECT_GT(e.getLineNumber(), 0);
  }

  // A zero section alone is enough to make the second parse throw, even though the negative one is
  // empty.
  CCONumericFmt zeroOnly;
  ASSERT_TRUE(zeroOnly.parseFormat("0;;z"));
  EXPECT_THROW(zeroOnly.parseFormat("0"), CCOLogicException);
}

TEST(CCONumericFmt, SecondParseOfPositiveOnlyReplacesIt) {
  CCONumericFmt fmt;
  ASSERT_TRUE(fmt.parseFormat("0.00"));
  ASSERT_TRUE(fmt.parseFormat("0;"));  // an empty second section makes no negative section
  ASSERT_TRUE(fmt.parseFormat("#,##0"));
  std::string out;
  // No negative section was left by the earlier formats, so the value goes through "#,##0" with a
  // minus in front.
  fmt.formatValue(out, "-1234", ',', '.');
  EXPECT_EQ(out, "-1,234");
}

TEST(CCONumericFmt, CopiesOwnTheirSections) {
  auto original = std::make_unique<CCONumericFmt>();
  ASSERT_TRUE(original->parseFormat("0.0;(0.0);\"zero\""));
  const CCONumericFmt copy(*original);
  CCONumericFmt assigned;
  ASSERT_TRUE(assigned.parseFormat("0;[0];nil"));
  assigned = *original;
  original.reset();

  // The cast gives both pointers the same type, which the braced list needs for its element type
  // to be deduced.
  for (const CCONumericFmt* fmt : {&copy, static_cast<const CCONumericFmt*>(&assigned)}) {
    std::string out;
    fmt->formatValue(out, "-2.25", ',', '.');
    // The negative section gets no minus of its own, as its brackets mark the sign; 2.25 rounds
    // half up to 2.3.
    EXPECT_EQ(out, "(2.3)");
    fmt->formatValue(out, "0", ',', '.');
    EXPECT_EQ(out, "zero");
    fmt->formatValue(out, "4", ',', '.');
    EXPECT_EQ(out, "4.0");
  }

  // An assignment also drops sections that the source lacks.
  CCONumericFmt plain;
  ASSERT_TRUE(plain.parseFormat("0"));
  assigned = plain;
  std::string out;
  assigned.formatValue(out, "-2", ',', '.');
  EXPECT_EQ(out, "-2");
  EXPECT_TRUE(assigned.parseFormat("0.0"));  // no other sections left, so no throw
}

TEST(CCONumericFmtPart, CountsOfAParsedSection) {
  struct Counts {
    const char* section;
    bool thousands;
    int leading, trailing, exponent, delta;
  };
  // Leading digits are the placeholders before the point, four in "#,##0.00". The delta is in
  // powers of ten, two for each percent sign, so "0%%" gives 4. Quoted zeros do not count, and a
  // comma at the edge does not switch grouping on.
  const Counts cases[] = {
      {"#,##0.00", true, 4, 2, 0, 0},
      {"0.00E+000", false, 1, 2, 3, 0},
      {"0%%", false, 1, 0, 0, 4},
      {"\"0.0\"0", false, 1, 0, 0, 0},
      {"0,", false, 1, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Counts& c : cases) {
    CCONumericFmtPart part;
    ASSERT_TRUE(part.parseFormat(c.section)) << c.section;
    EXPECT_EQ(part.getSeparateThousands(), c.thousands) << c.section;
    EXPECT_EQ(part.getLeadingDigits(), c.leading) << c.section;
    EXPECT_EQ(part.getTrailingDigits(), c.trailing) << c.section;
    EXPECT_EQ(part.getExponentDigits(), c.exponent) << c.section;
    EXPECT_EQ(part.getDeltaScale(), c.delta) << c.section;
  }
}

TEST(CCONumericFmtPart, MalformedSectionEmptiesTokensKeepsCounts) {
  CCONumericFmtPart part;
  ASSERT_TRUE(part.parseFormat("#,##0.00%"));
  // The failed parse drops the tokens but leaves the counts of the last good one: four leading
  // digits, not the single one of this text. formatValue still returns true afterwards, so the
  // failure shows only in the result of parseFormat.
  EXPECT_FALSE(part.parseFormat("0.0\"unclosed"));
  EXPECT_TRUE(part.getSeparateThousands());
  EXPECT_EQ(part.getLeadingDigits(), 4);
  EXPECT_EQ(part.getTrailingDigits(), 2);
  EXPECT_EQ(part.getDeltaScale(), 2);
  std::string out = "stale";
  EXPECT_TRUE(part.formatValue(out, "5", false, 0, ',', '.'));
  EXPECT_EQ(out, "");  // no tokens left to show anything
}

TEST(CCONumericFmtPart, FormatsDigitsAndExponent) {
  CCONumericFmtPart part;
  ASSERT_TRUE(part.parseFormat("#,##0.000"));
  std::string out;
  // The part takes bare digits, a flag for the minus and a power of ten: 1234567 with -2 is
  // 12345.67, filled up to three decimals. An empty digit text is zero, whatever the exponent.
  EXPECT_TRUE(part.formatValue(out, "1234567", true, -2, ',', '.'));
  EXPECT_EQ(out, "-12,345.670");
  EXPECT_TRUE(part.formatValue(out, "", false, 7, ',', '.'));
  EXPECT_EQ(out, "0.000");
}

// Counts set by hand that disagree with the tokens must not read past the digits.
TEST(CCONumericFmtPart, CountsOutOfStepWithTokensStaySafe) {
  CCONumericFmtPart part;
  ASSERT_TRUE(part.parseFormat("000.00E+00"));
  // The section has three leading and two exponent placeholders, so these values claim fewer, more
  // and negative numbers of them. The text itself is not compared, since counts and tokens
  // contradict each other.
  for (int leading : {-3, 0, 1, 9}) {
    for (int exponent : {-2, 0, 1, 5}) {
      part.setLeadingDigits(leading);
      part.setExponentDigits(exponent);
      part.setTrailingDigits(leading < 0 ? -1 : 1);
      part.setDeltaScale(exponent * 3);
      std::string out;
      EXPECT_TRUE(part.formatValue(out, "987654321", true, -4, ',', '.'));
      EXPECT_TRUE(part.formatValue(out, "", false, 0, ',', '.'));
    }
  }
}

TEST(CCONumericFmtPart, CopiesOwnTheirTokens) {
  auto original = std::make_unique<CCONumericFmtPart>();
  ASSERT_TRUE(original->parseFormat("\"x\"0.0"));
  CCONumericFmtPart copy(*original);
  // Given other tokens and then destroyed, the original would spoil a copy that shared them; 15
  // with the exponent -1 must still print as x1.5.
  original->parseFormat("\"y\"0");
  original.reset();
  std::string out;
  copy.formatValue(out, "15", false, -1, ',', '.');
  EXPECT_EQ(out, "x1.5");
}

// Random formats and value texts from the characters that mean something: whatever the
// input, parsing and formatting end without a fault (the sanitizer trees check memory).
TEST(CCONumericFmt, RandomInputNeverFaults) {
  // The fixed seed makes a failure repeatable with the same standard library; the distributions
  // may draw other values in another one.
  std::mt19937 random(20261221);
  // The semicolon stands twice, so it is drawn twice as often and more of the formats have several
  // sections.
  const std::string formatChars = "#?0.,%Ee+-\\_\";;x 9";
  const std::string valueChars = "0123456789.,-+eE x";
  auto pick = [&random](const std::string& chars, size_t maxLength) {
    std::string text(std::uniform_int_distribution<size_t>(0, maxLength)(random), ' ');
    for (char& ch : text) ch = chars[std::uniform_int_distribution<size_t>(0, chars.size() - 1)(random)];
    return text;
  };
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    CCONumericFmt fmt;
    if (!fmt.parseFormat(pick(formatChars, 14))) continue;
    ++parsed;
    for (int v = 0; v < 4; ++v) {
      std::string out;
      const std::string value = pick(valueChars, 12);
      EXPECT_TRUE(fmt.formatValue(out, value.c_str(), ',', '.'));
      EXPECT_LT(out.size(), 100300u);  // the bounded exponent of a value text
    }
  }
  // Malformed formats are skipped above, so this makes sure that more than a third of the 3000
  // rounds really reached formatValue.
  EXPECT_GT(parsed, 1000);
}

}  // namespace
