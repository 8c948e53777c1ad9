// What the files of the window layer share: the state of each window and the entry points one
// concern offers the others.
#pragma once

#include "platform/window.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QScrollBar>
#include <QTimer>
#include <QTimerEvent>
#include <memory>
#include <unordered_map>
#include <vector>

class QColor;
class QPaintEvent;
class QPainter;
class QWidget;

namespace platform::windowing {

// A message being handled on behalf of a Qt event; the default procedure marks it for Qt.
struct Translation {
  uint32_t message = 0;
  bool fromQt = false;
  bool passToQt = false;
};

struct BarState {
  ScrollInfo info{};
  bool visible = false;
  bool tracking = false;
  uint32_t arrows = ESB_ENABLE_BOTH;
  int32_t flatStyle = FSB_REGULAR_MODE;
  QPointer<QScrollBar> widget;
};

struct WindowState {
  WindowHandle handle = 0;
  QWidget* widget = nullptr;
  // The process that made the window; a child forked later inherits the table but not the window.
  int32_t process = 0;
  bool destroySent = false;
  bool widgetDying = false;
  std::vector<std::pair<std::string, int32_t>> properties;
  WindowProcedure procedure = defaultWindowProcedure;
  QRegion invalid;
  bool erase = false;
  std::vector<Translation*> translating;
  QPaintEvent* paintEvent = nullptr;
  QPainter* painter = nullptr;
  BarState bars[2];
  bool flatBars = false;
  bool sizeMoving = false;
  QPointer<QTimer> sizeMoveQuiet;
};

// The table of windows (window.cpp).
std::unordered_map<WindowHandle, std::unique_ptr<WindowState>>& windows();
std::unordered_map<const QWidget*, WindowHandle>& handlesByWidget();
WindowState* stateOf(WindowHandle window);

// The window holding the mouse capture (input.cpp).
extern WindowHandle g_capture;

// The modifiers of the input event being handled, which keyState reports (messages.cpp).
extern Qt::KeyboardModifiers g_inputModifiers;
extern bool g_haveInputModifiers;

// Runs the window's procedure for a message made from a Qt event; true when Qt is to handle the
// event itself as well (messages.cpp).
bool dispatchFromQt(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam,
                    Qt::KeyboardModifiers modifiers);

// The one filter for every window with a handle (events.cpp).
QObject* windowEvents();

// A paint event handed to the window as WM_PAINT; true when Qt is to paint as well (painting.cpp).
bool paintFromQt(WindowHandle window, QPaintEvent* event);

// The client area, less the visible bars, and the bars laid beside it (scrollbars.cpp).
QRect clientQRect(const WindowState& state);
void layoutBars(WindowState& state);

// Size limits and size-moves of top-level windows (sizing.cpp).
void queryMinMaxInfo(WindowHandle window);
void noteSizeMove(WindowHandle window);

// The application's activation (activation.cpp).
void scheduleActivationCheck();
void watchActivation();

uint32_t colorRef(const QColor& color);  // colors.cpp

// Posted messages and timer ticks of one thread.
class ThreadMessages final : public QObject {
 public:
  static constexpr QEvent::Type kPosted = static_cast<QEvent::Type>(QEvent::User + 0x3A1);
  struct Posted final : QEvent {
    Posted(WindowHandle w, uint32_t m, uint32_t wp, int32_t lp) : QEvent(kPosted), window(w), message(m), wParam(wp), lParam(lp) {}
    WindowHandle window;
    uint32_t message;
    uint32_t wParam;
    int32_t lParam;
  };
  std::unordered_map<int, TimerProcedure> timers;

 protected:
  bool event(QEvent* event) override {
    if (event->type() == kPosted) {
      auto* posted = static_cast<Posted*>(event);
      if (isWindow(posted->window)) sendMessage(posted->window, posted->message, posted->wParam, posted->lParam);
      return true;
    }
    return QObject::event(event);
  }
  void timerEvent(QTimerEvent* event) override {
    auto found = timers.find(event->timerId());
    if (found == timers.end()) return;
    found->second(static_cast<uint32_t>(event->timerId()));
  }
};

ThreadMessages* threadMessages();  // messages.cpp

}  // namespace platform::windowing
