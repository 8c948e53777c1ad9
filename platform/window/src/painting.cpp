// Invalid regions, painting and scrolling of the client area.
#include "window_state.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace platform {

using namespace windowing;

namespace {

// Rect excludes its right and bottom edges while QRect's corners are inclusive, so {0, 0, 10, 5}
// becomes the corners (0,0) and (9,4), still 10 by 5.
QRect toQRect(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
Rect fromQRect(const QRect& r) {
  if (r.isEmpty()) return Rect{};
  return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

}  // namespace

namespace windowing {

// Runs WM_PAINT with the Qt event parked in the state, which is where beginPaint finds the region
// to paint. Outside this call beginPaint fails.
bool paintFromQt(WindowHandle window, QPaintEvent* event) {
  WindowState* state = stateOf(window);
  // Whatever Qt asks to paint that nobody invalidated is newly exposed and wants its background.
  if (!(event->region() - state->invalid).isEmpty()) {
    state->invalid += event->region();
    state->erase = true;
  }
  state->paintEvent = event;
  const bool toQt = dispatchFromQt(window, WM_PAINT, 0, 0, {});
  // The procedure may have destroyed the window, so the state is looked up again before use.
  if ((state = stateOf(window)) == nullptr) return toQt;
  // A painter still open here means beginPaint was not matched by endPaint. It must be closed
  // before Qt's paint event ends, because a painter on a widget is valid only during that event.
  if (state->painter != nullptr) {
    PaintStruct open{state->painter, {}, false};
    endPaint(window, &open);
  }
  state->paintEvent = nullptr;
  if (toQt) {
    state->invalid -= event->region();
    if (state->invalid.isEmpty()) state->erase = false;
  }
  return toQt;
}

}  // namespace windowing

Rect clientRect(WindowHandle window) {
  const WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return Rect{};
  const QRect client = clientQRect(*state);
  return Rect{0, 0, client.width(), client.height()};
}

// A null area means the whole widget. The erase flag accumulates: a later call with erase false
// does not cancel an earlier request.
bool invalidateRect(WindowHandle window, const Rect* area, bool erase) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return false;
  const QRect rect = area == nullptr ? state->widget->rect() : toQRect(*area).intersected(state->widget->rect());
  if (rect.isEmpty()) return true;
  state->invalid += rect;
  state->erase = state->erase || erase;
  state->widget->update(rect);
  return true;
}

bool validateRect(WindowHandle window, const Rect* area) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return false;
  if (area == nullptr) {
    state->invalid = QRegion();
  } else {
    state->invalid -= toQRect(*area);
  }
  if (state->invalid.isEmpty()) state->erase = false;
  return true;
}

Rect updateRect(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? Rect{} : fromQRect(state->invalid.boundingRect());
}

bool updateWindow(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return false;
  // Repainting from inside a paint event would recurse, so a call made during WM_PAINT succeeds
  // without doing anything.
  if (state->invalid.isEmpty() || !state->widget->isVisible() || state->paintEvent != nullptr) return true;
  state->widget->repaint(state->invalid);
  return true;
}

bool scrollWindow(WindowHandle window, int32_t dx, int32_t dy) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return false;
  const QRect client = clientQRect(*state);
  // Invalid parts inside the client area travel with the pixels, and what leaves the area is
  // dropped. With a client 50 high and dy = -10, an invalid row 30 becomes row 20, and rows 40 to
  // 49 are added below as uncovered.
  const QRegion inside = state->invalid.intersected(client);
  state->invalid = (state->invalid - client) + inside.translated(dx, dy).intersected(client);
  state->widget->scroll(dx, dy, client);
  const QRegion uncovered = QRegion(client) - QRegion(client.translated(dx, dy));
  if (!uncovered.isEmpty()) {
    state->invalid += uncovered;
    state->erase = true;
  }
  return true;
}

bool beginPaint(WindowHandle window, PaintStruct* paint) {
  if (paint == nullptr) return false;
  *paint = PaintStruct{};
  WindowState* state = stateOf(window);
  if (state == nullptr || state->paintEvent == nullptr) return false;
  if (state->painter == nullptr) state->painter = new QPainter(state->widget);
  const QRegion area = state->paintEvent->region();
  QRect bounds = (state->invalid & area).boundingRect();
  // The event's region may already have been validated; its own bounds then serve as the paint
  // rectangle.
  if (bounds.isEmpty()) bounds = area.boundingRect();
  bool erase = state->erase;
  // The erase flag was copied first because validating the region can clear it. Validation also
  // precedes WM_ERASEBKGND, so anything the handler invalidates stays pending.
  state->invalid -= area;
  if (state->invalid.isEmpty()) state->erase = false;
  paint->painter = state->painter;
  paint->paint = fromQRect(bounds);
  // The window may erase the background itself; a nonzero answer means it did.
  if (erase && sendMessage(window, WM_ERASEBKGND, 0, 0) != 0) erase = false;
  paint->erase = erase;
  return true;
}

void endPaint(WindowHandle window, PaintStruct* paint) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->painter == nullptr) return;
  state->painter->end();
  delete state->painter;
  state->painter = nullptr;
  if (paint != nullptr) paint->painter = nullptr;
}

}  // namespace platform
