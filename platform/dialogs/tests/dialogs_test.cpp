/*
 * Checks the parts of the dialog layer that need no Qt: splitting filter strings, the scripted
 * backend that replays prepared answers, and the process-wide backend slot. The scripted tests
 * queue answers, issue requests, then compare both the results and the records kept of each
 * request. A request made after the queue has run out is expected to come back as cancelled.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

using namespace platform::dialogs;

namespace {

// Text alternates between description and patterns. In "A||B|*.b" the adjacent bars come before A
// has any patterns, so nothing is returned, while "A|*.a||B|*.b" keeps A and drops B. A single
// trailing bar does no harm, and a description alone gives no filter.
TEST(Filter, PairsEndAtTwoAdjacentBarsOrTheEnd) {
  struct Case {
    std::string text;
    std::vector<FileFilter> filters;
  } cases[] = {
      {"||", {}},
      {"", {}},
      {"Pages (*.htm)|*.htm", {{"Pages (*.htm)", "*.htm"}}},
      {"Pages|*.htm;*.html|All Files (*.*)|*.*|||", {{"Pages", "*.htm;*.html"}, {"All Files (*.*)", "*.*"}}},
      {"A|*.a|", {{"A", "*.a"}}},
      {"A||B|*.b", {}},
      {"A|*.a||B|*.b", {{"A", "*.a"}}},
      {"A", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseFilter(c.text), c.filters) << c.text;
}

TEST(Scripted, RecordsEachRequestAndAnswersInTurnThenCancels) {
  ScriptedDialogs dialogs;
  dialogs.dialogWindow = 77;
  // Only one answer is queued, so the open request takes it and the save request that follows is
  // cancelled.
  dialogs.fileAnswers.push_back({true, {"/a/b.htm"}});
  std::vector<WindowHandle> inits;
  FileRequest request;
  request.owner = 12;
  request.flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
  request.title = "Open";
  request.filters = {{"Pages", "*.htm"}};
  request.filterIndex = 1;
  request.onInit = [&](WindowHandle dialog) { inits.push_back(dialog); };
  auto first = dialogs.openFile(request);
  auto second = dialogs.saveFile(request);
  EXPECT_TRUE(first.accepted);
  EXPECT_EQ(first.paths, std::vector<std::string>{"/a/b.htm"});
  EXPECT_FALSE(second.accepted);
  ASSERT_EQ(dialogs.records.size(), 2u);
  EXPECT_EQ(dialogs.records[0].kind, "open");
  EXPECT_EQ(dialogs.records[1].kind, "save");
  EXPECT_EQ(dialogs.records[0].owner, 12);
  EXPECT_EQ(dialogs.records[0].flags, OFN_EXPLORER | OFN_FILEMUSTEXIST);
  EXPECT_EQ(dialogs.records[0].filters, request.filters);
  // The hook runs for the cancelled request as well, each time with the window set in
  // dialogWindow.
  EXPECT_EQ(inits, (std::vector<WindowHandle>{77, 77}));
  // Empty hooks must be accepted here, and no answers were prepared for these two kinds.
  EXPECT_FALSE(dialogs.pageSetup(12, {}));
  EXPECT_FALSE(dialogs.printSetup(12, {}).accepted);
}

TEST(Scripted, ColourAnswersMayChangeTheCustomColours) {
  ScriptedDialogs dialogs;
  // A colour answer is a function, so it can edit the caller's array through the request's pointer
  // just as a user would.
  dialogs.colorAnswers.push_back([](std::array<uint32_t, 16>& custom) {
    custom[3] = 0x00FF00;
    return ColorAnswer{true, 0x123456};
  });
  std::array<uint32_t, 16> custom{};
  ColorRequest request;
  request.customColors = &custom;
  request.color = 5;
  EXPECT_EQ(dialogs.chooseColor(request).color, 0x123456u);
  EXPECT_EQ(custom[3], 0x00FF00u);
  EXPECT_FALSE(dialogs.chooseColor(request).accepted);
  EXPECT_EQ(dialogs.records[0].color, 5u);
}

TEST(Scripted, FolderBrowserShowsTheStatusOfEachSelection) {
  ScriptedDialogs dialogs;
  // The first member lists the selections to simulate, the second is the final answer. The nullopt
  // entry reaches statusText as a selection without a path.
  dialogs.folderAnswers.push_back({{std::string("/tmp"), std::nullopt}, {true, "/tmp"}});
  FolderRequest request;
  request.flags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
  request.statusText = [](const std::optional<std::string>& path) { return path ? *path : "none"; };
  auto answer = dialogs.browseForFolder(request);
  EXPECT_TRUE(answer.accepted);
  EXPECT_EQ(answer.path, "/tmp");
  EXPECT_EQ(dialogs.records[0].statusTexts, (std::vector<std::string>{"/tmp", "none"}));
}

TEST(Backend, NoneIsSetUntilOneIs) {
  // Holds only while no earlier test in this process leaves a backend installed, which is also why
  // the slot is cleared again at the end.
  EXPECT_EQ(backend(), nullptr);
  auto scripted = std::make_shared<ScriptedDialogs>();
  setBackend(scripted);
  EXPECT_EQ(backend(), scripted);
  setBackend(nullptr);
  EXPECT_EQ(backend(), nullptr);
}

}  // namespace
