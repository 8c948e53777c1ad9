#include "platform/window.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace platform {

namespace {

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

std::unordered_map<WindowHandle, std::unique_ptr<WindowState>>& windows() {
  static std::unordered_map<WindowHandle, std::unique_ptr<WindowState>> all;
  return all;
}
std::unordered_map<const QWidget*, WindowHandle>& handlesByWidget() {
  static std::unordered_map<const QWidget*, WindowHandle> all;
  return all;
}
WindowHandle g_nextHandle = 0x10010;  // kFirstAutomaticHandle
WindowHandle g_capture = 0;
Qt::KeyboardModifiers g_inputModifiers;
bool g_haveInputModifiers = false;

WindowState* stateOf(WindowHandle window) {
  auto found = windows().find(window);
  return found == windows().end() ? nullptr : found->second.get();
}

std::vector<WindowProcedure>& procedures() {
  static std::vector<WindowProcedure> all{defaultWindowProcedure};
  return all;
}

QRect toQRect(const Rect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }
Rect fromQRect(const QRect& r) {
  if (r.isEmpty()) return Rect{};
  return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

int barExtent(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget); }

QRect clientQRect(const WindowState& state) {
  const int extent = barExtent(state.widget);
  int width = state.widget->width();
  int height = state.widget->height();
  if (state.bars[SB_VERT].visible) width -= extent;
  if (state.bars[SB_HORZ].visible) height -= extent;
  return QRect(0, 0, std::max(width, 0), std::max(height, 0));
}

void layoutBars(WindowState& state) {
  const int extent = barExtent(state.widget);
  const QRect client = clientQRect(state);
  if (QScrollBar* bar = state.bars[SB_HORZ].widget; bar != nullptr) {
    bar->setGeometry(0, client.height(), client.width(), extent);
  }
  if (QScrollBar* bar = state.bars[SB_VERT].widget; bar != nullptr) {
    bar->setGeometry(client.width(), 0, extent, client.height());
  }
}

int32_t maxScrollPos(const ScrollInfo& info) {
  const int32_t page = static_cast<int32_t>(std::min<uint32_t>(info.page, 0x7FFFFFFF));
  return std::max(info.min, info.max - std::max(page - 1, 0));
}

void syncBarWidget(BarState& bar) {
  if (bar.widget == nullptr) return;
  const QSignalBlocker blocker(bar.widget);
  bar.widget->setRange(bar.info.min, maxScrollPos(bar.info));
  bar.widget->setPageStep(static_cast<int>(std::max<uint32_t>(bar.info.page, 1)));
  bar.widget->setSingleStep(1);
  if (!bar.tracking) bar.widget->setValue(bar.info.pos);
  bar.widget->setEnabled(bar.arrows != ESB_DISABLE_BOTH);
}

const char* const kFlatBarModeProperty = "fgFlatBarMode";

// Draws the bars of the two flat styles; every other control, and a bar of the hover style while
// the mouse is over it, the application's style draws.
class FlatBarStyle final : public QProxyStyle {
 public:
  explicit FlatBarStyle(const QString& key) : QProxyStyle(key) {}

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                          const QWidget* widget) const override {
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    const int mode = widget != nullptr ? widget->property(kFlatBarModeProperty).toInt() : FSB_REGULAR_MODE;
    if (control != CC_ScrollBar || bar == nullptr || mode == FSB_REGULAR_MODE ||
        (mode == kFlatBarHoverMode && (option->state & State_MouseOver))) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    drawFlat(*bar, painter, widget);
  }

