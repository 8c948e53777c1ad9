// The main window's rules without a window: tools, link-drag texts, the page-name rule, the
// answers to its messages, its minimum size, the workspace's layout, the drop, paste and move
// rules of its drag and drop and Edit commands, and the commands' states and help texts.
#include "forms/frmMainState.h"

#include <gtest/gtest.h>

#include "designer_fixture.h"
#include "shell/modResources.h"

using namespace frmMainState;

namespace {

// The first name is the exit page and the second the error page. The tests below rely on this
// order when they expect one text or the other.
const ModelPages kPages{"Goodbye", "Oops"};

// ToolChoice gives a set of permissions, a pointer and the id of a status text, or nothing for a
// tool that cannot be chosen. Select Page is the one tool with status id 0.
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
    // This is an ASSERT because the lines after it read through the optional, which must not be
    // empty.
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

// The flags stand in button order, counted from 1. Pan is second and Insert Page fourth, so with
// both pressed the earlier one, Pan, wins. The fifth flag makes no difference: Create Link is the
// answer with it pressed and with nothing pressed.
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
  // With no exit or error page named in the model there is nothing to refuse.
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
  // The cases show the order of the checks: no page under the pointer, an existing link, the error
  // page, the page itself, then any other page. The exit page may be a target even though no link
  // may start from it. The text repeats the target's name as it was passed, here welcome in small
  // letters.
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
    // The drop must agree with what the hover text promised. DropMakesLink is not given the
    // source, because a link from a page to itself is allowed.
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
    // Without a drag the pointer stays unset, so the result carries a text only and asks for no
    // change of pointer.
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

// With Select Page, the second argument puts the page's menu before the workspace's, and if
// neither flag is set no menu appears. With the other tools the flags do not matter.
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
  // Half the size is taken off each coordinate: 100 - 16 = 84 and 80 - 16 = 64.
  EXPECT_EQ(InsertPosition({100, 80}, 32, 32), (platform::Point{84, 64}));
  // Halves are cut to whole pixels before subtracting: 33 / 2 gives 16 and so 84, 31 / 2 gives 15
  // and so 65.
  EXPECT_EQ(InsertPosition({100, 80}, 33, 31), (platform::Point{84, 65}));
  // The position may be negative, 5 - 16 = -11. It is not held at the workspace's edge.
  EXPECT_EQ(InsertPosition({5, 5}, 32, 32), (platform::Point{-11, -11}));
}

TEST(frmMainStateTest, OnlyShiftDeleteDeletesPages) {
  // 46 is the Delete key and bit 1 of the second argument is Shift. The value 3 contains that bit
  // and deletes, so a further key held with Shift does not matter; 2 lacks it and does not delete.
  EXPECT_TRUE(DeletesPages(46, 1));
  EXPECT_TRUE(DeletesPages(46, 3));
  EXPECT_FALSE(DeletesPages(46, 0));
  EXPECT_FALSE(DeletesPages(46, 2));
  EXPECT_FALSE(DeletesPages(45, 1));
}

TEST(frmMainStateTest, TheFiveMessagesInOrderAndTheirAnswers) {
  const std::vector<uint32_t> order = {0x24, 0x11F, 0x1C, 0x231, 0x232};
  // Comparing whole vectors checks the order as well as the contents.
  EXPECT_EQ(SubclassedMessages(), order);
  // The last message, 0x0F, is not in the list above. It gets emrConsume, the same answer as 0x24,
  // so that answer alone does not tell whether a message is one of the five.
  const std::pair<uint32_t, MsgResponseEnum> answers[] = {
      {0x24, emrConsume},     {0x11F, emrPostProcess}, {0x1C, emrPostProcess},
      {0x231, emrPreprocess}, {0x232, emrPreprocess},  {0x0F, emrConsume},
  };
  for (const auto& [message, response] : answers) EXPECT_EQ(ResponseTo(message), response) << message;
}

TEST(frmMainStateTest, TheMinimumSizeIs3000By2500Twips) {
  // The arguments are twips per pixel, across and down. 3000 / 15 = 200 and 2500 / 15 = 166.67,
  // cut to 166; at 12 twips the results are 250 and 208.
  EXPECT_EQ(MinimumTrackSize(15, 15), (platform::Point{200, 166}));
  EXPECT_EQ(MinimumTrackSize(12, 12), (platform::Point{250, 208}));
}

