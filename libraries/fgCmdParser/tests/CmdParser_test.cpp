// The parser plug-in loaded by path, driven with scripts, checked through recording handlers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CmdParserRecorder.h"

using cmdparser_test::HandlerFailure;
using cmdparser_test::ParserRun;
using cmdparser_test::Recorder;
using Events = std::vector<std::string>;

namespace {

// A script and the events it must cause, in order. A handler call is written as a class letter,
// the operation and its arguments joined by "|"; an error is "!block,line,code,text".
struct ScriptCase {
  const char* script;
  Events expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its script
// instead of dumping the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.script; }

// One fixture for all the command classes; the suites below differ in their cases alone.
class OneLineScripts : public ::testing::TestWithParam<ScriptCase> {};

// The whole list is compared, so a missing, extra or misplaced event fails the case as well.
TEST_P(OneLineScripts, HandsOnAndReports) {
  ParserRun run;
  EXPECT_EQ(run.parse(GetParam().script), GetParam().expected);
  EXPECT_FALSE(run.recorder.badNotification);
}

// A line that is not a method call gives 267 alone, because it does not reach the dispatcher. A
// wrong name or count gives two errors, and an unquoted argument gives 266 followed by the call.
// The first case needs the raw string delimiter x because its text contains a parenthesis followed
// by a quote, which would end a plain raw string.
INSTANTIATE_TEST_SUITE_P(ReportCommands, OneLineScripts, ::testing::Values(
    ScriptCase{R"x(AddDataItem("Region", "Sum(Sales)"))x", {"R.AddDataItem(Region|Sum(Sales))"}},
    ScriptCase{R"(RemoveReportObject("Logo"))", {"R.RemoveReportObject(Logo)"}},
    ScriptCase{R"(ApplyTemplate("Corporate"))", {"R.ApplyTemplate(Corporate)"}},
    ScriptCase{R"(SetPrimaryFrame("Body"))", {"R.SetPrimaryFrame(Body)"}},
    ScriptCase{"SetListInsertCursor(3)", {"R.SetListInsertCursor(3)"}},
    ScriptCase{R"(adddataitem("a","b"))", {"R.AddDataItem(a|b)"}},
    ScriptCase{"\t  SetPrimaryFrame ( \"Body\" )  trailing words", {"R.SetPrimaryFrame(Body)"}},
    ScriptCase{R"(SetPrimaryFrame("say \"hi\", ok"))", {"R.SetPrimaryFrame(say \"hi\", ok)"}},
    ScriptCase{R"(SetPrimaryFrame(""))", {"R.SetPrimaryFrame()"}},
    // The cursor number is read as it stands, quotes and all, with atoi's rules.
    ScriptCase{R"(SetListInsertCursor("4"))", {"R.SetListInsertCursor(0)"}},
    ScriptCase{"SetListInsertCursor(-2)", {"R.SetListInsertCursor(-2)"}},
    ScriptCase{"SetListInsertCursor(7abc)", {"R.SetListInsertCursor(7)"}},
    ScriptCase{"SetListInsertCursor(99999999999)", {"R.SetListInsertCursor(2147483647)"}},
    ScriptCase{"SetListInsertCursor(-99999999999)", {"R.SetListInsertCursor(-2147483648)"}},
    ScriptCase{R"(AddDataItem("a"))", {"!0,0,260,AddDataItem", "!0,0,256,AddDataItem"}},
    ScriptCase{R"(AddDataItem("a","b","c"))", {"!0,0,260,AddDataItem", "!0,0,256,AddDataItem"}},
    ScriptCase{R"(RemoveReportObject("a","b"))",
               {"!0,0,261,RemoveReportObject", "!0,0,256,RemoveReportObject"}},
    ScriptCase{"applyTemplate()", {"!0,0,261,applyTemplate", "!0,0,256,applyTemplate"}},
    ScriptCase{"SetListInsertCursor()",
               {"!0,0,261,SetListInsertCursor", "!0,0,256,SetListInsertCursor"}},
    ScriptCase{R"(AddDataItem(x, "y"))", {"!0,0,266,x", "R.AddDataItem(x|y)"}},
    ScriptCase{R"(AddDataItem(x, y"))", {"!0,0,266,x", "!0,0,266,y\"", "R.AddDataItem(x|y\")"}},
    ScriptCase{"Frobnicate(1)", {"!0,0,262,Frobnicate", "!0,0,256,Frobnicate"}},
    ScriptCase{R"("AddDataItem"("a","b"))",
               {"!0,0,262,\"AddDataItem\"", "!0,0,256,\"AddDataItem\""}},
    ScriptCase{"SetListInsertCursor", {"!0,0,267,SetListInsertCursor"}},
    ScriptCase{R"(AddDataItem("a",))", {"!0,0,267,AddDataItem(\"a\",)"}},
    ScriptCase{R"(AddDataItem("a" "b"))", {"!0,0,267,AddDataItem(\"a\" \"b\")"}},
    ScriptCase{"SetPrimaryFrame(\"open)", {"!0,0,267,SetPrimaryFrame(\"open)"}},
    ScriptCase{"  Foo bar  ", {"!0,0,267,Foo bar  "}},
    // A blank before the "." makes the selector a report command of its own.
    ScriptCase{R"(GetReportObject("T") .SetText("x"))",
               {"!0,0,262,GetReportObject", "!0,0,256,GetReportObject"}}));

