#pragma once
// The editors' context menus pop up through one function, so that a test can stand in for the
// user's choice: the default runs the menu at the point until it closes.
#include <functional>

#include <QPoint>

class QMenu;

namespace modPopupMenu {

using Backend = std::function<void(QMenu& menu, const QPoint& globalPos)>;

// Returns when the menu has closed, after its chosen action (if any) was triggered.
void Popup(QMenu& menu, const QPoint& globalPos);
// An empty backend puts the default back.
void SetBackend(Backend backend);

}  // namespace modPopupMenu
