// The script error log read back: the log's owner, its lines as records and list texts, and one
// log that the report server itself wrote for a script with an error.
#include "editors/scripts/frmScriptManagerState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FGReportRun.h"
#include "IFAUtility.h"
#include "UFCProductKey.h"
#include "designer_fixture.h"
#include "editors_application_fixture.h"
#include "modelservers_fixture.h"
#include "platform/registry.h"
#include "platform/reportproduct/ReportProductServer.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"

namespace {

using platform::Registry;

// The path has a space and mixed letter case, which the comparison with the first line of a log
// has to cope with. It is only compared as text, so no such model needs to exist.
const char* const kModel = "/home/dev/Fieldgate Apps/Orders/Orders.fgm";
// These are the texts belonging to codes 262 and 266, the two codes used in the log lines below.
const std::string kUnknown = "Unknown report command.";
const std::string kQuotes = "The argument must be enclosed in double quotes.";

// A plain copy of the four fields of an error, so whole lists can be compared with one check.
struct Record {
  int block, line, code;
  std::string context;
  bool operator==(const Record&) const = default;
};

// Lets the test library print a readable record, such as 1,2,262,'SetText', when two lists differ.
std::ostream& operator<<(std::ostream& out, const Record& r) {
  return out << r.block << "," << r.line << "," << r.code << ",'" << r.context << "'";
}

// Binary mode keeps the CR LF pairs that the tests compare. A file that cannot be opened gives an
// empty string.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<Record> recordsOf(const frmScriptManagerState& state) {
  std::vector<Record> records;
  for (const clsScriptError& e : state.Errors())
    records.push_back({e.ScriptBlock(), e.ScriptLine(), e.ErrorCode(), e.Context()});
  return records;
}

// ---- the grid's buttons and actions, without a display

