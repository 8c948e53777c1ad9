/*
 * Turns plain values about the main window (pressed buttons, dragged data, selection counts, page
 * names) into decisions, returned as small structs, enums or optionals that the caller carries
 * out. No window is touched here and no state is kept between calls, so the caller must pass in
 * anything remembered, such as the last modified flag or the last mouse point. Rules used in pairs
 * have to agree: the effect shown over a target with the drop that follows, and the link hover
 * with the link drop. Page names go through SamePage, while document kinds and menu entry names
 * are compared exactly.
 */
#include "forms/frmMainState.h"

#include <algorithm>
#include <cctype>

#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace frmMainState {

namespace {
// Ids passed to FormatResString take a page name as argument, and those passed to LoadResString
// are used as they are. kPanHint and kInsertHint are not loaded here; they leave through
// ToolSettings::statusId.
constexpr int32_t kDropOnAPage = 5504;
constexpr int32_t kLinkExists = 5505;
constexpr int32_t kCannotLinkTo = 5506;
constexpr int32_t kDropToLink = 5507;
constexpr int32_t kDropToSelfLink = 5508;
constexpr int32_t kDragFromPage = 5509;
constexpr int32_t kCannotLinkFrom = 5510;
constexpr int32_t kDragToLinkFrom = 5511;
constexpr int32_t kPanHint = 5512;
constexpr int32_t kInsertHint = 5513;
constexpr int32_t kExitPageName = 2054;
constexpr int32_t kErrorPageName = 2055;
}  // namespace

// The values follow the field order of ToolSettings. Four of the six are adjacent bools, so a
// swapped pair would still compile. Magnify reaches the default, and the caller must cope with
// getting no settings.
std::optional<ToolSettings> ToolChoice(int16_t tool) {
  switch (tool) {
    case kSelectPage: return ToolSettings{true, true, false, true, Pointer::Default, 0};
    case kPan: return ToolSettings{false, false, true, false, Pointer::Pan, kPanHint};
    case kInsertPage: return ToolSettings{false, false, false, true, Pointer::Insert, kInsertHint};
    case kCreateLink: return ToolSettings{false, false, false, false, Pointer::Link, kDragFromPage};
    default: return std::nullopt;
  }
}

// The lowest pressed button wins: {false, true, false, true} stops at i = 1 and gives 2, kPan. The
// size test lets a short or empty list through without reading past its end.
int16_t CurrentTool(const std::vector<bool>& pressed) {
  for (int16_t i = 0; i < 4 && i < static_cast<int16_t>(pressed.size()); ++i) {
    if (pressed[i]) return static_cast<int16_t>(i + 1);
  }
  // Button 5 is never read; Create Link is simply the answer when none of the first four is down.
  return kCreateLink;
}

