#pragma once
// The editing part of the dynamo editors' text menus: Undo, Cut, Copy, Paste and Delete sent to
// a rich text box as its edit messages and enabled by the box's own state, and the submenu of
// run-time calls, each inserted over the box's selection.
#include <array>
#include <functional>
#include <string>
#include <utility>

class QAction;
class QMenu;
class RichTextBox;

class clsTextEditMenu {
 public:
  // The box the commands act on when they run.
  using Box = std::function<RichTextBox&()>;

  // Adds to menu: undo, a separator, cut, copy, paste, delete, a separator and the submenu
  // "Insert &Fieldgate Method" with the run-time calls.
  clsTextEditMenu(QMenu& menu, Box box, const char* undoCaption, const char* deleteCaption);

  // Undo while the box can undo, Cut, Copy and Delete while text is selected, Paste while the
  // box can paste plain text.
  void Enable();
  // Appends an item to the submenu that inserts text over the selection.
  QAction* AddInsertItem(const std::string& caption, const std::string& text);

  // The calls that every template and SQL may hold: caption and text.
  static const std::array<std::pair<const char*, const char*>, 7>& RunTimeCalls();

  QAction* mnuUndo = nullptr;
  QAction* mnuCut = nullptr;
  QAction* mnuCopy = nullptr;
  QAction* mnuPaste = nullptr;
  QAction* mnuDelete = nullptr;
  QMenu* mnuInsertServerMethod = nullptr;

 private:
  Box box_;
};
