/*
 * Runs a context menu through a replaceable function held in one static; while that is empty, Qt
 * runs the menu.
 */
#include "editors/modPopupMenu.h"

#include <QMenu>

namespace modPopupMenu {

namespace {
Backend& backend() {
  static Backend current;
  return current;
}
}  // namespace

void Popup(QMenu& menu, const QPoint& globalPos) {
  if (backend()) {
    backend()(menu, globalPos);
    return;
  }
  menu.exec(globalPos);
}

void SetBackend(Backend backend_) { backend() = std::move(backend_); }

}  // namespace modPopupMenu