 private:
  void drawFlat(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const {
    const QPalette& palette = bar.palette;
    const bool enabled = (bar.state & State_Enabled) != 0;
    auto pressed = [&](SubControl part) { return (bar.activeSubControls & part) && (bar.state & State_Sunken); };
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(bar.rect, palette.color(QPalette::Window));
    const QColor arrowColor = palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const bool horizontal = bar.orientation == Qt::Horizontal;
    for (SubControl part : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
      const QRect button = subControlRect(CC_ScrollBar, &bar, part, widget);
      if (button.isEmpty()) continue;
      painter->fillRect(button, palette.color(pressed(part) ? QPalette::Mid : QPalette::Button));
      // A plain triangle pointing along the bar.
      const int half = std::max(2, std::min(button.width(), button.height()) / 4);
      const QPointF c = QRectF(button).center();
      const double d = part == SC_ScrollBarSubLine ? -1.0 : 1.0;
      QPolygonF arrow;
      if (horizontal) {
        arrow << QPointF(c.x() + d * half, c.y()) << QPointF(c.x() - d * half, c.y() - half)
              << QPointF(c.x() - d * half, c.y() + half);
      } else {
        arrow << QPointF(c.x(), c.y() + d * half) << QPointF(c.x() - half, c.y() - d * half)
              << QPointF(c.x() + half, c.y() - d * half);
      }
      painter->setBrush(arrowColor);
      painter->drawPolygon(arrow);
    }
    const QRect thumb = subControlRect(CC_ScrollBar, &bar, SC_ScrollBarSlider, widget);
    if (enabled && bar.maximum > bar.minimum && !thumb.isEmpty())
      painter->fillRect(thumb, palette.color(pressed(SC_ScrollBarSlider) ? QPalette::Dark : QPalette::Mid));
    painter->restore();
  }
};

QStyle* flatBarStyle() {
  static QPointer<FlatBarStyle> style;
  if (style == nullptr) {
    style = new FlatBarStyle(QApplication::style()->name());
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// The look of one bar: its flat style while the window has flat bars, else the application's.
void applyBarLook(const WindowState& state, BarState& bar, bool redraw) {
  if (bar.widget == nullptr || state.widgetDying) return;
  const int32_t mode = state.flatBars ? bar.flatStyle : FSB_REGULAR_MODE;
  if (bar.widget->property(kFlatBarModeProperty).toInt() != mode) {
    bar.widget->setProperty(kFlatBarModeProperty, mode);
    bar.widget->setStyle(mode == FSB_REGULAR_MODE ? nullptr : flatBarStyle());
    // The hover style follows the mouse.
    if (mode != FSB_REGULAR_MODE) bar.widget->setAttribute(Qt::WA_Hover, true);
  }
  if (redraw) bar.widget->update();
}

uint32_t scrollMessageOf(int32_t bar) { return bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL; }

void onBarAction(WindowHandle window, int32_t barIndex, int action) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return;
  BarState& bar = state->bars[barIndex];
  if (bar.widget == nullptr) return;
  uint32_t request = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: request = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: request = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: request = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: request = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: request = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: {
      const int track = bar.widget->sliderPosition();
      bar.tracking = true;
      bar.info.trackPos = track;
      sendMessage(window, scrollMessageOf(barIndex), makeWParam(SB_THUMBTRACK, static_cast<uint32_t>(track)), 0);
      return;
    }
    default: return;
  }
  sendMessage(window, scrollMessageOf(barIndex), request, 0);
  // The window decides the position; Qt's own step is overridden by it.
  state = stateOf(window);
  if (state != nullptr && state->bars[barIndex].widget != nullptr)
    state->bars[barIndex].widget->setSliderPosition(state->bars[barIndex].info.pos);
}

void onBarReleased(WindowHandle window, int32_t barIndex) {
  WindowState* state = stateOf(window);
  if (state == nullptr || !state->bars[barIndex].tracking) return;
  state->bars[barIndex].tracking = false;
  const int32_t track = state->bars[barIndex].info.trackPos;
  sendMessage(window, scrollMessageOf(barIndex), makeWParam(SB_THUMBPOSITION, static_cast<uint32_t>(track)), 0);
  sendMessage(window, scrollMessageOf(barIndex), SB_ENDSCROLL, 0);
  if ((state = stateOf(window)) != nullptr) syncBarWidget(state->bars[barIndex]);
}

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

uint32_t mouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  uint32_t flags = 0;
  if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
  if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
  return flags;
}

uint32_t mouseMessageOf(QEvent::Type type, Qt::MouseButton button) {
  const int column = button == Qt::RightButton ? 1 : button == Qt::MiddleButton ? 2 : 0;
  static const uint32_t table[3][3] = {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK},
                                       {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK},
                                       {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK}};
  const int row = type == QEvent::MouseButtonPress ? 0 : type == QEvent::MouseButtonRelease ? 1 : 2;
  return table[column][row];
}

// Runs the window's procedure for a message made from a Qt event; true when Qt is to handle the
// event itself as well.
bool dispatchFromQt(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam,
                    Qt::KeyboardModifiers modifiers) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return true;
  Translation translation{message, true, false};
  state->translating.push_back(&translation);
  const bool hadModifiers = g_haveInputModifiers;
  const Qt::KeyboardModifiers savedModifiers = g_inputModifiers;
  g_inputModifiers = modifiers;
  g_haveInputModifiers = true;
  state->procedure(window, message, wParam, lParam);
  g_inputModifiers = savedModifiers;
  g_haveInputModifiers = hadModifiers;
  if ((state = stateOf(window)) != nullptr) state->translating.pop_back();
  return translation.passToQt;
}

void releaseState(WindowHandle window) {
  auto found = windows().find(window);
  if (found == windows().end()) return;
  if (g_capture == window) g_capture = 0;
  handlesByWidget().erase(found->second->widget);
  windows().erase(found);
}

// Records handed to a procedure through lParam, by the token that stands for them.
std::vector<std::pair<int32_t, MinMaxInfo*>>& messageRecords() {
  static std::vector<std::pair<int32_t, MinMaxInfo*>> all;
  return all;
}
int32_t g_nextRecordToken = 0x4D490000;

constexpr int kQtSizeLimit = 16777215;  // QWIDGETSIZE_MAX
constexpr int32_t kTrackSizeLimit = 32767;