// The object name comes first in the events. Mistakes in the selector, such as no name, two names
// or an unquoted one, give a single error and no call, while the same mistakes in the command are
// followed by 257 or, for a missing quote, by the call.
INSTANTIATE_TEST_SUITE_P(ReportObjectCommands, OneLineScripts, ::testing::Values(
    ScriptCase{R"(GetReportObject("Title").ApplyStyle("Bold"))", {"O.ApplyStyle(Title|Bold)"}},
    ScriptCase{R"(GetReportObject("Title").AddConditionalFormat("Sales > 10", "Red"))",
               {"O.AddConditionalFormat(Title|Sales > 10|Red)"}},
    ScriptCase{R"(GetReportObject("Title").SetText("Sales by region"))",
               {"O.SetText(Title|Sales by region)"}},
    ScriptCase{R"(GetReportObject("Title").VerticalAlign("Top"))", {"O.VerticalAlign(Title|Top)"}},
    ScriptCase{R"(GetReportObject("Title").HorizontalAlign("Center"))",
               {"O.HorizontalAlign(Title|Center)"}},
    ScriptCase{R"(GetReportObject("Title").HorizontalAlignToColumn("Region", "Left"))",
               {"O.HorizontalAlignToColumn(Title|Region|Left)"}},
    ScriptCase{R"(GetReportObject("Title").SetTextJustification("Right"))",
               {"O.SetTextJustification(Title|Right)"}},
    ScriptCase{R"(getreportobject("Page Header").  settext("x"))", {"O.SetText(Page Header|x)"}},
    ScriptCase{R"(GetReportObject("T").AddConditionalFormat("a"))",
               {"!0,0,260,AddConditionalFormat", "!0,0,257,AddConditionalFormat"}},
    ScriptCase{R"(GetReportObject("T").SetText("a","b"))", {"!0,0,261,SetText", "!0,0,257,SetText"}},
    ScriptCase{R"(GetReportObject("T").AddColumn("a","b"))",
               {"!0,0,264,AddColumn", "!0,0,257,AddColumn"}},
    ScriptCase{R"(GetReportObject("T").SetText(x))", {"!0,0,266,x", "O.SetText(T|x)"}},
    ScriptCase{R"(GetReportObject().SetText("x"))", {"!0,0,261,GetReportObject"}},
    ScriptCase{R"(GetReportObject("a","b").SetText("x"))", {"!0,0,261,GetReportObject"}},
    ScriptCase{R"(GetReportObject(Title).SetText("x"))", {"!0,0,266,Title"}},
    ScriptCase{R"(GetReportObject("T").SetText)", {"!0,0,267,GetReportObject(\"T\").SetText"}},
    ScriptCase{R"(GetReportObject("T").)", {"!0,0,267,GetReportObject(\"T\")."}}));