TEST(frmScriptManagerState, ActionButtonsFollowTheRow) {
  using States = frmScriptManagerState::ActionStates;
  struct Case {
    bool open;
    int32_t blocks, row;
    States states;
  };
  // The first flag needs only an open model. The second and third also need a row that holds a
  // block, so the header row 0 and the empty row 1 of a model without blocks turn them off. The
  // fourth is off on the last block and the fifth on the first, so a single block has neither.
  const Case cases[] = {
      {false, 0, 1, {false, false, false, false, false}}, {true, 0, 1, {true, false, false, false, false}},
      {true, 3, 0, {true, false, false, false, false}},   {true, 3, 1, {true, true, true, true, false}},
      {true, 3, 2, {true, true, true, true, true}},       {true, 3, 3, {true, true, true, false, true}},
      {true, 1, 1, {true, true, true, false, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(frmScriptManagerState::UpdateActionButtons(c.open, c.blocks, c.row), c.states)
        << c.open << " " << c.blocks << " " << c.row;
}

TEST(frmScriptManagerState, WhatEachActionDoes) {
  using Outcome = frmScriptManagerState::Outcome;
  using S = frmScriptManagerState;
  // {add, remove, moveFrom, moveTo, select, topRow, edit}
  const std::pair<Outcome, Outcome> cases[] = {
      // New at the row, or at 1 on the header row, opened for editing.
      {S::NewBlock(3), {3, 0, 0, 0, 3, 0, true}},
      {S::NewBlock(0), {1, 0, 0, 0, 1, 0, true}},
      // Delete keeps the row unless it was the last; the last block leaves the empty row 1.
      {S::DeleteBlock(2, 4), {0, 2, 0, 0, 2, 0, false}},
      {S::DeleteBlock(4, 4), {0, 4, 0, 0, 3, 0, false}},
      {S::DeleteBlock(1, 1), {0, 1, 0, 0, 1, 0, false}},
      {S::DeleteBlock(0, 4), {}},
      {S::DeleteBlock(5, 4), {}},
      // Move down: scrolls one row only when the row after the moved one is hidden; to the end
      // when the moved block becomes the last.
      {S::MoveDown(2, 1, 5, 9), {0, 0, 2, 3, 3, 0, false}},
      {S::MoveDown(4, 1, 5, 9), {0, 0, 4, 5, 5, 2, false}},
      {S::MoveDown(8, 3, 9, 9), {0, 0, 8, 9, 9, 9, false}},
      // Move up on the top row scrolls up one row.
      {S::MoveUp(4, 4), {0, 0, 4, 3, 3, 3, false}},
      {S::MoveUp(4, 1), {0, 0, 4, 3, 3, 0, false}},
  };
  // Whole outcomes are compared, so a field an action does not use must stay 0. A topRow of 0
  // means no scrolling: moving block 4 down with rows 1 to 5 in view lands on 5 and hides row 6,
  // so the top goes from 1 to 2.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].first, cases[i].second) << i;
}

class ScriptErrorLog : public modeltest::ModelServers {
 protected:
  ScriptErrorLog() : ModelServers("fg_scripterrorlog") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    app = std::make_unique<modeltest::App>(root_ / "app");
    // The shell gets the fixed model path instead of the app's own, so the log's owner line is the
    // same in each run.
    shell = std::make_unique<modeltest::EditorsApplicationStandIn>(app->model(), app->folder().string(), kModel);
    data = root_ / "data";
    // The directory has to exist before a test writes the log, as opening a file does not create
    // its folder.
    std::filesystem::create_directories(data);
    // The designer and the report server find the log through the same value.
    const std::string designerKey =
        modAutomation::ReadText(&modGlobal::gUtility(), &IFAUtility::get_RegistryBaseProduct);
    // The value is written under both keys, so the file a test writes through the designer's
    // settings is the one the report server appends to.
    for (const std::string& key : {designerKey, UFCProductKey::getPath()})
      ASSERT_EQ(Registry::setString(Registry::Hive::LocalMachine, key, "Data Directory", data.string()),
                Registry::Success);
  }
  void releaseObjects() override {
    shell.reset();
    app.reset();
  }
  // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
  // text can be read back at once, and binary mode leaves the line ends as given.
  void writeLog(const std::string& text) const {
    std::ofstream(shell->Settings().ScriptErrorFileName(), std::ios::binary) << text;
  }
  std::string logText() const { return fileText(shell->Settings().ScriptErrorFileName()); }

  std::unique_ptr<modeltest::App> app;
  std::unique_ptr<modeltest::EditorsApplicationStandIn> shell;
  std::filesystem::path data;
};

TEST_F(ScriptErrorLog, LinesBecomeRecordsAndListTexts) {
  // Records and list texts are checked separately, because an error can be read correctly and
  // still have an empty text, as with code -1.
  struct Case {
    const char* name;
    std::string log;
    std::string model;
    std::vector<Record> records;
    std::vector<std::string> items;
  };
  const std::string head = std::string(kModel) + "\r\n";
  // A line is block, line, code and context, divided at the first three commas, so "1,2,262" is
  // dropped and commas inside a call stay in the context. Numbers must be clean and fit: an empty
  // field, a leading space and 70000, too large for a 16-bit field, each skip their line but not
  // the ones after it. Text after the last CR LF is ignored, and with no owner match nothing is
  // listed.
  const Case cases[] = {
      {"only the model path", head, kModel, {}, {}},
      {"another model", "/home/dev/Other.fgm\r\n1,2,262,SetText\r\n", kModel, {}, {}},
      {"the model path in other letter case",
       "/HOME/dev/fieldgate apps/orders/ORDERS.FGM\r\n1,2,262,SetText\r\n",
       kModel,
       {{1, 2, 262, "SetText"}},
       {kUnknown + " 'SetText'"}},
      {"no line end at all", "1,2,262,SetText", kModel, {}, {}},
      {"a last line without CR LF",
       head + "3,2,262,SetText\r\n4,1,266,Half",
       kModel,
       {{3, 2, 262, "SetText"}},
       {kUnknown + " 'SetText'"}},
      {"two commas skipped, four kept in the context",
       head + "1,2,262\r\n2,5,266,GetQuery().SortBy(\"a\",\"b\")\r\n",
       kModel,
       {{2, 5, 266, "GetQuery().SortBy(\"a\",\"b\")"}},
       {kQuotes + " 'GetQuery().SortBy(\"a\",\"b\")'"}},
      {"a context of one letter keeps it", head + "1,1,262,X\r\n", kModel, {{1, 1, 262, "X"}}, {kUnknown + " 'X'"}},
      {"a CR before the line end is dropped",
       head + "1,1,262,SetText\r\r\n",
       kModel,
       {{1, 1, 262, "SetText"}},
       {kUnknown + " 'SetText'"}},
      {"nothing after the third comma", head + "1,1,262,\r\n", kModel, {{1, 1, 262, ""}}, {kUnknown}},
      {"code -1 without context", head + "1,1,-1,\r\n", kModel, {{1, 1, -1, ""}}, {""}},
      {"bad fields skipped",
       head + "x,1,262,A\r\n1,70000,262,B\r\n1,2, 262,C\r\n1,,262,D\r\n2,3,262,E\r\n",
       kModel,
       {{2, 3, 262, "E"}},
       {kUnknown + " 'E'"}},
      {"no model open and an empty first line", "\r\n1,1,262,A\r\n", "", {{1, 1, 262, "A"}}, {kUnknown + " 'A'"}},
      {"no model open and a model's log", head + "1,1,262,A\r\n", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh state, so no record is carried over from the row before.
    frmScriptManagerState state;
    state.LoadScriptErrors(c.log, c.model);
    EXPECT_EQ(recordsOf(state), c.records);
    // The list text is the error's text followed by the context in single quotes, and the quotes
    // are left out when the context is empty.
    EXPECT_EQ(state.ItemTexts(), c.items);
  }
}

TEST_F(ScriptErrorLog, ALoadReplacesTheRecordsAndTracesEachError) {
  frmScriptManagerState state;
  state.LoadScriptErrors(std::string(kModel) + "\r\n1,1,262,A\r\n2,2,266,B\r\n", kModel);
  // The capture starts after the first load, so it must hold just the one line of the second.
  designertest::TraceCapture trace;
  state.LoadScriptErrors(std::string(kModel) + "\r\n5,4,266,C\r\n", kModel);
  EXPECT_EQ(recordsOf(state), (std::vector<Record>{{5, 4, 266, "C"}}));
  EXPECT_EQ(trace.texts, std::vector<std::string>{"Script Error: 5,4," + kQuotes + ",C"});
  // Items are counted from 1, as in a list control, and a number past the end gives null instead
  // of an error.
  ASSERT_NE(state.ErrorOfItem(1), nullptr);
  EXPECT_EQ(state.ErrorOfItem(1)->ScriptBlock(), 5);
  EXPECT_EQ(state.ErrorOfItem(2), nullptr);
  // Clearing the items also cuts the way from an item number back to its error.
  state.ClearItems();
  EXPECT_EQ(state.ErrorOfItem(1), nullptr);
}

TEST_F(ScriptErrorLog, TheFileOfTheSettingsIsReadAndAMissingOneListsNothing) {
  frmScriptManagerState state;
  // No log has been written yet, so the missing file counts as not belonging to the model and
  // loading it is not an error.
  EXPECT_FALSE(frmScriptManagerState::IsErrorLogForModel(*shell));
  state.LoadScriptErrors(*shell);
  EXPECT_TRUE(state.ItemTexts().empty());

  writeLog(std::string(kModel) + "\r\n1,2,262,SetText\r\n");
  EXPECT_TRUE(frmScriptManagerState::IsErrorLogForModel(*shell));
  state.LoadScriptErrors(*shell);
  EXPECT_EQ(state.ItemTexts(), std::vector<std::string>{kUnknown + " 'SetText'"});

  // Only the open model changes here while the log stays as it is. The load that follows must
  // empty the list, not leave the previous model's errors in it.
  shell->filePath = "/home/dev/Other.fgm";
  EXPECT_FALSE(frmScriptManagerState::IsErrorLogForModel(*shell));
  state.LoadScriptErrors(*shell);
  EXPECT_TRUE(state.ItemTexts().empty());
}

TEST_F(ScriptErrorLog, ResettingTheLogLeavesOnlyTheModelPathOrTracesTheFailure) {
  writeLog(std::string(kModel) + "\r\n1,1,262,A\r\n");
  const std::string file = shell->Settings().ScriptErrorFileName();
  modAppUtility::ResetScriptErrorLog(kModel, file);
  EXPECT_EQ(logText(), std::string(kModel) + "\r\n");
  // No file with the added ".new" ending may remain beside the log once the reset has succeeded.
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));

  designertest::TraceCapture trace;
  // The folder "no" is not created, so the log cannot be written there. The failure has to show up
  // as a trace line only, with no file left behind.
  const std::string missing = (data / "no" / "ScriptError.log").string();
  modAppUtility::ResetScriptErrorLog(kModel, missing);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(trace.texts, std::vector<std::string>{"Failed to reset error log " + missing});
}

// The report server runs a script with an unknown command on the report product and appends the
// product's error lines to the log; the designer lists them with their whole context.
TEST_F(ScriptErrorLog, TheReportServersOwnLogIsListed) {
  // The owner line has to be there first, because the server only appends and the designer lists
  // nothing from a log without its model's path.
  writeLog(std::string(kModel) + "\r\n");
  std::ofstream(data / "sales.cat") << "datasource=Sales\n";
  // The report names its catalog without a folder, and both files lie in the same directory.
  std::ofstream(data / "sales.rep") << "catalog=sales.cat\ntitle=Sales\nquery=SELECT region FROM sales\n"
                                       "column=region|Region\n";
  platform::ComPtr<IDispatch> product;
  ASSERT_EQ(platform::createReportProductApplication(product.put()), S_OK);
  const std::string script = "'##1\r\nSetListInsertCursor(0)\r\nNoSuchCommand(\"x\")\r\n";
  EXPECT_EQ(runReportWithApplication(product.get(), (data / "sales.rep").string(), script, (data / "out.pdf").string(),
                                     "", "", "", ""),
            2);

  const std::string log = logText();
  // Searching backwards from position 0 can match only at the start, so this checks that the log
  // begins with the owner line and the first error.
  ASSERT_EQ(log.rfind(std::string(kModel) + "\r\n1,2,", 0), 0u) << log;
  frmScriptManagerState state;
  state.LoadScriptErrors(*shell);
  // Fatal on purpose, since the last check reads the first element of the list.
  ASSERT_FALSE(state.Errors().empty()) << log;
  // Every line the server wrote is listed, none with a letter lost.
  size_t lines = 0;
  // The search starts at the break of the owner line and counts the breaks after it, so a path
  // line followed by one error line gives 1.
  for (size_t at = log.find("\r\n"); (at = log.find("\r\n", at + 2)) != std::string::npos;) ++lines;
  EXPECT_EQ(state.Errors().size(), lines) << log;
  // One failing command may leave several lines in the log, and each must point to the same place
  // and carry a known error text.
  for (const clsScriptError& error : state.Errors()) {
    EXPECT_EQ(error.ScriptBlock(), 1);
    EXPECT_EQ(error.ScriptLine(), 2);
    EXPECT_EQ(error.Context(), "NoSuchCommand");
    EXPECT_FALSE(error.ErrorText().empty()) << error.ErrorCode();
  }
  EXPECT_EQ(state.ItemTexts()[0], state.Errors()[0].ErrorText() + " 'NoSuchCommand'");
}

}  // namespace
