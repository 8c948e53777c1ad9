/*
 * Fills a menu with editing commands for a rich text box and sets which of them are enabled. The
 * box is fetched through box_ at each use, so one menu can serve several boxes. Nothing here
 * follows the box's changes, so Enable has to be called before the menu is shown.
 */
#include "editors/dynamos/clsTextEditMenu.h"

#include <QAction>
#include <QMenu>

#include "forms/controls/RichTextBox.h"

clsTextEditMenu::clsTextEditMenu(QMenu& menu, Box box, const char* undoCaption, const char* deleteCaption)
    : box_(std::move(box)) {
  auto item = [&](const char* caption, const char* keys, uint32_t message) {
    QAction* action = menu.addAction(caption);
    action->setShortcut(QKeySequence(keys));
    // The box's own keys do the work; the menu only shows them.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The connection holds this and lasts as long as the menu, so this object must still exist
    // whenever an item can be triggered.
    QObject::connect(action, &QAction::triggered, &menu, [this, message] {
      bool handled = false;
      box_().handleMessage(message, 0, 0, handled);
    });
    return action;
  };
  mnuUndo = item(undoCaption, "Ctrl+Z", WM_UNDO);
  menu.addSeparator();
  mnuCut = item("Cu&t", "Ctrl+X", WM_CUT);
  mnuCopy = item("&Copy", "Ctrl+C", WM_COPY);
  mnuPaste = item("&Paste", "Ctrl+V", WM_PASTE);
  mnuDelete = item(deleteCaption, "Del", WM_CLEAR);
  menu.addSeparator();
  // Made before the loop, because AddInsertItem adds to this submenu.
  mnuInsertServerMethod = menu.addMenu("Insert &Fieldgate Method");
  for (const auto& [caption, text] : RunTimeCalls()) AddInsertItem(caption, text);
}

void clsTextEditMenu::Enable() {
  RichTextBox& box = box_();
  bool handled = false;
  mnuUndo->setEnabled(box.handleMessage(EM_CANUNDO, 0, 0, handled) == 1);
  // Cut, Copy and Delete share one condition, as each of them needs selected text to work on.
  const bool selected = box.SelLength() > 0;
  mnuCut->setEnabled(selected);
  mnuCopy->setEnabled(selected);
  mnuDelete->setEnabled(selected);
  // Format 1 is CF_TEXT, so the box is asked about plain text and a clipboard with only a picture
  // leaves Paste disabled.
  mnuPaste->setEnabled(box.handleMessage(EM_CANPASTE, 1, 0, handled) != 0);
}

QAction* clsTextEditMenu::AddInsertItem(const std::string& caption, const std::string& text) {
  QAction* action = mnuInsertServerMethod->addAction(QString::fromStdString(caption));
  // The text is captured by value, since the caller's string may be a temporary, as in the
  // constructor's loop.
  QObject::connect(action, &QAction::triggered, mnuInsertServerMethod, [this, text] { box_().setSelText(text); });
  return action;
}

const std::array<std::pair<const char*, const char*>, 7>& clsTextEditMenu::RunTimeCalls() {
  static const std::array<std::pair<const char*, const char*>, 7> calls{{
      {"GetUserVar", "<%GetUserVar(\"\")%>"},
      {"GetServerVar", "<%GetServerVar(\"\")%>"},
      {"GetCookieVar", "<%GetCookieVar(\"\")%>"},
      {"FormatUserVar", "<%FormatUserVar(\"\",\"\",\"\")%>"},
      {"IfUserVar", "<%IfUserVar(\"\",\"\",\"\",\"\")%>"},
      {"GetErrorMsg", "<%GetErrorMsg()%>"},
      {"GetFinalAction", "<%GetFinalAction()%>"},
  }};
  return calls;
}
