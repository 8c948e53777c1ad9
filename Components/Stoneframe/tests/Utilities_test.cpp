// Number conversion, option parser, cookie reader and CRC-32.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "AuthUtil.h"
#include "SFConvert.h"
#include "SFCrc32.h"
#include "SFGetOpt.h"

namespace {

// One row of the table: the arguments for longCvt and the text it should append. The width counts
// digits only, so a sign comes on top of it.
struct LongCase {
  int32_t value;
  unsigned int width;
  char fill;
  bool sign;
  const char* expected;
};

// The sign stands before the fill, except when the fill is a blank: 5 at width 4 gives +0005 with
// zeros but three blanks and then +5 with blanks. When a plus is asked for, zero gets a blank in
// its place. A number longer than the width is never cut, and a width of 25 gives no more than 10
// digits.
TEST(SFConvert, LongCvtTable) {
  const LongCase cases[] = {
      {5, 4, '0', true, "+0005"},  {5, 4, ' ', true, "   +5"},   {-5, 4, '0', false, "-0005"},
      {-5, 4, ' ', false, "   -5"}, {0, 4, '0', true, " 0000"},   {0, 1, '0', false, "0"},
      {345, 2, '0', false, "345"}, {7, 0, '0', false, "7"},      {7, 25, '0', false, "0000000007"},
      {-2147483647 - 1, 1, '0', false, "-2147483648"}, {2147483647, 1, '0', true, "+2147483647"},
      {12, 5, '\t', false, "\t\t\t12"}, {-12, 5, '*', false, "-***12"},
  };
  for (const LongCase& c : cases) {
    std::string out;
    EXPECT_EQ(SFConvert::longCvt(out, c.value, c.width, c.fill, c.sign, '+', '-'), c.expected)
        << c.value << " width " << c.width << " fill '" << c.fill << "'";
  }
  // The result is added to what the string already holds, so a caller that wants only the number
  // has to pass an empty one.
  std::string out = "n=";
  SFConvert::longCvt(out, -3, 1, '0', false, '+', '~');
  EXPECT_EQ(out, "n=~3") << "appends, with the given minus character";
}

// The same rules for width, fill and plus sign as for signed values, over the full 32-bit range
// and without a minus character.
TEST(SFConvert, UlongCvtTable) {
  const struct {
    uint32_t value;
    unsigned int width;
    char fill;
    bool sign;
    const char* expected;
  } cases[] = {{4294967295u, 1, '0', false, "4294967295"}, {0, 3, '0', true, " 000"}, {42, 4, ' ', true, "  +42"},
               {42, 4, '0', true, "+0042"}, {9, 1, '0', false, "9"}};
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(SFConvert::ulongCvt(out, c.value, c.width, c.fill, c.sign, '+'), c.expected) << c.value;
  }
}