// A window the user moves and sizes: top-level, not a pop-up such as a menu or a tool tip.
bool isFramedWindow(const QWidget* widget) {
  if (!widget->isWindow()) return false;
  const Qt::WindowType type = widget->windowType();
  return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// Asks a top-level window for its size limits and applies what it answers.
void queryMinMaxInfo(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying || !isFramedWindow(state->widget)) return;
  QWidget* widget = state->widget;
  MinMaxInfo info;
  const QScreen* screen = widget->screen();
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, kTrackSizeLimit, kTrackSizeLimit);
  info.maxSize = Point{available.width(), available.height()};
  info.maxPosition = Point{available.left(), available.top()};
  info.minTrackSize = Point{widget->minimumWidth(), widget->minimumHeight()};
  info.maxTrackSize = Point{std::min(widget->maximumWidth(), kTrackSizeLimit), std::min(widget->maximumHeight(), kTrackSizeLimit)};
  const MinMaxInfo asked = info;
  g_nextRecordToken = g_nextRecordToken == 0x7FFFFFFF ? 0x4D490000 : g_nextRecordToken + 1;
  const int32_t token = g_nextRecordToken;
  messageRecords().emplace_back(token, &info);
  sendMessage(window, WM_GETMINMAXINFO, 0, token);
  auto& records = messageRecords();
  records.erase(std::remove_if(records.begin(), records.end(), [&](const auto& r) { return r.first == token; }),
                records.end());
  if ((state = stateOf(window)) == nullptr || state->widgetDying) return;
  auto limit = [](int32_t value) { return value >= kTrackSizeLimit ? kQtSizeLimit : std::max(value, 0); };
  if (info.minTrackSize != asked.minTrackSize)
    widget->setMinimumSize(std::max(info.minTrackSize.x, 0), std::max(info.minTrackSize.y, 0));
  if (info.maxTrackSize != asked.maxTrackSize) widget->setMaximumSize(limit(info.maxTrackSize.x), limit(info.maxTrackSize.y));
}

// A move or resize of a shown top-level window starts a size-move, or prolongs the one under way.
void noteSizeMove(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying || !isFramedWindow(state->widget) || !state->widget->isVisible()) return;
  if (state->sizeMoveQuiet == nullptr) {
    auto* quiet = new QTimer(state->widget);
    quiet->setSingleShot(true);
    quiet->setInterval(kSizeMoveQuietMilliseconds);
    QObject::connect(quiet, &QTimer::timeout, quiet, [window] {
      WindowState* ending = stateOf(window);
      if (ending == nullptr || !ending->sizeMoving) return;
      ending->sizeMoving = false;
      sendMessage(window, WM_EXITSIZEMOVE, 0, 0);
    });
    state->sizeMoveQuiet = quiet;
  }
  state->sizeMoveQuiet->start();
  if (state->sizeMoving) return;
  state->sizeMoving = true;
  queryMinMaxInfo(window);
  if ((state = stateOf(window)) != nullptr) sendMessage(window, WM_ENTERSIZEMOVE, 0, 0);
}

bool g_applicationActive = false;
bool g_activationCheckPending = false;

// Active while Qt says so and one of the application's windows is the active window: the
// offscreen platform never reports the application inactive, it only loses its active window.
bool applicationActive() {
  return QGuiApplication::applicationState() == Qt::ApplicationActive && QApplication::activeWindow() != nullptr;
}

// Activation moving between two windows of the application passes through none for a moment;
// looking once the events at hand are handled keeps that from reading as a change.
void scheduleActivationCheck() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || g_activationCheckPending) return;
  g_activationCheckPending = true;
  QTimer::singleShot(0, application, [] {
    g_activationCheckPending = false;
    const bool active = applicationActive();
    if (active == g_applicationActive) return;
    g_applicationActive = active;
    std::vector<WindowHandle> topLevel;
    for (const auto& [handle, state] : windows()) {
      if (!state->widgetDying && state->widget->isWindow()) topLevel.push_back(handle);
    }
    std::sort(topLevel.begin(), topLevel.end());
    // Qt does not say which application takes or gives up the activation: lParam is 0.
    for (WindowHandle window : topLevel) {
      if (isWindow(window)) sendMessage(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    }
  });
}

void watchActivation() {
  static QPointer<QApplication> watched;
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (application == nullptr || watched == application) return;
  watched = application;
  g_activationCheckPending = false;
  g_applicationActive = applicationActive();
  QObject::connect(application, &QGuiApplication::applicationStateChanged, application, scheduleActivationCheck);
  QObject::connect(application, &QGuiApplication::focusWindowChanged, application, scheduleActivationCheck);
}