TEST(frmMainStateTest, TheWorkspaceFillsWhatTheBarsLeave) {
  // The braces set every field to zero or false, so a field this test does not assign cannot
  // disturb the result.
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
  // The top edge is 0 + 450 + 15 = 465 and the left edge 0 + 600 + 15 = 615. The width is 9000 -
  // 615 = 8385, with no border taken off at the right, whereas the height also gives up a border
  // at the bottom and comes to 5220.
  EXPECT_EQ(out.top, 465);
  EXPECT_EQ(out.left, 615);
  EXPECT_EQ(out.width, 8385);
  EXPECT_EQ(out.height, 6000 - 300 - 465 - 15);
  // Hidden bars give their room to the workspace.
  in.topBarVisible = in.leftBarVisible = in.statusVisible = false;
  out = WorkspaceLayout(in);
  // The bars' sizes are still filled in from above, so these numbers also show that the size of a
  // hidden bar is ignored: the width is 9000 - 15 and the height 6000 - 15 - 15.
  EXPECT_EQ(out.top, 15);
  EXPECT_EQ(out.left, 15);
  EXPECT_EQ(out.width, 8985);
  EXPECT_EQ(out.height, 5970);
  // Too small a window sets no size at all.
  in.innerWidth = 10;
  in.innerHeight = 20;
  out = WorkspaceLayout(in);
  // 10 - 15 and 20 - 15 - 15 would both be negative. The result then holds no width and no height,
  // so a caller must test them before use.
  EXPECT_FALSE(out.width);
  EXPECT_FALSE(out.height);
}

// ---- drag and drop and the Edit commands

TEST(frmMainStateTest, AModelFileIsKnownByItsLastFourCharactersInAnyCase) {
  // The last four characters must be .fgm, so a bare .fgm passes. The text fgm is too short,
  // /apps/fgm ends in /fgm, and Sales.fgmx ends in fgmx. An empty name must be handled without
  // reading before its start.
  const std::pair<const char*, bool> cases[] = {
      {"/apps/Sales.fgm", true}, {"/apps/Sales.FGM", true}, {"Sales.FgM", true}, {".fgm", true},
      {"fgm", false},            {"", false},               {"/apps/Sales.fgmx", false},
      {"/apps/Sales.htm", false}, {"/apps/fgm", false},
  };
  for (const auto& [name, model] : cases) EXPECT_EQ(IsModelFile(name), model) << name;
}

// What goes over the workspace: pages of a designer are moved by their own window and copied by
// any other; a dynamo is refused; files are copied.
TEST(frmMainStateTest, TheWorkspacesDragOverEffectFollowsTheDataAndWhereTheDragStarted) {
  struct Case {
    bool document;
    const char* object;
    std::vector<std::string> files;
    bool workspaceDrag;
    int32_t effect;
  };
  const std::vector<std::string> html{"/x/a.htm"};
  // When the data is a designer document, its object kind decides and the file list beside it is
  // ignored: DYNAMO with an .htm file is still refused. Without a document any file list gives a
  // copy, even if the drag started in the workspace.
  const Case cases[] = {
      {true, "PAGES", html, true, kEffectMove},   {true, "PAGE", {}, true, kEffectMove},
      {true, "PAGES", html, false, kEffectCopy},  {true, "PAGE", {}, false, kEffectCopy},
      {true, "DYNAMO", html, false, kEffectNone}, {true, "", html, false, kEffectNone},
      {false, "", html, false, kEffectCopy},      {false, "", {"/x/App.fgm"}, true, kEffectCopy},
      {false, "", {}, false, kEffectNone},
  };
  for (const Case& c : cases) {
    const DragData data{c.document, c.object, c.files};
    EXPECT_EQ(WorkspaceDragOverEffect(data, c.workspaceDrag), c.effect) << c.object << " " << c.workspaceDrag;
  }
}