// The first argument is empty throughout, as GetQuery names no object. SetMaxRows is tried at its
// limits: 123456 passes, 1234567 gives 306, and a sign, letter or quote gives 307. A second "."
// after the command is ignored, so the chained SortBy causes no event.
INSTANTIATE_TEST_SUITE_P(QueryCommands, OneLineScripts, ::testing::Values(
    ScriptCase{R"(GetQuery().AddColumn("Sales", "Sum"))", {"Q.AddColumn(|Sales|Sum)"}},
    ScriptCase{R"(GetQuery().RemoveColumn("Cost"))", {"Q.RemoveColumn(|Cost)"}},
    ScriptCase{R"(GetQuery().AndFilterBy("Region = 'West'"))", {"Q.AndFilterBy(|Region = 'West')"}},
    ScriptCase{R"(GetQuery().OrFilterBy("Year > 2001"))", {"Q.OrFilterBy(|Year > 2001)"}},
    ScriptCase{R"(GetQuery().AndSummaryFilterBy("Total > 5"))",
               {"Q.AndSummaryFilterBy(|Total > 5)"}},
    ScriptCase{R"(GetQuery().OrSummaryFilterBy("Total < 1"))", {"Q.OrSummaryFilterBy(|Total < 1)"}},
    ScriptCase{R"(GetQuery().SortBy("Region", "Ascending"))", {"Q.SortBy(|Region|Ascending)"}},
    ScriptCase{R"(GetQuery().GroupBy("Region", "Year"))", {"Q.GroupBy(|Region|Year)"}},
    ScriptCase{"GetQuery().SetMaxRows(12)", {"Q.SetMaxRows(|12)"}},
    ScriptCase{R"(GetQuery().SetPromptValue("Start", "2001-01-01"))",
               {"Q.SetPromptValue(|Start|2001-01-01)"}},
    ScriptCase{R"(GetQuery().AssociateColumn("Region", "RegionName"))",
               {"Q.AssociateColumn(|Region|RegionName)"}},
    ScriptCase{R"(GetQuery().AddNamedCondition("West", "Region = 'West'"))",
               {"Q.AddNamedCondition(|West|Region = 'West')"}},
    ScriptCase{R"(GETQUERY ( ).ADDCOLUMN("a","b"))", {"Q.AddColumn(|a|b)"}},
    ScriptCase{R"(GetQuery().AddColumn("a","b").SortBy("a","b"))", {"Q.AddColumn(|a|b)"}},
    ScriptCase{"GetQuery().SetMaxRows(123456)", {"Q.SetMaxRows(|123456)"}},
    ScriptCase{"GetQuery().SetMaxRows(000012)", {"Q.SetMaxRows(|12)"}},
    ScriptCase{"GetQuery().SetMaxRows(0)", {"Q.SetMaxRows(|0)"}},
    ScriptCase{R"(GetQuery().SetMaxRows("12"))", {"!0,0,307,SetMaxRows", "!0,0,258,SetMaxRows"}},
    ScriptCase{"GetQuery().SetMaxRows(12a)", {"!0,0,307,SetMaxRows", "!0,0,258,SetMaxRows"}},
    ScriptCase{"GetQuery().SetMaxRows(-1)", {"!0,0,307,SetMaxRows", "!0,0,258,SetMaxRows"}},
    ScriptCase{"GetQuery().setMaxRows(1234567)", {"!0,0,306,setMaxRows", "!0,0,258,setMaxRows"}},
    ScriptCase{"GetQuery().SetMaxRows()", {"!0,0,261,SetMaxRows", "!0,0,258,SetMaxRows"}},
    ScriptCase{"GetQuery().SetMaxRows(1,2)", {"!0,0,261,SetMaxRows", "!0,0,258,SetMaxRows"}},
    ScriptCase{R"(GetQuery().AddColumn("a"))", {"!0,0,260,AddColumn", "!0,0,258,AddColumn"}},
    ScriptCase{R"(GetQuery().RemoveColumn())", {"!0,0,261,RemoveColumn", "!0,0,258,RemoveColumn"}},
    ScriptCase{"GetQuery().Foo(1)", {"!0,0,263,Foo", "!0,0,258,Foo"}},
    ScriptCase{R"(GetQuery().SetText("x"))", {"!0,0,263,SetText", "!0,0,258,SetText"}},
    ScriptCase{R"(GetQuery().AndFilterBy(Region))", {"!0,0,266,Region", "Q.AndFilterBy(|Region)"}},
    ScriptCase{R"(GetQuery("x").AddColumn("a","b"))", {"!0,0,282,GetQuery"}},
    ScriptCase{R"(GetQuery(.AddColumn("a","b"))", {"!0,0,267,GetQuery(.AddColumn(\"a\",\"b\")"}}));