// One filter for every window with a handle: turns its Qt events into messages.
class WindowEvents final : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto found = handlesByWidget().find(static_cast<QWidget*>(object));
    if (found == handlesByWidget().end() || !object->isWidgetType()) return false;
    const WindowHandle window = found->second;
    WindowState* state = stateOf(window);
    if (state == nullptr || state->widgetDying) return false;
    switch (event->type()) {
      case QEvent::Paint: return !paint(window, static_cast<QPaintEvent*>(event));
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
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
        bool toQt = true;
        const uint32_t code = virtualKeyOf(*key);
        if (code != 0) {
          const int32_t flags = 1 | (key->isAutoRepeat() ? (1 << 30) : 0);
          toQt = dispatchFromQt(window, WM_KEYDOWN, code, flags, key->modifiers());
        }
        const QString text = key->text();
        if (!text.isEmpty() && stateOf(window) != nullptr)
          toQt = dispatchFromQt(window, WM_CHAR, text.at(0).unicode(), 1, key->modifiers()) && toQt;
        return !toQt;
      }
      case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        const uint32_t code = virtualKeyOf(*key);
        if (code == 0) return false;
        return !dispatchFromQt(window, WM_KEYUP, code, static_cast<int32_t>(0xC0000001u), key->modifiers());
      }
      case QEvent::FocusIn: return !dispatchFromQt(window, WM_SETFOCUS, 0, 0, QGuiApplication::keyboardModifiers());
      case QEvent::FocusOut: return !dispatchFromQt(window, WM_KILLFOCUS, 0, 0, QGuiApplication::keyboardModifiers());
      case QEvent::Resize: {
        noteSizeMove(window);
        if ((state = stateOf(window)) == nullptr) return false;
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
        if (stateOf(window) != nullptr) dispatchFromQt(window, WM_SHOWWINDOW, 1, 0, {});
        return false;
      case QEvent::Hide:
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

 private:
  static bool paint(WindowHandle window, QPaintEvent* event) {
    WindowState* state = stateOf(window);
    // Whatever Qt asks to paint that nobody invalidated is newly exposed and wants its background.
    if (!(event->region() - state->invalid).isEmpty()) {
      state->invalid += event->region();
      state->erase = true;
    }
    state->paintEvent = event;
    const bool toQt = dispatchFromQt(window, WM_PAINT, 0, 0, {});
    if ((state = stateOf(window)) == nullptr) return toQt;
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
};

WindowEvents* windowEvents() {
  static QPointer<WindowEvents> events;
  if (events == nullptr) {
    events = new WindowEvents();
    if (QCoreApplication::instance() != nullptr) events->setParent(QCoreApplication::instance());
  }
  return events;
}

void onWidgetDestroyed(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return;
  state->widgetDying = true;
  scheduleActivationCheck();
  if (!state->destroySent) {
    state->destroySent = true;
    sendMessage(window, WM_DESTROY, 0, 0);
  }
  releaseState(window);
}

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

ThreadMessages* threadMessages() {
  thread_local QPointer<ThreadMessages> messages;
  if (messages == nullptr && QCoreApplication::instance() != nullptr) {
    messages = new ThreadMessages();
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      messages->setParent(QCoreApplication::instance());
    } else {
      QObject::connect(QThread::currentThread(), &QThread::finished, messages.data(), &QObject::deleteLater);
    }
  }
  return messages;
}

uint32_t colorRef(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

}  // namespace

namespace {
constexpr WindowHandle kFirstAutomaticHandle = 0x10010;
std::unordered_map<WindowHandle, bool>& assignedHandles() {
  static std::unordered_map<WindowHandle, bool> all;
  return all;
}

WindowHandle adopt(QWidget* widget, WindowHandle window) {
  watchActivation();
  auto state = std::make_unique<WindowState>();
  state->handle = window;
  state->widget = widget;
  state->process = static_cast<int32_t>(getpid());
  handlesByWidget()[widget] = window;
  windows()[window] = std::move(state);
  widget->installEventFilter(windowEvents());
  QObject::connect(widget, &QObject::destroyed, windowEvents(), [window] { onWidgetDestroyed(window); });
  return window;
}
}  // namespace

WindowHandle windowHandle(QWidget* widget) {
  if (widget == nullptr) return 0;
  auto found = handlesByWidget().find(widget);
  if (found != handlesByWidget().end()) return found->second;
  const WindowHandle window = g_nextHandle;
  g_nextHandle += 4;
  return adopt(widget, window);
}

bool assignWindowHandle(QWidget* widget, WindowHandle wanted) {
  if (widget == nullptr || wanted <= 0 || wanted >= kFirstAutomaticHandle) return false;
  if (handlesByWidget().count(widget) != 0 || assignedHandles().count(wanted) != 0) return false;
  assignedHandles()[wanted] = true;
  adopt(widget, wanted);
  return true;
}

QWidget* windowWidget(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr || state->widgetDying ? nullptr : state->widget;
}

bool isWindow(WindowHandle window) { return stateOf(window) != nullptr; }

int32_t windowProcessId(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? 0 : state->process;
}

bool destroyWindow(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->destroySent) return false;
  state->destroySent = true;
  sendMessage(window, WM_DESTROY, 0, 0);
  if ((state = stateOf(window)) == nullptr) return true;
  delete state->widget;
  return true;
}