TEST(frmMainStateTest, ADropOnTheWorkspaceMovesOpensImportsOrLeavesTheEffect) {
  using Action = WorkspaceDrop::Action;
  // An empty effect differs from kEffectNone: empty means the rule leaves the drag's effect as it
  // found it, which happens here for plain text, while kEffectNone is an answer that sets it.
  struct Case {
    const char* what;
    DragData data;
    bool workspaceDrag;
    Action action;
    std::optional<int32_t> effect;
    std::vector<std::string> imports;
    std::string model;
  };
  // A leading model file is opened only when the data is a plain file list. Anywhere else model
  // files are filtered out: a.htm, App.fgm, b.htm imports a.htm and b.htm, and a page document
  // holding only App.fgm leaves nothing to do. Opening a model reports kEffectNone although
  // something happens.
  const Case cases[] = {
      {"own pages", {true, "PAGES", {"/a/A.htm"}}, true, Action::OwnMove, kEffectMove, {}, ""},
      {"another designer's pages", {true, "PAGES", {"/b/A.htm", "/b/B.htm"}}, false, Action::Import, kEffectCopy,
       {"/b/A.htm", "/b/B.htm"}, ""},
      // A model file among them is no page.
      {"pages with a model file", {true, "PAGES", {"/b/App.fgm", "/b/A.htm"}}, false, Action::Import, kEffectCopy,
       {"/b/A.htm"}, ""},
      {"a document without files", {true, "PAGES", {}}, false, Action::None, kEffectNone, {}, ""},
      {"text only", {false, "", {}}, false, Action::None, std::nullopt, {}, ""},
      {"a model file first", {false, "", {"/c/App.FGM", "/c/a.htm"}}, false, Action::OpenModel, kEffectNone, {},
       "/c/App.FGM"},
      {"a model file later", {false, "", {"/c/a.htm", "/c/App.fgm", "/c/b.htm"}}, false, Action::Import, kEffectCopy,
       {"/c/a.htm", "/c/b.htm"}, ""},
      {"only model files after the first", {true, "PAGES", {"/c/App.fgm"}}, false, Action::None, kEffectNone, {}, ""},
  };
  for (const Case& c : cases) {
    const WorkspaceDrop drop = WorkspaceDropRule(c.data, c.workspaceDrag);
    EXPECT_EQ(drop.action, c.action) << c.what;
    EXPECT_EQ(drop.effect, c.effect) << c.what;
    EXPECT_EQ(drop.imports, c.imports) << c.what;
    EXPECT_EQ(drop.modelFile, c.model) << c.what;
  }
}

TEST(frmMainStateTest, TheRestOfTheWindowTakesOnlyALeadingModelFile) {
  const DragData leading{false, "", {"/a/App.Fgm", "/a/x.htm"}};
  EXPECT_EQ(WindowDragOverEffect(leading), kEffectCopy);
  EXPECT_EQ(WindowDropModelFile(leading), "/a/App.Fgm");
  // Refused are a model file that is not first, a page document without files, and a drag with no
  // data at all. In each case both functions must agree, so no drop is offered that would then do
  // nothing.
  for (const DragData& refused : {DragData{false, "", {"/a/x.htm", "/a/App.fgm"}}, DragData{true, "PAGES", {}},
                                  DragData{}}) {
    EXPECT_EQ(WindowDragOverEffect(refused), kEffectNone);
    EXPECT_FALSE(WindowDropModelFile(refused));
  }
}

TEST(frmMainStateTest, PagesOfADropOrPasteStandInASlantedRowFromTheirPoint) {
  // Each further page stands 40 to the right and 10 below the one before, counted from 0: page 2
  // is at 100 + 2 * 40 = 180 and 100 + 2 * 10 = 120.
  EXPECT_EQ(NthPagePoint({100, 100}, 0), (platform::Point{100, 100}));
  EXPECT_EQ(NthPagePoint({100, 100}, 1), (platform::Point{140, 110}));
  EXPECT_EQ(NthPagePoint({100, 100}, 2), (platform::Point{180, 120}));
  // When the first argument is true the given point is ignored and the row starts at the fixed 20,
  // 20. Otherwise it starts at the given point.
  EXPECT_EQ(PastePoint(true, {300, 200}), (platform::Point{20, 20}));
  EXPECT_EQ(PastePoint(false, {300, 200}), (platform::Point{300, 200}));
}