// Column titles share some keywords with report objects but go to their own handler. VerticalAlign
// exists for report objects alone, so here it is unknown and gives 298 and 297.
INSTANTIATE_TEST_SUITE_P(ColumnTitleCommands, OneLineScripts, ::testing::Values(
    ScriptCase{R"(GetColumnTitle("Sales").SetText("Total sales"))",
               {"T.SetText(Sales|Total sales)"}},
    ScriptCase{R"(GetColumnTitle("Sales").ApplyStyle("Heading"))", {"T.ApplyStyle(Sales|Heading)"}},
    ScriptCase{R"(GetColumnTitle("Sales").SetTextJustification("Left"))",
               {"T.SetTextJustification(Sales|Left)"}},
    ScriptCase{R"(GetColumnTitle("Sales").VerticalAlign("Top"))",
               {"!0,0,298,VerticalAlign", "!0,0,297,VerticalAlign"}},
    ScriptCase{R"(GetColumnTitle("S").SetText())", {"!0,0,261,SetText", "!0,0,297,SetText"}},
    ScriptCase{R"(GetColumnTitle("S").SetText(x))", {"!0,0,266,x", "T.SetText(S|x)"}},
    ScriptCase{R"(GetColumnTitle().SetText("x"))", {"!0,0,261,GetColumnTitle"}},
    ScriptCase{R"(GetColumnTitle(S).SetText("x"))", {"!0,0,266,S"}}));

// Whatever stands before a "." is taken as a selector, so even the valid report command
// AddDataItem gives 265 there. The dispatcher is not reached, hence the single error.
INSTANTIATE_TEST_SUITE_P(Selectors, OneLineScripts, ::testing::Values(
    ScriptCase{R"(GetChart("c").SetText("x"))", {"!0,0,265,GetChart"}},
    ScriptCase{R"(AddDataItem("a","b").SetText("x"))", {"!0,0,265,AddDataItem"}},
    // The command after the "." is parsed before the selector is looked at.
    ScriptCase{"GetChart().SetText", {"!0,0,267,GetChart().SetText"}}));

// A handler that returns false gets its class's failure code with the command as written.
TEST(CmdParserRefusal, EachClassReportsItsFailureCode) {
  ParserRun run;
  // Written with the operation's own spelling, whatever the case of the command in the script.
  run.recorder.refused = {"R.ApplyTemplate", "O.SetText", "Q.SetMaxRows", "T.ApplyStyle"};
  const char* script =
      "applytemplate(\"t\")\r\n"
      "GetReportObject(\"o\").SetText(\"x\")\r\n"
      "GetQuery().SetMaxRows(5)\r\n"
      "GetColumnTitle(\"c\").ApplyStyle(\"s\")\r\n"
      "GetColumnTitle(\"c\").SetText(\"kept\")\r\n";
  // Every refused call is recorded first and then gives one error, without a more specific code
  // before it. The last SetText is not refused and shows that the parse goes on after four
  // failures.
  EXPECT_EQ(run.parse(script), (Events{"R.ApplyTemplate(t)", "!0,0,256,applytemplate",
                                       "O.SetText(o|x)", "!0,1,257,SetText", "Q.SetMaxRows(|5)",
                                       "!0,2,258,SetMaxRows", "T.ApplyStyle(c|s)",
                                       "!0,3,297,ApplyStyle", "T.SetText(c|kept)"}));
}

TEST(CmdParserLayout, MarkerSetsBlockAndLineOfTheStatementsAfterIt) {
  ParserRun run;
  EXPECT_EQ(run.parse("'##2\r\nSetListInsertCursor(1)\r\nGetQuery().Foo(1)\r\n"),
            (Events{"R.SetListInsertCursor(1)", "!2,2,263,Foo", "!2,2,258,Foo"}));
}

TEST(CmdParserLayout, EveryLineCountsAndStatementsBeforeTheFirstMarkerAreBlockZero) {
  ParserRun run;
  const char* script =
      "Foo(1)\r\n"
      "\r\n"
      "   ' a comment\r\n"
      "'#not a marker\r\n"
      "\tBar(1)\r\n"
      "'##5\r\n"
      "\r\n"
      "Baz(1)\r\n"
      "'##3\r\n"
      "Qux(1)";
  EXPECT_EQ(run.parse(script),
            (Events{"!0,0,262,Foo", "!0,0,256,Foo", "!0,4,262,Bar", "!0,4,256,Bar",
                    "!5,2,262,Baz", "!5,2,256,Baz", "!3,1,262,Qux", "!3,1,256,Qux"}));
}