bool setWindowProperty(WindowHandle window, const std::string& name, int32_t value) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return false;
  for (auto& property : state->properties) {
    if (property.first == name) {
      property.second = value;
      return true;
    }
  }
  state->properties.emplace_back(name, value);
  return true;
}

int32_t windowProperty(WindowHandle window, const std::string& name) {
  const WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  for (const auto& property : state->properties) {
    if (property.first == name) return property.second;
  }
  return 0;
}

bool hasWindowProperty(WindowHandle window, const std::string& name) {
  const WindowState* state = stateOf(window);
  if (state == nullptr) return false;
  return std::any_of(state->properties.begin(), state->properties.end(),
                     [&](const auto& property) { return property.first == name; });
}

int32_t removeWindowProperty(WindowHandle window, const std::string& name) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  for (auto it = state->properties.begin(); it != state->properties.end(); ++it) {
    if (it->first == name) {
      const int32_t value = it->second;
      state->properties.erase(it);
      return value;
    }
  }
  return 0;
}

std::vector<std::pair<std::string, int32_t>> windowProperties(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? std::vector<std::pair<std::string, int32_t>>{} : state->properties;
}

int32_t procedureValue(WindowProcedure procedure) {
  if (procedure == nullptr) return 0;
  auto& all = procedures();
  auto found = std::find(all.begin(), all.end(), procedure);
  if (found == all.end()) {
    all.push_back(procedure);
    found = all.end() - 1;
  }
  return static_cast<int32_t>(found - all.begin()) + 1;
}

WindowProcedure procedureFromValue(int32_t value) {
  const auto& all = procedures();
  if (value < 1 || static_cast<size_t>(value) > all.size()) return nullptr;
  return all[static_cast<size_t>(value - 1)];
}

int32_t setWindowProcedure(WindowHandle window, WindowProcedure procedure) {
  WindowState* state = stateOf(window);
  if (state == nullptr || procedure == nullptr) return 0;
  const int32_t previous = procedureValue(state->procedure);
  state->procedure = procedure;
  return previous;
}

int32_t windowProcedureValue(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state == nullptr ? 0 : procedureValue(state->procedure);
}

int32_t callWindowProcedure(int32_t value, WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  WindowProcedure procedure = procedureFromValue(value);
  return procedure == nullptr ? 0 : procedure(window, message, wParam, lParam);
}

int32_t defaultWindowProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  (void)lParam;
  WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  if (!state->translating.empty()) {
    Translation* current = state->translating.back();
    if (current->fromQt && current->message == message) {
      current->passToQt = true;
      return 0;
    }
  }
  switch (message) {
    case WM_SETREDRAW:
      if (!state->widgetDying) state->widget->setUpdatesEnabled(wParam != 0);
      return 0;
    case WM_PAINT:
      state->invalid = QRegion();
      state->erase = false;
      return 0;
    case WM_ERASEBKGND:
      if (state->painter != nullptr && state->paintEvent != nullptr) {
        state->painter->fillRect(state->paintEvent->rect(), state->widget->palette().color(QPalette::Window));
      }
      return 1;
    case WM_CLOSE: destroyWindow(window); return 0;
    default: return 0;
  }
}

int32_t sendMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return 0;
  Translation translation{message, false, false};
  state->translating.push_back(&translation);
  const int32_t result = state->procedure(window, message, wParam, lParam);
  if ((state = stateOf(window)) != nullptr) state->translating.pop_back();
  return result;
}

bool postMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  ThreadMessages* messages = threadMessages();
  if (!isWindow(window) || messages == nullptr) return false;
  QCoreApplication::postEvent(messages, new ThreadMessages::Posted(window, message, wParam, lParam));
  return true;
}

Rect clientRect(WindowHandle window) {
  const WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return Rect{};
  const QRect client = clientQRect(*state);
  return Rect{0, 0, client.width(), client.height()};
}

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
  if (state->invalid.isEmpty() || !state->widget->isVisible() || state->paintEvent != nullptr) return true;
  state->widget->repaint(state->invalid);
  return true;
}

bool scrollWindow(WindowHandle window, int32_t dx, int32_t dy) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return false;
  const QRect client = clientQRect(*state);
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
  if (bounds.isEmpty()) bounds = area.boundingRect();
  bool erase = state->erase;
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

