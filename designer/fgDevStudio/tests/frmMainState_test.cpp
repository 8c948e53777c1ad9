// The main window's rules without a window: tools, link-drag texts, the page-name rule, the
// answers to its messages, its minimum size and the workspace's layout.
#include "forms/frmMainState.h"

#include <gtest/gtest.h>

#include "designer_fixture.h"

using namespace frmMainState;

namespace {

const ModelPages kPages{"Goodbye", "Oops"};

TEST(frmMainStateTest, EachToolSetsItsPermissionsPointerAndHint) {
  struct Case {
    int16_t tool;
    bool drag, labelEdit, hide, select;
    Pointer pointer;
    int32_t status;
  };
  const Case cases[] = {
      {kSelectPage, true, true, false, true, Pointer::Default, 0},
      {kPan, false, false, true, false, Pointer::Pan, 5512},
      {kInsertPage, false, false, false, true, Pointer::Insert, 5513},
      {kCreateLink, false, false, false, false, Pointer::Link, 5509},
  };
  for (const Case& c : cases) {
    const auto settings = ToolChoice(c.tool);
    ASSERT_TRUE(settings) << c.tool;
    EXPECT_EQ(settings->allowNodeDrag, c.drag) << c.tool;
    EXPECT_EQ(settings->allowNodeLabelEdit, c.labelEdit) << c.tool;
    EXPECT_EQ(settings->hideNodeSelection, c.hide) << c.tool;
    EXPECT_EQ(settings->allowSelection, c.select) << c.tool;
    EXPECT_EQ(settings->pointer, c.pointer) << c.tool;
    EXPECT_EQ(settings->statusId, c.status) << c.tool;
  }
  // Magnify and buttons the bar does not have change nothing.
  for (int16_t tool : {kMagnify, int16_t{0}, int16_t{6}}) EXPECT_FALSE(ToolChoice(tool)) << tool;
}

TEST(frmMainStateTest, CurrentToolIsTheFirstPressedOfTheFirstFourElseCreateLink) {
  EXPECT_EQ(CurrentTool({true, false, false, false, false}), kSelectPage);
  EXPECT_EQ(CurrentTool({false, false, false, true, false}), kInsertPage);
  EXPECT_EQ(CurrentTool({false, true, false, true, false}), kPan);
  EXPECT_EQ(CurrentTool({false, false, false, false, true}), kCreateLink);
  EXPECT_EQ(CurrentTool({false, false, false, false, false}), kCreateLink);
}

TEST(frmMainStateTest, NoLinkStartsFromTheExitOrErrorPage) {
  EXPECT_TRUE(CanStartLink("Welcome", kPages));
  EXPECT_FALSE(CanStartLink("Goodbye", kPages));
  EXPECT_FALSE(CanStartLink("oops", kPages));  // names compare without letter case
  EXPECT_TRUE(CanStartLink("Welcome", ModelPages{}));
}

TEST(frmMainStateTest, HoverDuringALinkDragSaysWhatTheDropWouldDo) {
  struct Case {
    std::string source, target;
    bool exists;
    std::string status;
    Pointer pointer;
    bool makesLink;
  };
  const Case cases[] = {
      {"Welcome", "", false, "Drop on a page to create a link.", Pointer::NoDrop, false},
      {"Welcome", "Choose", true, "Cannot drop here because a link to Choose exists.", Pointer::NoDrop, false},
      // An existing link is named before the error page is.
      {"Welcome", "Oops", true, "Cannot drop here because a link to Oops exists.", Pointer::NoDrop, false},
      {"Welcome", "Oops", false, "Cannot link to Error Page.", Pointer::NoDrop, false},
      {"Welcome", "welcome", false, "Drop here to create a self-referencing link to welcome", Pointer::SelfLink, true},
      {"Welcome", "Goodbye", false, "Drop here to create a link to Goodbye", Pointer::Link, true},
  };
  for (const Case& c : cases) {
    const Hover hover = HoverDuringDrag(c.source, c.target, c.exists, kPages);
    EXPECT_EQ(hover.status, c.status) << c.target;
    EXPECT_EQ(hover.pointer, c.pointer) << c.target;
    EXPECT_EQ(DropMakesLink(c.target, c.exists, kPages), c.makesLink) << c.target;
  }
}

TEST(frmMainStateTest, HoverWithoutADragSaysWhatADragFromThePageWouldDo) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "Drag pointer from one page to another page to create a link."},
      {"Oops", "Cannot create a link from the Error Page"},
      {"GOODBYE", "Cannot create a link from the Exit Page"},
      {"Welcome", "Drag to create link from the page: Welcome"},
  };
  for (const auto& [page, status] : cases) {
    const Hover hover = HoverWithoutDrag(page, kPages);
    EXPECT_EQ(hover.status, status) << page;
    EXPECT_FALSE(hover.pointer) << page;
  }
}

