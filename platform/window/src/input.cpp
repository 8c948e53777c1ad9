// Mouse capture, keyboard focus, key state and coordinates.
#include "window_state.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QWidget>

namespace platform {

using namespace windowing;

namespace windowing {

// The window that holds the mouse capture, or 0 when none does.
WindowHandle g_capture = 0;

}  // namespace windowing

WindowHandle setCapture(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return 0;
  const WindowHandle previous = g_capture;
  // The new owner is recorded before WM_CAPTURECHANGED goes out, so a handler that asks
  // captureWindow already sees it. The message carries the new owner in lParam.
  g_capture = window;
  if (state->widget->isVisible()) state->widget->grabMouse();
  if (previous != 0 && previous != window) {
    if (QWidget* old = windowWidget(previous); old != nullptr && old->isVisible()) old->releaseMouse();
    state->widget->grabMouse();
    sendMessage(previous, WM_CAPTURECHANGED, 0, window);
  }
  return previous;
}

// Releasing when nothing is captured also counts as success.
bool releaseCapture() {
  const WindowHandle previous = g_capture;
  if (previous == 0) return true;
  // Clearing this first means that a handler of WM_CAPTURECHANGED which calls releaseCapture again
  // returns at once instead of sending the message in a loop.
  g_capture = 0;
  if (QWidget* widget = windowWidget(previous); widget != nullptr && widget->isVisible()) widget->releaseMouse();
  sendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return true;
}

WindowHandle captureWindow() { return g_capture; }

// The return value is the window that had the focus before. An unknown window leaves the focus
// where it is.
WindowHandle setFocus(WindowHandle window) {
  const WindowHandle previous = focusWindow();
  if (QWidget* widget = windowWidget(window); widget != nullptr) widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

// The focused widget may be an inner part with no handle of its own, so the search climbs through
// the parents to the nearest one that is a window here.
WindowHandle focusWindow() {
  for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
    auto found = handlesByWidget().find(widget);
    if (found != handlesByWidget().end()) return found->second;
  }
  return 0;
}

// While a Qt event is being dispatched, the modifiers that came with it are used, so the answer
// fits that moment and not the present one. Only Shift, Control and Alt are known; other keys read
// as up. A held key gives 0x8000, which is negative as an int16_t.
int16_t keyState(uint32_t virtualKey) {
  const Qt::KeyboardModifiers modifiers =
      g_haveInputModifiers ? g_inputModifiers : QGuiApplication::queryKeyboardModifiers();
  Qt::KeyboardModifier wanted = Qt::NoModifier;
  if (virtualKey == VK_SHIFT) wanted = Qt::ShiftModifier;
  if (virtualKey == VK_CONTROL) wanted = Qt::ControlModifier;
  if (virtualKey == VK_MENU) wanted = Qt::AltModifier;
  return wanted != Qt::NoModifier && (modifiers & wanted) ? static_cast<int16_t>(0x8000) : int16_t{0};
}

Point cursorPos() {
  const QPoint at = QCursor::pos();
  return Point{at.x(), at.y()};
}

// For an unknown window the point comes back unchanged, here and in clientToScreen.
Point screenToClient(WindowHandle window, Point point) {
  QWidget* widget = windowWidget(window);
  if (widget == nullptr) return point;
  const QPoint at = widget->mapFromGlobal(QPoint(point.x, point.y));
  return Point{at.x(), at.y()};
}

Point clientToScreen(WindowHandle window, Point point) {
  QWidget* widget = windowWidget(window);
  if (widget == nullptr) return point;
  const QPoint at = widget->mapToGlobal(QPoint(point.x, point.y));
  return Point{at.x(), at.y()};
}

}  // namespace platform