int32_t setScrollInfo(WindowHandle window, int32_t bar, const ScrollInfo& info, bool redraw) {
  (void)redraw;
  WindowState* state = stateOf(window);
  if (state == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollInfo& kept = state->bars[bar].info;
  if (info.mask & SIF_RANGE) {
    kept.min = info.min;
    kept.max = info.max;
  }
  if (info.mask & SIF_PAGE) kept.page = info.page;
  if (info.mask & SIF_POS) kept.pos = info.pos;
  const int64_t span = static_cast<int64_t>(kept.max) - kept.min + 1;
  if (span <= 0) {
    kept.page = 0;
  } else if (kept.page > span) {
    kept.page = static_cast<uint32_t>(span);
  }
  kept.pos = std::clamp(kept.pos, kept.min, maxScrollPos(kept));
  syncBarWidget(state->bars[bar]);
  return kept.pos;
}

bool getScrollInfo(WindowHandle window, int32_t bar, ScrollInfo* info) {
  const WindowState* state = stateOf(window);
  if (state == nullptr || info == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return false;
  const uint32_t mask = info->mask;
  const ScrollInfo& kept = state->bars[bar].info;
  if (mask & SIF_RANGE) {
    info->min = kept.min;
    info->max = kept.max;
  }
  if (mask & SIF_PAGE) info->page = kept.page;
  if (mask & SIF_POS) info->pos = kept.pos;
  if (mask & SIF_TRACKPOS) info->trackPos = state->bars[bar].tracking ? kept.trackPos : kept.pos;
  return true;
}

bool showScrollBar(WindowHandle window, int32_t bar, bool show) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return false;
  bool changed = false;
  for (int32_t index : {SB_HORZ, SB_VERT}) {
    if (bar != index && bar != SB_BOTH) continue;
    BarState& kept = state->bars[index];
    if (kept.visible == show) continue;
    changed = true;
    kept.visible = show;
    if (show && kept.widget == nullptr) {
      auto* widget = new QScrollBar(index == SB_HORZ ? Qt::Horizontal : Qt::Vertical, state->widget);
      widget->setFocusPolicy(Qt::NoFocus);
      kept.widget = widget;
      QObject::connect(widget, &QAbstractSlider::actionTriggered, widget,
                       [window, index](int action) { onBarAction(window, index, action); });
      QObject::connect(widget, &QAbstractSlider::sliderReleased, widget,
                       [window, index] { onBarReleased(window, index); });
      syncBarWidget(kept);
      applyBarLook(*state, kept, false);
    }
    if (kept.widget != nullptr) kept.widget->setVisible(show);
  }
  if (!changed) return true;
  layoutBars(*state);
  const QRect client = clientQRect(*state);
  sendMessage(window, WM_SIZE, 0, makeLParam(client.width(), client.height()));
  return true;
}

bool enableScrollBar(WindowHandle window, int32_t bar, uint32_t arrows) {
  WindowState* state = stateOf(window);
  if (state == nullptr) return false;
  for (int32_t index : {SB_HORZ, SB_VERT}) {
    if (bar != index && bar != SB_BOTH) continue;
    state->bars[index].arrows = arrows;
    syncBarWidget(state->bars[index]);
  }
  return true;
}

bool scrollBarVisible(WindowHandle window, int32_t bar) {
  const WindowState* state = stateOf(window);
  return state != nullptr && (bar == SB_HORZ || bar == SB_VERT) && state->bars[bar].visible;
}

QWidget* scrollBarWidget(WindowHandle window, int32_t bar) {
  const WindowState* state = stateOf(window);
  if (state == nullptr || (bar != SB_HORZ && bar != SB_VERT) || !state->bars[bar].visible) return nullptr;
  return state->bars[bar].widget;
}

namespace {
bool g_flatBarsAvailable = true;
}  // namespace

bool flatScrollBarsAvailable() { return g_flatBarsAvailable; }

void setFlatScrollBarsAvailable(bool available) { g_flatBarsAvailable = available; }

bool initializeFlatScrollBars(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (!g_flatBarsAvailable || state == nullptr || state->widgetDying) return false;
  if (state->flatBars) return true;
  state->flatBars = true;
  for (BarState& bar : state->bars) {
    bar.flatStyle = FSB_REGULAR_MODE;
    applyBarLook(*state, bar, true);
  }
  return true;
}

bool uninitializeFlatScrollBars(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (!g_flatBarsAvailable || state == nullptr || !state->flatBars) return false;
  state->flatBars = false;
  for (BarState& bar : state->bars) {
    bar.flatStyle = FSB_REGULAR_MODE;
    applyBarLook(*state, bar, true);
  }
  return true;
}

bool flatScrollBarsInitialized(WindowHandle window) {
  const WindowState* state = stateOf(window);
  return state != nullptr && state->flatBars;
}

bool flatShowScrollBar(WindowHandle window, int32_t bar, bool show) {
  return g_flatBarsAvailable && showScrollBar(window, bar, show);
}

bool flatEnableScrollBar(WindowHandle window, int32_t bar, uint32_t arrows) {
  return g_flatBarsAvailable && enableScrollBar(window, bar, arrows);
}

int32_t flatSetScrollInfo(WindowHandle window, int32_t bar, const ScrollInfo& info, bool redraw) {
  return g_flatBarsAvailable ? setScrollInfo(window, bar, info, redraw) : 0;
}

bool flatGetScrollInfo(WindowHandle window, int32_t bar, ScrollInfo* info) {
  return g_flatBarsAvailable && getScrollInfo(window, bar, info);
}

bool flatSetScrollProperty(WindowHandle window, uint32_t property, int32_t value, bool redraw) {
  WindowState* state = stateOf(window);
  if (!g_flatBarsAvailable || state == nullptr || !state->flatBars) return false;
  if (property == 0 || (property & ~(WSB_PROP_HSTYLE | WSB_PROP_VSTYLE)) != 0) return false;
  if (value < FSB_REGULAR_MODE || value > FSB_FLAT_MODE) return false;
  for (const auto& [index, bit] : {std::pair{SB_HORZ, WSB_PROP_HSTYLE}, std::pair{SB_VERT, WSB_PROP_VSTYLE}}) {
    if ((property & bit) == 0) continue;
    state->bars[index].flatStyle = value;
    applyBarLook(*state, state->bars[index], redraw);
  }
  return true;
}

bool flatGetScrollProperty(WindowHandle window, uint32_t property, int32_t* value) {
  const WindowState* state = stateOf(window);
  if (!g_flatBarsAvailable || state == nullptr || !state->flatBars || value == nullptr) return false;
  if (property != WSB_PROP_HSTYLE && property != WSB_PROP_VSTYLE) return false;
  *value = state->bars[property == WSB_PROP_HSTYLE ? SB_HORZ : SB_VERT].flatStyle;
  return true;
}

WindowHandle setCapture(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (state == nullptr || state->widgetDying) return 0;
  const WindowHandle previous = g_capture;
  g_capture = window;
  if (state->widget->isVisible()) state->widget->grabMouse();
  if (previous != 0 && previous != window) {
    if (QWidget* old = windowWidget(previous); old != nullptr && old->isVisible()) old->releaseMouse();
    state->widget->grabMouse();
    sendMessage(previous, WM_CAPTURECHANGED, 0, window);
  }
  return previous;
}

bool releaseCapture() {
  const WindowHandle previous = g_capture;
  if (previous == 0) return true;
  g_capture = 0;
  if (QWidget* widget = windowWidget(previous); widget != nullptr && widget->isVisible()) widget->releaseMouse();
  sendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return true;
}

WindowHandle captureWindow() { return g_capture; }

WindowHandle setFocus(WindowHandle window) {
  const WindowHandle previous = focusWindow();
  if (QWidget* widget = windowWidget(window); widget != nullptr) widget->setFocus(Qt::OtherFocusReason);
  return previous;
}

WindowHandle focusWindow() {
  for (QWidget* widget = QApplication::focusWidget(); widget != nullptr; widget = widget->parentWidget()) {
    auto found = handlesByWidget().find(widget);
    if (found != handlesByWidget().end()) return found->second;
  }
  return 0;
}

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

bool isSysColorIndex(int32_t index) { return index >= 0 && index <= 30 && index != 25; }

uint32_t sysColor(int32_t index) {
  if (!isSysColorIndex(index)) return 0;
  if (QCoreApplication::instance() == nullptr || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    // Without a GUI application the classic light scheme stands in.
    static const uint32_t classic[31] = {0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464,
                                         0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933,
                                         0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
                                         0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9,
                                         0xF2E4D7, 0xFF9933, 0xF0F0F0};
    return classic[index];
  }
  const QPalette palette = QGuiApplication::palette();
  using R = QPalette::ColorRole;
  auto active = [&](R role) { return colorRef(palette.color(QPalette::Active, role)); };
  auto inactive = [&](R role) { return colorRef(palette.color(QPalette::Inactive, role)); };
  switch (index) {
    case 0: return active(R::Mid);              // scroll bar
    case 1: return active(R::Dark);             // desktop
    case 2: return active(R::Highlight);        // active caption
    case 3: return inactive(R::Highlight);      // inactive caption
    case 4: return active(R::Window);           // menu
    case 5: return active(R::Base);             // window
    case 6: return active(R::Shadow);           // window frame
    case 7: return active(R::WindowText);       // menu text
    case 8: return active(R::Text);             // window text
    case 9: return active(R::HighlightedText);  // caption text
    case 10: return active(R::Window);          // active border
    case 11: return inactive(R::Window);        // inactive border
    case 12: return active(R::Dark);            // application workspace
    case 13: return active(R::Highlight);
    case 14: return active(R::HighlightedText);
    case 15: return active(R::Button);
    case 16: return active(R::Dark);
    case 17: return colorRef(palette.color(QPalette::Disabled, R::Text));
    case 18: return active(R::ButtonText);
    case 19: return inactive(R::HighlightedText);
    case 20: return active(R::Light);
    case 21: return active(R::Shadow);
    case 22: return active(R::Midlight);
    case 23: return active(R::ToolTipText);
    case 24: return active(R::ToolTipBase);
    case 26: return active(R::Link);
    case 27: return active(R::Highlight);
    case 28: return inactive(R::Highlight);
    case 29: return active(R::Highlight);
    default: return active(R::Window);  // 30, menu bar
  }
}

int32_t translateColor(uint32_t color) {
  const uint32_t kind = color >> 24;
  if (kind == 0x00) return static_cast<int32_t>(color);
  if (kind == 0x80) {
    const uint32_t index = color & 0xFFFFFFu;
    if (index > 30 || !isSysColorIndex(static_cast<int32_t>(index))) return -1;
    return static_cast<int32_t>(sysColor(static_cast<int32_t>(index)));
  }
  if (kind == 0x02) return static_cast<int32_t>(color & 0xFFFFFFu);
  return -1;
}

namespace {
int32_t twipsPerPixel(bool horizontal) {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  if (screen == nullptr) return 15;
  const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  if (dpi <= 0) return 15;
  return std::max(1, static_cast<int32_t>(std::lround(1440.0 / dpi)));
}
}  // namespace

int32_t twipsPerPixelX() { return twipsPerPixel(true); }
int32_t twipsPerPixelY() { return twipsPerPixel(false); }

MinMaxInfo* minMaxInfoOf(int32_t lParam) {
  for (const auto& record : messageRecords()) {
    if (record.first == lParam) return record.second;
  }
  return nullptr;
}

namespace {
const char* const kMenuItemIdProperty = "fgMenuItemId";
const char* const kMenuWindowProperty = "fgMenuWindow";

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
    id = static_cast<uint32_t>(std::max<qsizetype>(menu->actions().indexOf(item), 0));
  }
  sendMessage(window, WM_MENUSELECT, makeWParam(id, flags), windowHandle(menu));
}