// Digits are mostly cut, not rounded. The rows agree with adding half a unit of the place after
// the last one shown and then cutting: 2.9996 at 3 decimals becomes 2.99965 and gives 2.999, while
// 2.99996 becomes 3.00001 and gives 3.000. The width covers only the digits before the point.
// Asking for 12 decimals gives 10 for zero and 9 for 1.999; NaN prints as zero, and 1e12 ends at
// the largest 32-bit integer.
TEST(SFConvert, DoubleCvtTable) {
  const struct {
    double value;
    unsigned int decimals;
    unsigned int width;
    char fill;
    bool sign;
    const char* expected;
  } cases[] = {
      {3.14159, 2, 1, '0', false, "3.14"},   {2.9996, 3, 1, '0', false, "2.999"},
      {2.99996, 3, 1, '0', false, "3.000"},  {1.96, 0, 1, '0', false, "2"},
      {1.94, 0, 1, '0', false, "1"},         {0.05, 1, 1, '0', false, "0.0"},
      {-12.5, 1, 5, ' ', false, "   -12.5"}, {-12.5, 1, 5, '0', false, "-00012.5"},
      {7.25, 2, 3, '0', true, "+007.25"},    {0.0, 3, 2, '0', true, " 00.000"},
      {0.0, 12, 1, '0', false, "0.0000000000"}, {1.999, 12, 1, '0', false, "1.999000000"},
      {NAN, 2, 1, '0', false, "0.00"},       {1e12, 0, 1, '0', false, "2147483647"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(SFConvert::doubleCvt(out, c.value, c.decimals, c.width, c.fill, c.sign, '+', '-'), c.expected)
        << c.value << " at " << c.decimals;
  }
}

// Both values are cut toward zero at the given decimals before they are compared. 2.0 against
// 1.999 at 2 decimals is 2.00 against 1.99 and gives 1, where rounding would make them equal. At 0
// decimals both -0.3 and 0.3 become 0.
TEST(SFConvert, DoubleCompareTable) {
  const struct {
    double a, b;
    unsigned int decimals;
    int expected;
  } cases[] = {{1.24, 1.25, 1, 0}, {2.0, 1.999, 2, 1}, {-0.3, 0.3, 0, 0}, {-0.3, 0.3, 1, -1},
               {1.5, 1.4, 0, 0},   {3.0, 2.0, 0, 1},   {1.0001, 1.0002, 9, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(SFConvert::doubleCompare(c.a, c.b, c.decimals), c.expected) << c.a << " " << c.b << " " << c.decimals;
  }
}

// argv as the system hands it over.
class Args {
 public:
  // The pointers are taken from the strings after they have moved into the member, since moving a
  // short string can change its address. As with a real argv, a null pointer follows the last one.
  // A copy of this object would still point into the original's strings.
  explicit Args(std::vector<std::string> items) : items_(std::move(items)) {
    for (std::string& item : items_) pointers_.push_back(item.data());
    pointers_.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(items_.size()); }
  char** argv() { return pointers_.data(); }
  std::string at(int i) const { return items_[static_cast<size_t>(i)]; }

 private:
  std::vector<std::string> items_;
  std::vector<char*> pointers_;
};

// A colon after a letter means that the option needs an argument, which may be the next word or
// the rest of the same word. The parser keeps its place between calls, so each command line gets a
// new object. After -1, argumentIndex is the first word that is no option: 4 for file in the first
// case, and 3, equal to argc, when nothing is left.
TEST(SFGetOpt, SeparateAndGroupedOptions) {
  {
    Args args({"prog", "-a", "-b", "x", "file"});
    SFGetOpt opt;
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'a');
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'b');
    EXPECT_STREQ(opt.optionArgument, "x");
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), -1);
    EXPECT_EQ(args.at(opt.argumentIndex), "file");
  }
  {
    Args args({"prog", "-ab", "x"});
    SFGetOpt opt;
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'a');
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'b');
    EXPECT_STREQ(opt.optionArgument, "x");
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), -1);
    EXPECT_EQ(opt.argumentIndex, 3);
  }
  {
    Args args({"prog", "-abx"});
    SFGetOpt opt;
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'a');
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'b');
    EXPECT_STREQ(opt.optionArgument, "x");
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), -1);
  }
}

// A double dash ends the options and is skipped, so the index is 2. A single dash or a plain word
// ends them too but counts as an argument itself, so the index stays at 1 and the -a behind it is
// not read.
TEST(SFGetOpt, WhereTheOptionsEnd) {
  const struct {
    std::vector<std::string> items;
    int indexAfter;
  } cases[] = {{{"prog", "--", "-a"}, 2}, {{"prog", "-", "-a"}, 1}, {{"prog", "file", "-a"}, 1}, {{"prog"}, 1}};
  for (const auto& c : cases) {
    Args args(c.items);
    SFGetOpt opt;
    EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "a"), -1);
    EXPECT_EQ(opt.argumentIndex, c.indexAfter) << c.items.size();
  }
}