TEST(CmdParserLayout, MarkerNumberIsReadLikeAtoi) {
  // Each marker with the block it must set: digits count up to the first other character, no
  // digits give 0, and a number that is too large is clamped to INT_MAX.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"'## 7", "7"},   {"'##", "0"},   {"'##3abc", "3"},        {"  '##4", "4"},
      {"'##-2", "-2"},  {"'##x9", "0"}, {"'##99999999999", "2147483647"}};
  for (const auto& [marker, block] : cases) {
    ParserRun run;
    const std::string script = marker + "\r\nX(1)\r\n";
    EXPECT_EQ(run.parse(script.c_str()),
              (Events{"!" + block + ",1,262,X", "!" + block + ",1,256,X"}))
        << marker;
  }
}

TEST(CmdParserLayout, EmptyAndNullScriptsDoNothing) {
  ParserRun run;
  EXPECT_EQ(run.parse(""), Events{});
  // parse treats a null script like an empty one.
  EXPECT_EQ(run.parse(nullptr), Events{});
  // Blank lines, comments and markers move the position without causing an event.
  EXPECT_EQ(run.parse("\r\n\r\n   \r\n' only comments\r\n'##1\r\n"), Events{});
}

// Lines ended by a bare line feed lose no character; a CR LF loses only its CR.
TEST(CmdParserLayout, BareLineFeedsEndLinesToo) {
  ParserRun run;
  EXPECT_EQ(run.parse("SetListInsertCursor(1)\nSetListInsertCursor(2)\r\r\nX(1)\n"),
            (Events{"R.SetListInsertCursor(1)", "R.SetListInsertCursor(2)", "!0,2,262,X",
                    "!0,2,256,X"}));
}

TEST(CmdParserLayout, HandlersAreCalledInScriptOrderAcrossClasses) {
  ParserRun run;
  const char* script =
      "'##1\r\n"
      "GetQuery().AddColumn(\"Region\", \"Region\")\r\n"
      "SetListInsertCursor(0)\r\n"
      "GetColumnTitle(\"Region\").SetText(\"Area\")\r\n"
      "'##4\r\n"
      "GetReportObject(\"Title\").SetText(\"West\")\r\n"
      "GetQuery().AndFilterBy(\"Region = 'West'\")\r\n";
  // The calls go to four handlers but arrive in one list, so grouping them by class would show up
  // here. The two markers leave no event.
  EXPECT_EQ(run.parse(script),
            (Events{"Q.AddColumn(|Region|Region)", "R.SetListInsertCursor(0)",
                    "T.SetText(Region|Area)", "O.SetText(Title|West)",
                    "Q.AndFilterBy(|Region = 'West')"}));
}

TEST(CmdParserLayout, EachParseStartsAgainAtBlockZeroLineZero) {
  ParserRun run;
  EXPECT_EQ(run.parse("'##9\r\nX(1)"), (Events{"!9,1,262,X", "!9,1,256,X"}));
  EXPECT_EQ(run.parse("X(1)"), (Events{"!0,0,262,X", "!0,0,256,X"}));
}

TEST(CmdParserReportError, HandlersReportAtTheCurrentPosition) {
  ParserRun run;
  // The callback reports to the parser from inside a handler call, while parse is still running.
  // The code 1028 is not one of the parser's own; reportError passes on any number.
  run.recorder.onCall = [&run](const std::string& op) {
    if (op == "Q.SortBy") run.parser()->reportError(1028, "own text");
  };
  EXPECT_EQ(run.parse("'##3\r\nApplyTemplate(\"t\")\r\n\r\nGetQuery().SortBy(\"a\",\"b\")"),
            (Events{"R.ApplyTemplate(t)", "Q.SortBy(|a|b)", "!3,3,1028,own text"}));
}

TEST(CmdParserReportError, NullTextEndsTheLineAfterTheCode) {
  ParserRun run;
  // No parse has run yet, so the position is the initial 0,0.
  run.parser()->reportError(5, nullptr);
  // The text must arrive unchanged: it is an argument of the format, not the format itself.
  run.parser()->reportError(6, "%s%n");
  EXPECT_EQ(run.recorder.events, (Events{"!0,0,5,", "!0,0,6,%s%n"}));
  EXPECT_FALSE(run.recorder.badNotification);
}

