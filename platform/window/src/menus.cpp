// Menu highlights reported to the window that owns the menu.
#include "window_state.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>
#include <algorithm>

namespace platform {

using namespace windowing;

namespace {

const char* const kMenuItemIdProperty = "fgMenuItemId";
// Marks a menu that is already connected and holds the window it reports to.
const char* const kMenuWindowProperty = "fgMenuWindow";

// Sends WM_MENUSELECT with the item's id and its state flags packed in wParam and the menu's
// handle in lParam.
void sendMenuSelect(WindowHandle window, QWidget* menu, QAction* item) {
  // Qt repeats a sub-menu's highlights at the menus above it; the sub-menu reports its own.
  if (!isWindow(window) || item == nullptr || !menu->actions().contains(item)) return;
  uint32_t flags = MF_HILITE;
  if (!item->isEnabled()) flags |= MF_GRAYED | MF_DISABLED;
  if (item->isChecked()) flags |= MF_CHECKED;
  if (item->isSeparator()) flags |= MF_SEPARATOR;
  uint32_t id = menuItemId(item);
  if (item->menu() != nullptr) {
    flags |= MF_POPUP;
    // An item that opens a sub-menu is named by its position instead of its id: the third action
    // of the menu is sent as 2.
    id = static_cast<uint32_t>(std::max<qsizetype>(menu->actions().indexOf(item), 0));
  }
  sendMessage(window, WM_MENUSELECT, makeWParam(id, flags), windowHandle(menu));
}

// Flags of 0xFFFF together with a menu of 0 are the Windows sign that the menu has closed.
void sendMenuClosed(WindowHandle window) {
  if (isWindow(window)) sendMessage(window, WM_MENUSELECT, makeWParam(0, 0xFFFF), 0);
}

// A menu reports to the window; its sub-menus, also those added later, when they open.
void attachPopup(WindowHandle window, QMenu* menu, bool closesTheMenu) {
  // attachChildren runs each time a menu opens, so without this mark the signals would be
  // connected again and highlights reported several times. It also means that a menu stays with
  // the first window it was attached to.
  if (menu->property(kMenuWindowProperty).isValid()) return;
  menu->setProperty(kMenuWindowProperty, window);
  QObject::connect(menu, &QMenu::hovered, menu, [window, menu](QAction* item) { sendMenuSelect(window, menu, item); });
  auto attachChildren = [window, menu] {
    for (QAction* item : menu->actions()) {
      if (item->menu() != nullptr) attachPopup(window, item->menu(), false);
    }
  };
  attachChildren();
  // Running it again on opening picks up sub-menus that were added after the first pass.
  QObject::connect(menu, &QMenu::aboutToShow, menu, attachChildren);
  // Only a menu attached with closesTheMenu reports closing. A nested sub-menu may hide while its
  // parent is still open, and must not announce the end of the whole menu.
  if (closesTheMenu) QObject::connect(menu, &QMenu::aboutToHide, menu, [window] { sendMenuClosed(window); });
}

}  // namespace

bool attachMenu(WindowHandle window, QWidget* menuOrMenuBar) {
  if (!isWindow(window) || menuOrMenuBar == nullptr) return false;
  if (auto* menu = qobject_cast<QMenu*>(menuOrMenuBar); menu != nullptr) {
    attachPopup(window, menu, true);
    return true;
  }
  auto* bar = qobject_cast<QMenuBar*>(menuOrMenuBar);
  if (bar == nullptr) return false;
  QObject::connect(bar, &QMenuBar::hovered, bar, [window, bar](QAction* item) { sendMenuSelect(window, bar, item); });
  for (QAction* item : bar->actions()) {
    // Each menu dropped from the bar is the top of its own chain, so it reports its closing.
    if (item->menu() != nullptr) attachPopup(window, item->menu(), true);
  }
  return true;
}

void setMenuItemId(QAction* item, uint16_t id) {
  if (item != nullptr) item->setProperty(kMenuItemIdProperty, static_cast<uint>(id));
}

// An item that was never given an id answers 0, the same as a null item.
uint16_t menuItemId(const QAction* item) {
  if (item == nullptr) return 0;
  return static_cast<uint16_t>(item->property(kMenuItemIdProperty).toUInt());
}

}  // namespace platform