void sendMenuClosed(WindowHandle window) {
  if (isWindow(window)) sendMessage(window, WM_MENUSELECT, makeWParam(0, 0xFFFF), 0);
}

// A menu reports to the window; its sub-menus, also those added later, when they open.
void attachPopup(WindowHandle window, QMenu* menu, bool closesTheMenu) {
  if (menu->property(kMenuWindowProperty).isValid()) return;
  menu->setProperty(kMenuWindowProperty, window);
  QObject::connect(menu, &QMenu::hovered, menu, [window, menu](QAction* item) { sendMenuSelect(window, menu, item); });
  auto attachChildren = [window, menu] {
    for (QAction* item : menu->actions()) {
      if (item->menu() != nullptr) attachPopup(window, item->menu(), false);
    }
  };
  attachChildren();
  QObject::connect(menu, &QMenu::aboutToShow, menu, attachChildren);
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
    if (item->menu() != nullptr) attachPopup(window, item->menu(), true);
  }
  return true;
}

void setMenuItemId(QAction* item, uint16_t id) {
  if (item != nullptr) item->setProperty(kMenuItemIdProperty, static_cast<uint>(id));
}

uint16_t menuItemId(const QAction* item) {
  if (item == nullptr) return 0;
  return static_cast<uint16_t>(item->property(kMenuItemIdProperty).toUInt());
}

