// Bounded random scripts (fixed seed): the parser must not crash, must return, and every error
// line must be well formed with a known code. Run under ASan/UBSan this is the memory check.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "CmdParserRecorder.h"

using cmdparser_test::HandlerFailure;
using cmdparser_test::Recorder;
using cmdparser_test::TitleHandler;

namespace {

// Names, punctuation, markers and numbers to be glued together in any order. 1234567 is one digit
// too long for SetMaxRows, the twenty nines do not fit 64 bits, and %s and %n would do harm if
// script text were ever used as a format.
const std::vector<std::string> kFragments = {
    "AddDataItem", "RemoveReportObject", "ApplyTemplate", "SetPrimaryFrame",
    "SetListInsertCursor", "GetReportObject", "GetQuery", "GetColumnTitle", "AddColumn",
    "SortBy", "SetMaxRows", "SetText", "ApplyStyle", "HorizontalAlignToColumn", "getquery",
    "SETMAXROWS", "(", ")", ",", ".", "\"", "\\\"", "\"text\"", "\"a,b\"", "'", "'##", "'##7",
    "##", "123456", "1234567", "-5", "99999999999999999999", " ", "  ", "\t", "\r", "\n",
    "\r\n", "%s", "%n", "()", "().", "(\"x\")", "(\"x\",\"y\")"};

// Correct lines to start from, so that many scripts get past the syntax check and reach the
// handlers.
const std::vector<std::string> kStatements = {
    "AddDataItem(\"a\", \"b\")", "SetListInsertCursor(3)", "ApplyTemplate(\"t\")",
    "GetReportObject(\"o\").SetText(\"x\")",
    "GetReportObject(\"o\").HorizontalAlignToColumn(\"c\", \"Left\")",
    "GetQuery().AddColumn(\"c\", \"Sum\")", "GetQuery().SetMaxRows(12)",
    "GetQuery().AndFilterBy(\"x = 'y'\")", "GetColumnTitle(\"c\").SetText(\"t\")",
    "'##2", "' comment"};

// A random mix of fragments, or a valid statement with a few random edits.
std::string randomLine(std::mt19937& random) {
  std::uniform_int_distribution<int> coin(0, 9);
  std::uniform_int_distribution<size_t> pickFragment(0, kFragments.size() - 1);
  // Zero is left out because parse takes a C string, which would end at that byte.
  std::uniform_int_distribution<int> byte(1, 255);
  std::string line;
  // Three of ten lines are pure fragments; the others are an edited statement.
  if (coin(random) < 3) {
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) line += kFragments[pickFragment(random)];
    return line;
  }
  line = kStatements[std::uniform_int_distribution<size_t>(0, kStatements.size() - 1)(random)];
  const int edits = std::uniform_int_distribution<int>(0, 3)(random);
  for (int i = 0; i < edits; ++i) {
    // May equal the length: inserting there appends, but erasing needs the check below.
    const size_t at = std::uniform_int_distribution<size_t>(0, line.size())(random);
    // The ten values split unevenly: 0, 3, 6 and 9 insert a fragment, three values erase a
    // character and three insert a byte.
    switch (coin(random) % 3) {
      case 0:
        line.insert(at, kFragments[pickFragment(random)]);
        break;
      case 1:
        if (at < line.size()) line.erase(at, 1);
        break;
      default:
        line.insert(at, 1, static_cast<char>(byte(random)));
        break;
    }
  }
  return line;
}

std::string randomScript(std::mt19937& random) {
  std::string script;
  const int lines = std::uniform_int_distribution<int>(0, 8)(random);
  for (int i = 0; i < lines; ++i) {
    script += randomLine(random);
    // The third and sixth lines end with a bare line feed, the others with CR LF, so both line
    // ends occur in longer scripts.
    script += (i % 3 == 2) ? "\n" : "\r\n";
  }
  return script;
}

// "!block,line,code," followed by any text: the code, or -1 when the line is not of that form.
int codeOfErrorLine(const std::string& event) {
  // Skips the "!" that marks an error line.
  size_t at = 1;
  // A decimal number of at most ten digits ended by a comma; -1 when there is none.
  auto number = [&](bool allowSign) -> long long {
    // The sign is skipped and the magnitude returned, since callers look at the form alone and use
    // a negative result for failure.
    if (allowSign && at < event.size() && event[at] == '-') ++at;
    const size_t first = at;
    long long value = 0;
    while (at < event.size() && event[at] >= '0' && event[at] <= '9') {
      value = value * 10 + (event[at++] - '0');
      // Stops at the eleventh digit, long before value could overflow.
      if (at - first > 10) return -1;
    }
    if (at == first || at >= event.size() || event[at] != ',') return -1;
    ++at;
    return value;
  };
  // The calls share the position at, so their order is the order of the fields: block, which a
  // marker like '##-5 can make negative, then line, and the code below.
  if (number(true) < 0 || number(false) < 0) return -1;
  return static_cast<int>(number(false));
}

TEST(CmdParserRandom, RandomScriptsNeverCrashAndReportWellFormedLines) {
  // The values of FGCmdParserCode; a new code must be added here as well.
  const std::set<int> codes = {256, 257, 258, 297, 260, 261, 262, 263, 264, 298,
                               265, 266, 267, 282, 292, 306, 307};
  const std::vector<std::string> operations = {"R.AddDataItem", "R.SetListInsertCursor",
                                               "Q.SetMaxRows", "O.SetText", "T.SetText", ""};
  // The standard fixes the sequence of mt19937 but not that of the distributions, so a failing
  // round can be repeated with the same standard library, not necessarily with another.
  std::mt19937 random(20011);
  std::uniform_int_distribution<size_t> pickOperation(0, operations.size() - 1);
  FGCreateParserProc create = cmdparser_test::createParserEntry();
  ASSERT_NE(create, nullptr);

  size_t handlerCalls = 0;
  for (int round = 0; round < 10000; ++round) {
    const std::string script = randomScript(random);
    Recorder recorder;
    TitleHandler title(recorder);
    recorder.refused = {operations[pickOperation(random)]};
    // Every fifth round may have an operation that throws, besides the one that is refused.
    recorder.throwing = (round % 5 == 0) ? operations[pickOperation(random)] : "";
    IFGCmdParser* parser = create(&recorder);
    ASSERT_NE(parser, nullptr);
    bool threw = false;
    try {
      // parse returns true even for a script full of errors; an exception is the other way out.
      EXPECT_TRUE(parser->parse(script.c_str(), recorder, recorder, recorder, title));
    } catch (const HandlerFailure&) {
      threw = true;
    }
    // Reached after a normal return and after a HandlerFailure, so both paths free the parser.
    parser->release();

    for (const std::string& event : recorder.events) {
      // Events without the "!" are handler calls, which are just counted.
      if (event[0] != '!') {
        ++handlerCalls;
        continue;
      }
      EXPECT_EQ(codes.count(codeOfErrorLine(event)), 1u) << event << "\nscript: " << script;
    }
    EXPECT_FALSE(recorder.badNotification);
    if (threw) {
      ASSERT_FALSE(recorder.events.empty());
      // Nothing is handled after the exception, so the message with code 292 must be the last
      // event.
      EXPECT_NE(recorder.events.back().find(",292,"), std::string::npos) << script;
    }
    // Stops at the first bad round, which keeps the output to one script.
    if (HasFailure()) {
      ADD_FAILURE() << "round " << round;
      return;
    }
  }
  // The fragments must reach the handlers often enough to make the run worth something.
  EXPECT_GT(handlerCalls, 5000u);
}

}  // namespace