// A file cut elsewhere goes once it is a page; nothing else of a paste is deleted.
TEST(frmMainStateTest, APastedFileIsDeletedOnlyForAMoveOfWhatBecameAPage) {
  // These are files that already belong to the model's pages. One of them is used as a paste
  // source below.
  const std::vector<std::string> pageFiles{"/app/Start.htm", "/app/Start1.htm"};
  struct Case {
    int32_t preferred;
    bool copied;
    const char* source;
    bool deletes;
  };
  // Bit 2 of the preferred effect marks a move: 6 and 2 contain it, 5 and 0 do not. Even for a
  // move the source stays if the copy did not succeed, or if the source is itself a page's file,
  // because deleting it would take the page's content away.
  const Case cases[] = {
      {6, true, "/cut/a.htm", true},        {2, true, "/cut/a.htm", true},
      {5, true, "/cut/a.htm", false},       {0, true, "/cut/a.htm", false},
      {6, false, "/cut/a.htm", false},      {6, true, "/app/Start.htm", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeletesPastedSource(c.preferred, c.copied, c.source, pageFiles), c.deletes)
        << c.preferred << " " << c.copied << " " << c.source;
}

TEST(frmMainStateTest, ButtonStatesFollowOpenSelectionActiveAndPaste) {
  struct Case {
    bool open;
    int32_t selected;
    bool canPaste, active;
    // Edit menu: cut/copy/delete, paste, find; tool bar: cut/copy/delete, paste.
    bool menuEdit, menuPaste, menuFind, toolEdit, toolPaste;
  };
  // The second case has a selection and something to paste but no open model, and everything stays
  // off. With a model open, a selection enables cut, copy and delete, paste follows canPaste, and
  // Find needs neither.
  const Case cases[] = {
      {false, 0, false, true, false, false, false, false, false},
      {false, 2, true, true, false, false, false, false, false},
      {true, 0, false, true, false, false, true, false, false},
      {true, 1, false, true, true, false, true, true, false},
      {true, 3, true, true, true, true, true, true, true},
      {true, 0, true, true, false, true, true, false, true},
      // An inactive window keeps the menu's states but not the tool bar's.
      {true, 3, true, false, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    const ButtonStates s = RefreshStates(c.open, c.selected, c.canPaste, c.active, false, false);
    // The failing case is named by four digits for open, selected, canPaste and active: 1310 is
    // the inactive window with three pages selected.
    const std::string at = std::to_string(c.open) + std::to_string(c.selected) + std::to_string(c.canPaste) +
                           std::to_string(c.active);
    EXPECT_EQ(s.editCut, c.menuEdit) << at;
    EXPECT_EQ(s.editCopy, c.menuEdit) << at;
    EXPECT_EQ(s.editDelete, c.menuEdit) << at;
    EXPECT_EQ(s.editPaste, c.menuPaste) << at;
    EXPECT_EQ(s.editFind, c.menuFind) << at;
    EXPECT_EQ(s.toolCut, c.toolEdit) << at;
    EXPECT_EQ(s.toolCopy, c.toolEdit) << at;
    EXPECT_EQ(s.toolDelete, c.toolEdit) << at;
    EXPECT_EQ(s.toolPaste, c.toolPaste) << at;
  }
}

TEST(frmMainStateTest, SaveFollowsTheModifiedModelAndTheCaptionIsAskedForOnTheFirstChangeOnly) {
  struct Case {
    bool open, modified, lastModified;
    bool save, caption;
  };
  // Save follows the open model's modified flag on its own. A new caption is wanted only on the
  // step from unmodified to modified, so the second case saves without asking for one, and going
  // back to unmodified does not ask either. With no model open, modified counts for nothing.
  const Case cases[] = {
      {true, true, false, true, true},
      {true, true, true, true, false},
      {true, false, true, false, false},
      {false, true, false, false, false},
  };
  for (const Case& c : cases) {
    const ButtonStates s = RefreshStates(c.open, 0, false, true, c.modified, c.lastModified);
    EXPECT_EQ(s.toolSave, c.save) << c.open << c.modified << c.lastModified;
    EXPECT_EQ(s.updateCaption, c.caption) << c.open << c.modified << c.lastModified;
  }
}

TEST(frmMainStateTest, PagesPasteFromPageDocumentsOrFileListsOnly) {
  EXPECT_EQ(DocumentKind("PAGE"), ClipboardDocument::Page);
  EXPECT_EQ(DocumentKind("PAGES"), ClipboardDocument::Pages);
  EXPECT_EQ(DocumentKind("DYNAMO"), ClipboardDocument::Other);
  // The kind of a document is compared with regard to letter case, unlike page names and the
  // ending of a model file.
  EXPECT_EQ(DocumentKind("page"), ClipboardDocument::Other);
  EXPECT_TRUE(CanPaste(true, ClipboardDocument::Page, false));
  EXPECT_TRUE(CanPaste(true, ClipboardDocument::Pages, false));
  // The designer's data decides alone: a dynamo document beside a file list pastes nothing.
  EXPECT_FALSE(CanPaste(true, ClipboardDocument::Other, true));
  EXPECT_FALSE(CanPaste(true, ClipboardDocument::None, true));
  // A file list counts only when the clipboard holds no designer data.
  EXPECT_TRUE(CanPaste(false, ClipboardDocument::None, true));
  EXPECT_FALSE(CanPaste(false, ClipboardDocument::None, false));
}

TEST(frmMainStateTest, TheWorkspacePasteEntrySaysWhatItWouldPaste) {
  struct Case {
    bool designerData;
    ClipboardDocument document;
    // An empty value means there is no file list on the clipboard, as opposed to a list with 0
    // files. Both disable the entry.
    std::optional<int32_t> files;
    bool enabled;
    int32_t caption;
  };
  // The caption differs for one and for several: 5606 and 5607 for page documents, 5610 and 5611
  // for files. For a document its kind decides, not the file count beside it. A disabled entry has
  // caption id 0.
  const Case cases[] = {
      {true, ClipboardDocument::Page, std::nullopt, true, 5606},
      {true, ClipboardDocument::Pages, 2, true, 5607},
      {true, ClipboardDocument::Other, 2, false, 0},
      {true, ClipboardDocument::None, std::nullopt, false, 0},
      {false, ClipboardDocument::None, 1, true, 5610},
      {false, ClipboardDocument::None, 3, true, 5611},
      {false, ClipboardDocument::None, 0, false, 0},
      {false, ClipboardDocument::None, std::nullopt, false, 0},
  };
  for (const Case& c : cases) {
    const PasteEntry entry = WorkspacePaste(c.designerData, c.document, c.files);
    // A missing file list is printed as -1 so that it can be told from an empty one.
    EXPECT_EQ(entry.enabled, c.enabled) << c.caption << " " << c.files.value_or(-1);
    EXPECT_EQ(entry.captionId, c.caption) << c.caption << " " << c.files.value_or(-1);
  }
}

TEST(frmMainStateTest, ThePagePopUpNeedsOnePageAndAnOrdinaryOneToBecomeTheEntry) {
  struct Case {
    int32_t selected;
    std::string page;
    bool one, entry;
  };
  // Properties, HTML editing and renaming need exactly one selected page, whichever it is.
  // Becoming the entry page also rules out the exit and error pages, again without regard to
  // letter case, as goodbye shows.
  const Case cases[] = {
      {1, "Welcome", true, true},
      {1, "goodbye", true, false},
      {1, "Oops", true, false},
      {2, "Welcome", false, false},
      {0, "", false, false},
  };
  for (const Case& c : cases) {
    const PagePopUpStates s = PagePopUp(c.selected, c.page, kPages);
    EXPECT_EQ(s.properties, c.one) << c.selected << c.page;
    EXPECT_EQ(s.editHtml, c.one) << c.selected << c.page;
    EXPECT_EQ(s.rename, c.one) << c.selected << c.page;
    EXPECT_EQ(s.setEntryPage, c.entry) << c.selected << c.page;
  }
}

TEST(frmMainStateTest, MenuEntriesExplainThemselvesAndHeadersSayNothing) {
  // Entries that do the same in two menus can share a text, as the two Verify entries do, but not
  // all do: the two Properties entries and the two Paste entries have their own. The numbered
  // recent files, 1 as well as 10, share 5415, while the header with the same name and no number
  // gives 0.
  const std::pair<const char*, int32_t> cases[] = {
      {"mnuFileNew", 5400},           {"mnuFileVerify", 5405},         {"mnuPageViewPopUpVerify", 5405},
      {"mnuPageViewPopUpProperties", 5406}, {"mnuPagePopUpProperties", 5434}, {"mnuFileRecentFilesEntry1", 5415},
      {"mnuFileRecentFilesEntry10", 5415},  {"mnuPagePopUpCut", 5416},        {"mnuEditPaste", 5418},
      {"mnuHelpBooksReference", 5428},      {"mnuPageViewPopUpPaste", 5430},  {"mnuToolsRun", 5409},
      // Submenu headers, hidden entries and unknown names empty the panel.
      {"mnuFile", 0},                       {"mnuFileRecentFiles", 0},        {"mnuViewToolbars", 0},
      {"mnuFileSaveAs", 0},                 {"", 0},
  };
  for (const auto& [name, id] : cases) EXPECT_EQ(MenuHelpId(name), id) << name;
  // This goes on from the id to the resource text itself. The text still contains its %s, so
  // whoever shows it has to put the page's name in.
  EXPECT_EQ(modResources::LoadResString(MenuHelpId("mnuPagePopUpSetEntryPage")), "Sets %s as the entry page");
}

}  // namespace