TEST(frmMainStateTest, APageNameHasNoBlankIsNotEmptyAndIsAValidFileName) {
  const auto noSlash = [](const std::string& name) { return name.find('/') == std::string::npos; };
  const std::pair<std::string, bool> cases[] = {
      {"Report2", true}, {"", false}, {"My Page", false}, {" Lead", false}, {"a/b", false},
  };
  for (const auto& [name, accepted] : cases) EXPECT_EQ(AcceptablePageName(name, noSlash), accepted) << name;
}

TEST(frmMainStateTest, RightClicksShowMenusOnlyWithSelectPage) {
  EXPECT_EQ(RightClickMenu(kSelectPage, true, true), PopUp::Page);
  EXPECT_EQ(RightClickMenu(kSelectPage, false, true), PopUp::Workspace);
  EXPECT_EQ(RightClickMenu(kSelectPage, false, false), PopUp::None);
  for (int16_t tool : {kPan, kInsertPage, kCreateLink}) {
    EXPECT_EQ(RightClickMenu(tool, true, true), PopUp::None) << tool;
    EXPECT_EQ(RightClickMenu(tool, false, true), PopUp::None) << tool;
  }
}

TEST(frmMainStateTest, AnInsertedPageIsCentredOnTheClickInWholePixels) {
  EXPECT_EQ(InsertPosition({100, 80}, 32, 32), (platform::Point{84, 64}));
  EXPECT_EQ(InsertPosition({100, 80}, 33, 31), (platform::Point{84, 65}));
  EXPECT_EQ(InsertPosition({5, 5}, 32, 32), (platform::Point{-11, -11}));
}

TEST(frmMainStateTest, OnlyShiftDeleteDeletesPages) {
  EXPECT_TRUE(DeletesPages(46, 1));
  EXPECT_TRUE(DeletesPages(46, 3));
  EXPECT_FALSE(DeletesPages(46, 0));
  EXPECT_FALSE(DeletesPages(46, 2));
  EXPECT_FALSE(DeletesPages(45, 1));
}

TEST(frmMainStateTest, TheFiveMessagesInOrderAndTheirAnswers) {
  const std::vector<uint32_t> order = {0x24, 0x11F, 0x1C, 0x231, 0x232};
  EXPECT_EQ(SubclassedMessages(), order);
  const std::pair<uint32_t, MsgResponseEnum> answers[] = {
      {0x24, emrConsume},     {0x11F, emrPostProcess}, {0x1C, emrPostProcess},
      {0x231, emrPreprocess}, {0x232, emrPreprocess},  {0x0F, emrConsume},
  };
  for (const auto& [message, response] : answers) EXPECT_EQ(ResponseTo(message), response) << message;
}

TEST(frmMainStateTest, TheMinimumSizeIs3000By2500Twips) {
  EXPECT_EQ(MinimumTrackSize(15, 15), (platform::Point{200, 166}));
  EXPECT_EQ(MinimumTrackSize(12, 12), (platform::Point{250, 208}));
}

TEST(frmMainStateTest, TheWorkspaceFillsWhatTheBarsLeave) {
  LayoutInput in{};
  in.innerWidth = 9000;
  in.innerHeight = 6000;
  in.topBarVisible = true;
  in.topBarTop = 0;
  in.topBarHeight = 450;
  in.leftBarVisible = true;
  in.leftBarLeft = 0;
  in.leftBarWidth = 600;
  in.statusVisible = true;
  in.statusHeight = 300;
  in.borderX = 15;
  in.borderY = 15;
  LayoutResult out = WorkspaceLayout(in);
  EXPECT_EQ(out.top, 465);
  EXPECT_EQ(out.left, 615);
  EXPECT_EQ(out.width, 8385);
  EXPECT_EQ(out.height, 6000 - 300 - 465 - 15);
  // Hidden bars give their room to the workspace.
  in.topBarVisible = in.leftBarVisible = in.statusVisible = false;
  out = WorkspaceLayout(in);
  EXPECT_EQ(out.top, 15);
  EXPECT_EQ(out.left, 15);
  EXPECT_EQ(out.width, 8985);
  EXPECT_EQ(out.height, 5970);
  // Too small a window sets no size at all.
  in.innerWidth = 10;
  in.innerHeight = 20;
  out = WorkspaceLayout(in);
  EXPECT_FALSE(out.width);
  EXPECT_FALSE(out.height);
}

}  // namespace
