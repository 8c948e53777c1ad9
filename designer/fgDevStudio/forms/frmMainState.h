#pragma once
// The main window's rules without drawing: what each drawing tool sets, the link drag's status
// texts and pointers, the page-name rule of a rename, the answers to the window messages the
// window subclasses, its minimum size, the workspace's layout, what its drags, drops and Edit
// commands do with the data they get, and which commands of the menus and tool bars are enabled,
// captioned and explained for which state.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ISubClass.h"
#include "platform/window.h"

namespace frmMainState {

// Drawing tools by their button on the drawing tool bar.
constexpr int16_t kSelectPage = 1;
constexpr int16_t kPan = 2;
constexpr int16_t kMagnify = 3;
constexpr int16_t kInsertPage = 4;
constexpr int16_t kCreateLink = 5;

// The pointer pictures of the workspace; Default and NoDrop are the run time's own pointers.
enum class Pointer { Default, NoDrop, Pan, Grab, Insert, Link, SelfLink };

struct ToolSettings {
  bool allowNodeDrag;
  bool allowNodeLabelEdit;
  bool hideNodeSelection;
  bool allowSelection;
  Pointer pointer;
  int32_t statusId;  // 0: the status text is emptied
};

// What choosing the tool sets; nothing for Magnify and unknown buttons.
std::optional<ToolSettings> ToolChoice(int16_t tool);

// The first of buttons 1-4 pressed, else Create Link. pressed[i] is button i + 1.
int16_t CurrentTool(const std::vector<bool>& pressed);

// The model's special pages; names compare without regard to letter case.
struct ModelPages {
  std::string exitPage;
  std::string errorPage;
};
bool SamePage(const std::string& a, const std::string& b);

// No link starts from the exit page or the error page.
bool CanStartLink(const std::string& page, const ModelPages& pages);

// What the status bar and the pointer say while the pointer moves with the Create Link tool.
struct Hover {
  std::string status;
  std::optional<Pointer> pointer;  // none: the pointer stays as it is
};
// During a link drag; target is empty over no page.
Hover HoverDuringDrag(const std::string& source, const std::string& target, bool linkExists,
                      const ModelPages& pages);
// With no link drag: what a drag from the page under the pointer would do.
Hover HoverWithoutDrag(const std::string& page, const ModelPages& pages);

// Whether the drop at the end of a link drag adds a link.
bool DropMakesLink(const std::string& target, bool linkExists, const ModelPages& pages);

// A page name the rename accepts: not empty, no blank, a valid file name.
bool AcceptablePageName(const std::string& name, const std::function<bool(const std::string&)>& isValidFileName);

// The menu a right button release shows.
enum class PopUp { None, Workspace, Page };
PopUp RightClickMenu(int16_t tool, bool overPage, bool modelOpen);

// Where a page inserted at a click lands: its icon centred on the point.
platform::Point InsertPosition(platform::Point click, int32_t iconWidth, int32_t iconHeight);

// Shift+Delete in the workspace.
bool DeletesPages(int16_t keyCode, int16_t shift);

// ---- Drag and drop and the Edit commands

// Drop effects.
constexpr int32_t kEffectNone = 0;
constexpr int32_t kEffectCopy = 1;
constexpr int32_t kEffectMove = 2;
constexpr int32_t kEffectScroll = static_cast<int32_t>(0x80000000u);
// What a drag out of the workspace allows: copy, move and scroll.
constexpr int32_t kWorkspaceDragEffects = kEffectScroll | kEffectCopy | kEffectMove;

// A model file by its name: at least four characters ending in ".fgm" in any letter case.
bool IsModelFile(const std::string& name);

// What a drag brings, as the drop rules read it.
struct DragData {
  bool hasDocument = false;    // the designer's own format
  std::string documentObject;  // the document's object name: "PAGE", "PAGES", "DYNAMO", ...
  std::vector<std::string> files;
};

// The effect over the workspace; workspaceDrag: the window's own pages are being dragged.
int32_t WorkspaceDragOverEffect(const DragData& data, bool workspaceDrag);

// What a drop on the workspace does.
struct WorkspaceDrop {
  enum class Action { None, OwnMove, OpenModel, Import } action = Action::None;
  // Unset: the effect stays as the control set it.
  std::optional<int32_t> effect;
  std::string modelFile;             // OpenModel
  std::vector<std::string> imports;  // Import, in list order
};
// Model files are never imported as pages: a first model file is opened, any other is skipped.
WorkspaceDrop WorkspaceDropRule(const DragData& data, bool workspaceDrag);

// The rest of the window (frame, cool bars, status bar, standard tool bar) takes a model file
// that leads the file list, and nothing else.
int32_t WindowDragOverEffect(const DragData& data);
std::optional<std::string> WindowDropModelFile(const DragData& data);

// Where the n-th page (from 0) of a drop or a paste lands: 40 right and 10 down per page.
platform::Point NthPagePoint(platform::Point first, int32_t n);
// Where a paste starts: (20, 20) at the fixed point, else the last point pressed in the workspace.
platform::Point PastePoint(bool atFixedPoint, platform::Point lastMouseDown);

// Whether a file pasted from the clipboard's file list goes after its import: only for a move (the
// move bit of the preferred effect), only when its text became the page's, and never one of the
// open application's page files. Paths compare as given (the caller makes them canonical).
bool DeletesPastedSource(int32_t preferredEffect, bool textCopied, const std::string& source,
                         const std::vector<std::string>& pageFiles);

// The messages the window subclasses, in the order attached and detached, and how it answers.
const std::vector<uint32_t>& SubclassedMessages();
MsgResponseEnum ResponseTo(uint32_t message);

// The window's smallest tracking size in pixels: 3000 x 2500 twips.
platform::Point MinimumTrackSize(int32_t twipsPerPixelX, int32_t twipsPerPixelY);

// The workspace's place in the window, in twips. A size is set only when positive.
struct LayoutInput {
  int32_t innerWidth, innerHeight;
  bool topBarVisible;
  int32_t topBarTop, topBarHeight;
  bool leftBarVisible;
  int32_t leftBarLeft, leftBarWidth;
  bool statusVisible;
  int32_t statusHeight;
  int32_t borderX, borderY;  // twips of one border pixel
};
struct LayoutResult {
  int32_t left, top;
  std::optional<int32_t> width, height;
};
LayoutResult WorkspaceLayout(const LayoutInput& in);

// ---- Commands: menus, tool bars and the status bar's help texts

// What RefreshButtonStates sets. The tool bar's edit buttons need the window to be active too.
struct ButtonStates {
  bool editCut, editCopy, editDelete, editPaste, editFind;
  bool toolCut, toolCopy, toolPaste, toolDelete, toolSave;
  bool updateCaption;  // the model has just become modified
};
ButtonStates RefreshStates(bool open, int32_t selected, bool canPaste, bool active, bool modified,
                           bool lastModified);

// The designer's document on the clipboard, by its object name.
enum class ClipboardDocument { None, Page, Pages, Other };
ClipboardDocument DocumentKind(const std::string& objectName);
// Pages can be pasted from the designer's data with a page document, else from a file list.
bool CanPaste(bool designerData, ClipboardDocument document, bool fileList);

// The workspace pop-up's paste entry. fileCount is the number of files of a readable file list.
struct PasteEntry {
  bool enabled;
  int32_t captionId;  // 0: the caption stays as it is
};
PasteEntry WorkspacePaste(bool designerData, ClipboardDocument document, std::optional<int32_t> fileCount);

// The page pop-up's entries that need exactly one page selected; Set As Entry Page also needs a
// page other than the exit and error pages.
struct PagePopUpStates {
  bool properties, editHtml, rename, setEntryPage;
};
PagePopUpStates PagePopUp(int32_t selected, const std::string& page, const ModelPages& pages);

// The status bar's text for a highlighted menu entry, by the entry's name; "%s" stands for the
// selected page. 0 for entries without a text, which empty the panel.
int32_t MenuHelpId(const std::string& entryName);

}  // namespace frmMainState