namespace {
WindowHandle g_clipboardViewer = 0;

void watchClipboard() {
  static bool watching = false;
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (watching || application == nullptr) return;
  watching = true;
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, application, [] {
    if (isWindow(g_clipboardViewer)) sendMessage(g_clipboardViewer, WM_DRAWCLIPBOARD, 0, 0);
  });
}
}  // namespace

WindowHandle setClipboardViewer(WindowHandle window) {
  if (!isWindow(window)) return 0;
  watchClipboard();
  const WindowHandle next = g_clipboardViewer;
  g_clipboardViewer = window;
  sendMessage(window, WM_DRAWCLIPBOARD, 0, 0);
  return next;
}

bool changeClipboardChain(WindowHandle leaving, WindowHandle next) {
  if (leaving == 0) return false;
  if (g_clipboardViewer == leaving) {
    g_clipboardViewer = next;
    return true;
  }
  if (isWindow(g_clipboardViewer))
    sendMessage(g_clipboardViewer, WM_CHANGECBCHAIN, static_cast<uint32_t>(leaving), next);
  return true;
}

WindowHandle clipboardViewer() { return g_clipboardViewer; }

uint32_t setTimer(uint32_t milliseconds, TimerProcedure procedure) {
  ThreadMessages* messages = threadMessages();
  if (messages == nullptr || procedure == nullptr) return 0;
  const int id = messages->startTimer(static_cast<int>(std::min<uint32_t>(std::max<uint32_t>(milliseconds, 1), 0x7FFFFFFF)),
                                      Qt::PreciseTimer);
  if (id <= 0) return 0;
  messages->timers[id] = procedure;
  return static_cast<uint32_t>(id);
}

bool killTimer(uint32_t id) {
  ThreadMessages* messages = threadMessages();
  if (messages == nullptr) return false;
  auto found = messages->timers.find(static_cast<int>(id));
  if (found == messages->timers.end()) return false;
  messages->timers.erase(found);
  messages->killTimer(static_cast<int>(id));
  return true;
}

}  // namespace platform