TEST(CmdParserExceptions, HandlerExceptionIsReportedAsCode292AndReachesTheCaller) {
  ParserRun run;
  run.recorder.throwing = "R.SetPrimaryFrame";
  Recorder& r = run.recorder;
  // parse is called directly below, so the test supplies the title handler itself; the recorder
  // serves as the other three.
  cmdparser_test::TitleHandler title(r);
  const char* script = "'##4\r\nApplyTemplate(\"a\")\r\nSetPrimaryFrame(\"b\")\r\nApplyTemplate(\"c\")";
  EXPECT_THROW(run.parser()->parse(script, r, r, r, title), HandlerFailure);
  // The failing call is recorded, then 292 with its position and no text. The second ApplyTemplate
  // is missing because the exception ended the parse.
  EXPECT_EQ(r.events, (Events{"R.ApplyTemplate(a)", "R.SetPrimaryFrame(b)", "!4,2,292,"}));

  // The parser is still usable and starts afresh.
  r.throwing.clear();
  EXPECT_EQ(run.parse("X(1)"), (Events{"!0,0,262,X", "!0,0,256,X"}));
}

TEST(CmdParserExceptions, AnyExceptionTypePassesUnchanged) {
  ParserRun run;
  Recorder& r = run.recorder;
  cmdparser_test::TitleHandler title(r);
  // An int has no connection with std::exception, so this passes only if the parser catches
  // everything and rethrows the original object.
  r.onCall = [](const std::string&) { throw 42; };
  try {
    run.parser()->parse("GetColumnTitle(\"c\").SetText(\"x\")", r, r, r, title);
    // Reached if parse swallowed the exception; without this line the test would then pass in
    // silence.
    ADD_FAILURE() << "no exception";
  } catch (int value) {
    EXPECT_EQ(value, 42);
  }
  EXPECT_EQ(r.events, (Events{"T.SetText(c|x)", "!0,0,292,"}));
}

// An error handler that throws while a line is reported ends the parse the same way.
TEST(CmdParserExceptions, ThrowingErrorHandlerEndsTheParse) {
  // Keeps the lines it gets and throws at the first one, so the parser's own 292 message can still
  // be delivered.
  struct Throwing : ICOErrorHandler {
    std::vector<std::string> lines;
    bool notify(const char* message, Severity, ICOErrorContext*) override {
      // Stored before the throw, so the line that caused the exception can be checked too.
      lines.emplace_back(message);
      if (lines.size() == 1) throw HandlerFailure();
      return true;
    }
  } errors;
  IFGCmdParser* parser = cmdparser_test::createParserEntry()(&errors);
  ASSERT_NE(parser, nullptr);
  Recorder r;
  cmdparser_test::TitleHandler title(r);
  // Foo is not a method call, so the 267 message is the one that throws. The exception leaves
  // through parseStatement and handleLine up to parse, which reports 292 and rethrows it.
  EXPECT_THROW(parser->parse("'##2\r\nFoo\r\nApplyTemplate(\"a\")", r, r, r, title),
               HandlerFailure);
  // Both lines carry position 2,1, because line_ moves on after a line is handled and Foo never
  // got that far.
  EXPECT_EQ(errors.lines, (std::vector<std::string>{"2,1,267,Foo", "2,1,292,"}));
  EXPECT_TRUE(r.events.empty());
  // The parser holds a plain pointer to errors, which is declared earlier and so outlives it.
  parser->release();
}

TEST(CmdParserEntryPoint, WithoutErrorHandlerErrorsAreDropped) {
  // A null error handler is allowed; reportError then returns at once.
  IFGCmdParser* parser = cmdparser_test::createParserEntry()(nullptr);
  ASSERT_NE(parser, nullptr);
  Recorder r;
  cmdparser_test::TitleHandler title(r);
  // Foo(1) would give 262 and 256 and the unquoted x would give 266. Without a handler these
  // vanish, parse still returns true, and ApplyTemplate is called with x as it stands.
  EXPECT_TRUE(parser->parse("Foo(1)\r\nApplyTemplate(x)", r, r, r, title));
  EXPECT_EQ(r.events, (Events{"R.ApplyTemplate(x)"}));
  parser->release();
}

}  // namespace