// A bad option gives 0 and not -1, so a loop that runs until -1 can report it and go on. In -zab,
// z is unknown, a is found, and b fails because neither the word nor the command line has anything
// left for it.
TEST(SFGetOpt, ErrorsGiveZeroAndTheirText) {
  Args args({"prog", "-zab"});
  SFGetOpt opt;
  opt.printErrors = 0;
  EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 0);
  EXPECT_EQ(opt.getErrorMsg(), "\nprog : 'z' not a valid option\n");
  EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 'a') << "goes on with the next letter";
  EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), 0);
  EXPECT_EQ(opt.getErrorMsg(), "\nprog : 'b' option requires an argument\n");
  EXPECT_EQ(opt.getOpt(args.argc(), args.argv(), "ab:"), -1);
  Args printed({"prog", "-q"});
  SFGetOpt loud;
  // This parser keeps its default setting, under which the error text also goes to standard error.
  testing::internal::CaptureStderr();
  EXPECT_EQ(loud.getOpt(printed.argc(), printed.argv(), "a"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nprog : 'q' not a valid option\n");
}

// The environment belongs to the whole process, so both variables are cleared before and after
// each test; a value from outside would otherwise change the results.
class CookieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("HTTP_COOKIE");
    unsetenv("HTTP_HTTP_COOKIE");
  }
  void TearDown() override { SetUp(); }
};

// getCookie changes the name it is given to upper case, which is why each row starts from a fresh
// copy. The value runs to the end of the header, later cookies included, and a name may carry its
// own equals sign. An empty name gives the whole header. Only complete names match, so id does not
// find SID.
TEST_F(CookieTest, FindsTheCookieOfExactlyThatName) {
  setenv("HTTP_COOKIE", "A=1; SID=xyz; B=2", 1);
  const struct {
    const char* name;
    const char* expected;
    const char* nameAfter;
  } cases[] = {
      {"sid", "xyz; B=2", "SID"}, {"SID=", "xyz; B=2", "SID="}, {"a", "1; SID=xyz; B=2", "A"},
      {"b", "2", "B"},            {"id", "", "ID"},             {"c", "", "C"},
      {"", "A=1; SID=xyz; B=2", ""},
  };
  for (const auto& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(AuthUtil::getCookie(name), c.expected) << c.name;
    EXPECT_EQ(name, c.nameAfter);
  }
  setenv("HTTP_COOKIE", "xname=1;name2=2;NAME=3", 1);
  std::string name = "name";
  EXPECT_EQ(AuthUtil::getCookie(name), "3") << "xname and name2 are not name";
  setenv("HTTP_COOKIE", "v=a%20b+c", 1);
  name = "v";
  EXPECT_EQ(AuthUtil::getCookie(name), "a%20b+c") << "not decoded";
}

// The second variable is read only when the first is not set at all. Once HTTP_COOKIE exists, even
// empty, it decides and the SID in the other one is no longer found.
TEST_F(CookieTest, HeaderFromTheFallbackVariableOrNone) {
  std::string name = "sid";
  EXPECT_EQ(AuthUtil::getCookie(name), "");
  EXPECT_EQ(name, "sid") << "not touched without a header";
  setenv("HTTP_HTTP_COOKIE", "SID=1", 1);
  EXPECT_EQ(AuthUtil::getCookie(name), "1");
  setenv("HTTP_COOKIE", "", 1);
  EXPECT_EQ(AuthUtil::getCookie(name), "") << "set but empty";
}

// The first argument is the checksum so far, so data may be fed in pieces: 12345 and then 6789
// gives the same value as 123456789 at once. Empty data returns the start value unchanged, but a
// null pointer gives 0 whatever the start value and length are.
TEST(SFCrc32, CheckValues) {
  const auto crc = [](uint32_t start, const std::string& text) {
    return SFCrc32::crc32(start, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned>(text.size()));
  };
  EXPECT_EQ(crc(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(crc(0, "The quick brown fox jumps over the lazy dog"), 0x414FA339u);
  EXPECT_EQ(crc(0, "a"), 0xE8B7BE43u);
  EXPECT_EQ(crc(crc(0, "12345"), "6789"), 0xCBF43926u) << "continues over joined data";
  EXPECT_EQ(crc(0x1234, ""), 0x1234u);
  EXPECT_EQ(SFCrc32::crc32(0x1234, nullptr, 5), 0u);
}

}  // namespace