// The size test must come first, because std::equal reads as many characters from b as a has. The
// lambda takes unsigned char since tolower is undefined for negative values. Two empty names count
// as the same page.
bool SamePage(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool CanStartLink(const std::string& page, const ModelPages& pages) {
  return !SamePage(page, pages.exitPage) && !SamePage(page, pages.errorPage);
}

// The order of the tests decides the text. The empty target goes first, since SamePage would match
// it to an error page with no name. An existing link is reported before the self link, so a second
// link from a page to itself gets NoDrop. The exit page has no test here because it may be a
// target.
Hover HoverDuringDrag(const std::string& source, const std::string& target, bool linkExists,
                      const ModelPages& pages) {
  if (target.empty()) return {modResources::LoadResString(kDropOnAPage), Pointer::NoDrop};
  if (linkExists) return {modUtility::FormatResString(kLinkExists, target), Pointer::NoDrop};
  if (SamePage(target, pages.errorPage)) {
    return {modUtility::FormatResString(kCannotLinkTo, modResources::LoadResString(kErrorPageName)), Pointer::NoDrop};
  }
  if (SamePage(target, source)) return {modUtility::FormatResString(kDropToSelfLink, target), Pointer::SelfLink};
  return {modUtility::FormatResString(kDropToLink, target), Pointer::Link};
}

Hover HoverWithoutDrag(const std::string& page, const ModelPages& pages) {
  if (page.empty()) return {modResources::LoadResString(kDragFromPage), std::nullopt};
  if (SamePage(page, pages.errorPage)) {
    return {modUtility::FormatResString(kCannotLinkFrom, modResources::LoadResString(kErrorPageName)), std::nullopt};
  }
  if (SamePage(page, pages.exitPage)) {
    return {modUtility::FormatResString(kCannotLinkFrom, modResources::LoadResString(kExitPageName)), std::nullopt};
  }
  return {modUtility::FormatResString(kDragToLinkFrom, page), std::nullopt};
}

// True in exactly the cases where HoverDuringDrag shows Link or SelfLink, so change both together.
// The source is not checked here; that is CanStartLink's part.
bool DropMakesLink(const std::string& target, bool linkExists, const ModelPages& pages) {
  return !target.empty() && !linkExists && !SamePage(target, pages.errorPage);
}

// The callback is not asked about empty names or names with a blank. Only the space character is
// refused here, so other white space is left to the callback.
bool AcceptablePageName(const std::string& name, const std::function<bool(const std::string&)>& isValidFileName) {
  if (name.empty() || name.find(' ') != std::string::npos) return false;
  return isValidFileName(name);
}

PopUp RightClickMenu(int16_t tool, bool overPage, bool modelOpen) {
  if (tool != kSelectPage) return PopUp::None;
  if (overPage) return PopUp::Page;
  return modelOpen ? PopUp::Workspace : PopUp::None;
}

// Half sizes round down: a 33 x 32 icon clicked at (100, 80) lands at (84, 64).
platform::Point InsertPosition(platform::Point click, int32_t iconWidth, int32_t iconHeight) {
  return {click.x - iconWidth / 2, click.y - iconHeight / 2};
}

// Only bit 0 of the mask is tested, so other modifier keys held as well do not stop the deletion.
bool DeletesPages(int16_t keyCode, int16_t shift) { return keyCode == platform::VK_DELETE && (shift & 1) != 0; }

bool IsModelFile(const std::string& name) {
  // Without this test size() - 4 would wrap around for a short name and substr would throw.
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".fgm";
}

namespace {

bool isPagesDocument(const DragData& data) { return data.documentObject == "PAGES" || data.documentObject == "PAGE"; }

std::vector<std::string> withoutModelFiles(const std::vector<std::string>& files) {
  std::vector<std::string> kept;
  for (const std::string& file : files)
    if (!IsModelFile(file)) kept.push_back(file);
  return kept;
}

// An empty list, for example after withoutModelFiles dropped every file, gives no action and an
// explicit kEffectNone rather than an unset effect.
WorkspaceDrop importing(std::vector<std::string> files) {
  WorkspaceDrop drop;
  if (files.empty()) {
    drop.effect = kEffectNone;
    return drop;
  }
  drop.action = WorkspaceDrop::Action::Import;
  drop.effect = kEffectCopy;
  drop.imports = std::move(files);
  return drop;
}

bool leadsWithModelFile(const DragData& data) { return !data.files.empty() && IsModelFile(data.files.front()); }

}  // namespace

// A document takes precedence over files: one that holds no pages is refused even when files come
// with it.
int32_t WorkspaceDragOverEffect(const DragData& data, bool workspaceDrag) {
  if (data.hasDocument) {
    if (!isPagesDocument(data)) return kEffectNone;
    return workspaceDrag ? kEffectMove : kEffectCopy;
  }
  return data.files.empty() ? kEffectNone : kEffectCopy;
}

WorkspaceDrop WorkspaceDropRule(const DragData& data, bool workspaceDrag) {
  WorkspaceDrop drop;
  if (data.hasDocument) {
    // The window's own drag is settled before the file list is looked at, so its pages are moved
    // and not imported again as files.
    if (workspaceDrag) {
      drop.action = WorkspaceDrop::Action::OwnMove;
      drop.effect = kEffectMove;
      return drop;
    }
    // Pages of another window come as their files: their links stay behind.
    if (data.files.empty()) {
      drop.effect = kEffectNone;
      return drop;
    }
    return importing(withoutModelFiles(data.files));
  }
  // With neither document nor files the default result goes back: no action, and the effect unset.
  if (data.files.empty()) return drop;
  // Only the first file decides. {b.fgm, a.htm} opens b.fgm and ignores a.htm, while {a.htm,
  // b.fgm, c.htm} imports a.htm and c.htm.
  if (IsModelFile(data.files.front())) {
    drop.action = WorkspaceDrop::Action::OpenModel;
    drop.effect = kEffectNone;
    drop.modelFile = data.files.front();
    return drop;
  }
  return importing(withoutModelFiles(data.files));
}

int32_t WindowDragOverEffect(const DragData& data) { return leadsWithModelFile(data) ? kEffectCopy : kEffectNone; }

std::optional<std::string> WindowDropModelFile(const DragData& data) {
  if (!leadsWithModelFile(data)) return std::nullopt;
  return data.files.front();
}

// From (20, 20) the page with n = 3 lands at (140, 50).
platform::Point NthPagePoint(platform::Point first, int32_t n) { return {first.x + 40 * n, first.y + 10 * n}; }

platform::Point PastePoint(bool atFixedPoint, platform::Point lastMouseDown) {
  return atFixedPoint ? platform::Point{20, 20} : lastMouseDown;
}

bool DeletesPastedSource(int32_t preferredEffect, bool textCopied, const std::string& source,
                         const std::vector<std::string>& pageFiles) {
  // The preferred effect is a set of bits, so it is masked and not compared: 3, copy and move
  // together, still counts as a move.
  if ((preferredEffect & kEffectMove) == 0 || !textCopied) return false;
  return std::find(pageFiles.begin(), pageFiles.end(), source) == pageFiles.end();
}

const std::vector<uint32_t>& SubclassedMessages() {
  static const std::vector<uint32_t> messages = {platform::WM_GETMINMAXINFO, platform::WM_MENUSELECT,
                                                 platform::WM_ACTIVATEAPP, platform::WM_ENTERSIZEMOVE,
                                                 platform::WM_EXITSIZEMOVE};
  return messages;
}

// Of the messages in SubclassedMessages only WM_GETMINMAXINFO reaches the default. A message added
// there is consumed unless it gets a case here.
MsgResponseEnum ResponseTo(uint32_t message) {
  switch (message) {
    case platform::WM_ACTIVATEAPP:
    case platform::WM_MENUSELECT: return emrPostProcess;
    case platform::WM_ENTERSIZEMOVE:
    case platform::WM_EXITSIZEMOVE: return emrPreprocess;
    default: return emrConsume;
  }
}

// The max keeps a zero or negative scale from breaking the division. At 15 twips per pixel the
// result is 200 x 166, the fraction being cut off.
platform::Point MinimumTrackSize(int32_t twipsPerPixelX, int32_t twipsPerPixelY) {
  return {3000 / std::max(1, twipsPerPixelX), 2500 / std::max(1, twipsPerPixelY)};
}

// A hidden bar takes no room, but leftBarLeft counts either way. With inner height 6000, a top bar
// at 0 of height 400, a status bar of 300 and a border of 15, top is 415 and height is 6000 - 300
// - 415 - 15 = 5270.
LayoutResult WorkspaceLayout(const LayoutInput& in) {
  LayoutResult out{};
  out.top = (in.topBarVisible ? in.topBarHeight : 0) + in.borderY;
  out.left = in.leftBarLeft + (in.leftBarVisible ? in.leftBarWidth : 0) + in.borderX;
  const int32_t height =
      in.innerHeight - (in.statusVisible ? in.statusHeight : 0) - (out.top - in.topBarTop) - in.borderY;
  const int32_t width = in.innerWidth - out.left;
  if (width > 0) out.width = width;
  if (height > 0) out.height = height;
  return out;
}

// The Edit menu entries ignore whether the window is active, and so does toolSave. updateCaption
// is true only on the change from unmodified to modified, so the caller must store the new flag
// afterwards or the caption is updated on each refresh.
ButtonStates RefreshStates(bool open, int32_t selected, bool canPaste, bool active, bool modified,
                           bool lastModified) {
  ButtonStates states{};
  const bool withSelection = open && selected > 0;
  states.editCut = states.editCopy = states.editDelete = withSelection;
  states.editPaste = open && canPaste;
  states.editFind = open;
  states.toolCut = states.toolCopy = states.toolDelete = active && withSelection;
  states.toolPaste = active && open && canPaste;
  states.toolSave = open && modified;
  states.updateCaption = open && modified && !lastModified;
  return states;
}

// An empty or unknown name gives Other; None is not returned from here.
ClipboardDocument DocumentKind(const std::string& objectName) {
  if (objectName == "PAGE") return ClipboardDocument::Page;
  if (objectName == "PAGES") return ClipboardDocument::Pages;
  return ClipboardDocument::Other;
}

bool CanPaste(bool designerData, ClipboardDocument document, bool fileList) {
  if (designerData) return document == ClipboardDocument::Page || document == ClipboardDocument::Pages;
  return fileList;
}

// Follows the precedence of CanPaste: designer data that holds no pages disables the entry even if
// a file list is present. An absent count and a count of 0 are treated alike.
PasteEntry WorkspacePaste(bool designerData, ClipboardDocument document, std::optional<int32_t> fileCount) {
  if (designerData) {
    if (document == ClipboardDocument::Page) return {true, 5606};
    if (document == ClipboardDocument::Pages) return {true, 5607};
    return {false, 0};
  }
  if (fileCount && *fileCount > 1) return {true, 5611};
  if (fileCount && *fileCount == 1) return {true, 5610};
  return {false, 0};
}

// The page name matters only when exactly one page is selected, since otherwise all four flags are
// false.
PagePopUpStates PagePopUp(int32_t selected, const std::string& page, const ModelPages& pages) {
  const bool one = selected == 1;
  const bool special = SamePage(page, pages.exitPage) || SamePage(page, pages.errorPage);
  return {one, one, one, one && !special};
}

int32_t MenuHelpId(const std::string& entryName) {
  static const std::pair<const char*, int32_t> kTexts[] = {
      {"mnuFileNew", 5400},
      {"mnuFileOpen", 5401},
      {"mnuFileClose", 5402},
      {"mnuFileSave", 5403},
      {"mnuFileImportHTML", 5404},
      {"mnuFileVerify", 5405},
      {"mnuPageViewPopUpVerify", 5405},
      {"mnuFileProperties", 5406},
      {"mnuPageViewPopUpProperties", 5406},
      {"mnuFileExit", 5408},
      {"mnuEditCut", 5416},
      {"mnuPagePopUpCut", 5416},
      {"mnuEditCopy", 5417},
      {"mnuPagePopUpCopy", 5417},
      {"mnuEditPaste", 5418},
      {"mnuEditDelete", 5419},
      {"mnuPagePopUpDelete", 5419},
      {"mnuEditFind", 5420},
      {"mnuViewToolbarsStandard", 5421},
      {"mnuViewToolbarsDrawing", 5422},
      {"mnuViewStatusBar", 5423},
      {"mnuToolsRun", 5409},
      {"mnuToolsScriptManager", 5410},
      {"mnuToolsDynamoManager", 5411},
      {"mnuToolsHtmlEditor", 5424},
      {"mnuToolsOptions", 5425},
      {"mnuToolsSnapToGrid", 5426},
      {"mnuHelpContents", 5412},
      {"mnuHelpWhatsThis", 5427},
      {"mnuHelpBooksDiscovering", 5428},
      {"mnuHelpBooksReference", 5428},
      {"mnuHelpAbout", 5414},
      {"mnuPagePopUpEditHTML", 5431},
      {"mnuPagePopUpRename", 5432},
      {"mnuPagePopUpSetEntryPage", 5433},
      {"mnuPagePopUpProperties", 5434},
      {"mnuPageViewPopUpInsertPage", 5429},
      {"mnuPageViewPopUpPaste", 5430},
  };
  // Every recent-file entry: mnuFileRecentFilesEntry1 to 10.
  if (entryName.rfind("mnuFileRecentFilesEntry", 0) == 0) return 5415;
  // Names must match in full and in letter case, so renaming a menu entry means changing the table
  // too; otherwise the lookup ends at 0.
  for (const auto& [name, id] : kTexts) {
    if (entryName == name) return id;
  }
  return 0;
}

}  // namespace frmMainState
