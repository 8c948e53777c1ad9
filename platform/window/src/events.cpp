// The event filter that turns a window's Qt events into its messages.
#include "window_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

using namespace windowing;

namespace {

// Letters and digits map to their ASCII codes, so Key_C gives 67, and F5 is VK_F1 plus 4. A result
// of 0 means the key has no code here, and the filter then sends no key-down or key-up message for
// it.
uint32_t virtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint32_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint32_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<uint32_t>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

// The flags tell what is held at the time of the event. Qt leaves the released button out of a
// release event, so a left button-up arrives without MK_LBUTTON.
uint32_t mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uint32_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

// The table is indexed by button first and event second: releasing the right button reads
// table[1][1], WM_RBUTTONUP. The last entry of each group serves double clicks, the only other
// type the filter passes in.
uint32_t mouseMessageOf(QEvent::Type type, Qt::MouseButton button) {
  const int column = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
  static const uint32_t table[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                       {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  const int row = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
  return table[column][row];
}

class WindowEvents final : public QObject {
 public:
  // Returning true keeps the event from Qt. dispatchFromQt tells whether Qt should still handle
  // the event, so its answer is negated throughout. Events with a fixed false are reported to the
  // window, but Qt handles them whatever the procedure did.
  bool eventFilter(QObject* object, QEvent* event) override {
    auto found = handlesByWidget().find(static_cast<QWidget*>(object));
    if (found == handlesByWidget().end() || !object->isWidgetType()) return false;
    const WindowHandle window = found->second;
    WindowState* state = stateOf(window);
    if (state == nullptr || state->widgetDying) return false;
    switch (event->type()) {
      case QEvent::Paint: return !paintFromQt(window, static_cast<QPaintEvent*>(event));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the widget, not to the screen, and goes into lParam that
        // way.
        const QPoint at = mouse->position().toPoint();
        return !dispatchFromQt(window, mouseMessageOf(event->type(), mouse->button()),
                               mouseKeyFlags(mouse->buttons(), mouse->modifiers()), makeLParam(at.x(), at.y()),
                               mouse->modifiers());
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        return !dispatchFromQt(window, WM_MOUSEMOVE, mouseKeyFlags(mouse->buttons(), mouse->modifiers()),
                               makeLParam(at.x(), at.y()), mouse->modifiers());
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // One key press can make two messages: typing a small "a" sends WM_KEYDOWN with 65 and
        // then WM_CHAR with 97, while an arrow key sends only the first. Qt gets the key only if
        // each message that was sent allows it.
        bool toQt = true;
        const uint32_t code = virtualKeyOf(*key);
        if (code != 0) {
          // Bit 0 is a repeat count of 1, and bit 30 says the key was already down, so an
          // auto-repeat carries 0x40000001.
          const int32_t flags = 1 | (key->isAutoRepeat() ? (1 << 30) : 0);
          toQt = dispatchFromQt(window, WM_KEYDOWN, code, flags, key->modifiers());
        }
        const QString text = key->text();
        // The key-down handler may have destroyed the window, so it is looked up again before the
        // character is sent.
        if (!text.isEmpty() && stateOf(window) != nullptr)
          toQt = dispatchFromQt(window, WM_CHAR, text.at(0).unicode(), 1, key->modifiers()) && toQt;
        return !toQt;
      }
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const uint32_t code = virtualKeyOf(*key);
        if (code == 0) return false;
        // A release has a count of 1 with bits 30 and 31 set: the key was down before and is now
        // going up.
        return !dispatchFromQt(window, WM_KEYUP, code, static_cast<int32_t>(0xC0000001u), key->modifiers());
      }
      case QEvent::FocusIn: return !dispatchFromQt(window, WM_SETFOCUS, 0, 0, QGuiApplication::keyboardModifiers());
      case QEvent::FocusOut: return !dispatchFromQt(window, WM_KILLFOCUS, 0, 0, QGuiApplication::keyboardModifiers());
      case QEvent::Resize: {
        noteSizeMove(window);
        // The window may be gone after noteSizeMove, so the earlier state pointer must not be used
        // again without this lookup.
        if ((state = stateOf(window)) == nullptr) return false;
        // The bars are laid out before the client area is measured, so that WM_SIZE reports the
        // size that goes with the new layout.
        layoutBars(*state);
        const QRect client = clientQRect(*state);
        dispatchFromQt(window, WM_SIZE, 0, makeLParam(client.width(), client.height()), {});
        return false;
      }
      case QEvent::Move: {
        noteSizeMove(window);
        if ((state = stateOf(window)) == nullptr) return false;
        const QPoint at = state->widget->pos();
        dispatchFromQt(window, WM_MOVE, 0, makeLParam(at.x(), at.y()), {});
        return false;
      }
      case QEvent::Show:
        queryMinMaxInfo(window);
        // The window is checked once more because it may not have survived queryMinMaxInfo.
        if (stateOf(window) != nullptr) dispatchFromQt(window, WM_SHOWWINDOW, 1, 0, {});
        return false;
      case QEvent::Hide:
        // Only a top-level window prompts the activation check. The state is read before the
        // dispatch, since the procedure may destroy the window and leave the pointer dangling.
        if (state->widget->isWindow()) scheduleActivationCheck();
        dispatchFromQt(window, WM_SHOWWINDOW, 0, 0, {});
        return false;
      case QEvent::EnabledChange:
        dispatchFromQt(window, WM_ENABLE, state->widget->isEnabled() ? 1 : 0, 0, {});
        return false;
      case QEvent::Close: return !dispatchFromQt(window, WM_CLOSE, 0, 0, {});
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate: scheduleActivationCheck(); return false;
      default: return false;
    }
  }
};

}  // namespace

namespace windowing {

// One filter object serves all windows, because it keeps no data of its own and finds the window
// from the widget. The application owns it; once the application deletes it the QPointer turns
// null, and the next call makes a new one.
QObject* windowEvents() {
  static QPointer<WindowEvents> events;
  if (events == nullptr) {
    events = new WindowEvents();
    if (QCoreApplication::instance() != nullptr) events->setParent(QCoreApplication::instance());
  }
  return events;
}

}  // namespace windowing

}  // namespace platform
