// A window's scroll bars, plain and flat.
#include "window_state.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <algorithm>

namespace platform {

using namespace windowing;

namespace {

int barExtent(const QWidget* widget) { return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget); }

// The highest position at which the last page still fits: range 0 to 99 with page 10 gives 99 - 9
// = 90. Pages 0 and 1 both allow the full maximum. The result is never below info.min, which the
// clamp in setScrollInfo relies on.
int32_t maxScrollPos(const ScrollInfo& info) {
  const int32_t page = static_cast<int32_t>(std::min<uint32_t>(info.page, 0x7FFFFFFF));
  return std::max(info.min, info.max - std::max(page - 1, 0));
}

// Copies the kept scroll state into the Qt widget, if one exists. Signals are blocked so that the
// update is not mistaken for a user action.
void syncBarWidget(BarState& bar) {
  if (bar.widget == nullptr) return;
  const QSignalBlocker blocker(bar.widget);
  bar.widget->setRange(bar.info.min, maxScrollPos(bar.info));
  bar.widget->setPageStep(static_cast<int>(std::max<uint32_t>(bar.info.page, 1)));
  bar.widget->setSingleStep(1);
  // During a drag the thumb belongs to the mouse; setting the value would pull it away from the
  // pointer.
  if (!bar.tracking) bar.widget->setValue(bar.info.pos);
  // Disabling a single arrow leaves the whole bar enabled; only both together disable it.
  bar.widget->setEnabled(bar.arrows != ESB_DISABLE_BOTH);
}

// Dynamic property that carries the mode from applyBarLook to the style, which is shared by all
// flat bars and so cannot hold a mode per bar.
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
    // Sunken alone does not say which part is held down, so the part must also be among the active
    // ones.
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
      // The sign turns the tip toward the start or the end of the bar. For a 16 by 16 horizontal
      // button at the origin, half is 4 and the center (8,8), so the line-up arrow has its tip at
      // (4,8) and its base corners at (12,4) and (12,12).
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
    // A disabled bar, or one with nothing to scroll, shows its trough without a thumb.
    if (enabled && bar.maximum > bar.minimum && !thumb.isEmpty())
      painter->fillRect(thumb, palette.color(pressed(SC_ScrollBarSlider) ? QPalette::Dark : QPalette::Mid));
    painter->restore();
  }
};

// One style instance serves every flat bar. QWidget::setStyle does not take ownership, so the
// application object is made its parent, and the QPointer notices its deletion and lets a later
// call build a new one.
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
  // Restyling is skipped when the mode is unchanged. The property is written before setStyle so
  // that the new style already reads the right mode, and a null style returns the bar to the
  // application's look.
  if (bar.widget->property(kFlatBarModeProperty).toInt() != mode) {
    bar.widget->setProperty(kFlatBarModeProperty, mode);
    bar.widget->setStyle(mode == FSB_REGULAR_MODE ? nullptr : flatBarStyle());
    // The hover style follows the mouse.
    if (mode != FSB_REGULAR_MODE) bar.widget->setAttribute(Qt::WA_Hover, true);
  }
  if (redraw) bar.widget->update();
}

uint32_t scrollMessageOf(int32_t bar) { return bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL; }

// Translates a Qt slider action into the matching scroll message. It takes a handle and an index
// instead of pointers, because the message handler may destroy the window.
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
      // The drag position goes into trackPos and leaves pos alone until the window sets it. With
      // the thumb at 40 the message carries SB_THUMBTRACK together with 40.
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
  // Qt emits actionTriggered before it adopts the slider position as its value, so resetting the
  // position here replaces Qt's step with the position the window chose, even if it chose not to
  // move.
  if (state != nullptr && state->bars[barIndex].widget != nullptr)
    state->bars[barIndex].widget->setSliderPosition(state->bars[barIndex].info.pos);
}

void onBarReleased(WindowHandle window, int32_t barIndex) {
  WindowState* state = stateOf(window);
  if (state == nullptr || !state->bars[barIndex].tracking) return;
  // Tracking ends before the messages go out, so a setScrollInfo call in the handler can move the
  // thumb again. The position is taken from trackPos first, as the handler may change the state.
  state->bars[barIndex].tracking = false;
  const int32_t track = state->bars[barIndex].info.trackPos;
  sendMessage(window, scrollMessageOf(barIndex), makeWParam(SB_THUMBPOSITION, static_cast<uint32_t>(track)), 0);
  sendMessage(window, scrollMessageOf(barIndex), SB_ENDSCROLL, 0);
  // If the window ignored the drag, this puts the thumb back at the kept position.
  if ((state = stateOf(window)) != nullptr) syncBarWidget(state->bars[barIndex]);
}

// Switch for the flat functions below: while false they fail or return 0. Bars that are already
// flat keep their look, and flatScrollBarsInitialized still reports them.
bool g_flatBarsAvailable = true;

}  // namespace

namespace windowing {

// The widget's area minus its visible bars. A 200 by 100 widget with a vertical bar 16 wide has a
// client area of 184 by 100. A widget smaller than its bars gives 0, not a negative size.
QRect clientQRect(const WindowState& state) {
  const int extent = barExtent(state.widget);
  int width = state.widget->width();
  int height = state.widget->height();
  if (state.bars[SB_VERT].visible) width -= extent;
  if (state.bars[SB_HORZ].visible) height -= extent;
  return QRect(0, 0, std::max(width, 0), std::max(height, 0));
}

// Each bar spans the client area's side, so with both visible the corner square where they would
// meet stays uncovered. It must run again whenever the widget's size or a bar's visibility
// changes.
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

}  // namespace windowing

// Updates only the fields named in the mask, then makes the result consistent and returns the
// position actually kept. An unknown window or bar gives 0, which can also be a valid position.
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
  // Computed in 64 bits because the full 32-bit range would overflow. With range 0 to 99 and page
  // 200 the span is 100, the page is cut to 100, and 0 remains the sole position.
  const int64_t span = static_cast<int64_t>(kept.max) - kept.min + 1;
  if (span <= 0) {
    kept.page = 0;
  } else if (kept.page > span) {
    kept.page = static_cast<uint32_t>(span);
  }
  // The position comes last because its upper limit depends on the range and page just settled.
  kept.pos = std::clamp(kept.pos, kept.min, maxScrollPos(kept));
  syncBarWidget(state->bars[bar]);
  return kept.pos;
}

bool getScrollInfo(WindowHandle window, int32_t bar, ScrollInfo* info) {
  const WindowState* state = stateOf(window);
  if (state == nullptr || info == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return false;
  // The caller chooses the fields through the mask it passes in; the others are left untouched.
  const uint32_t mask = info->mask;
  const ScrollInfo& kept = state->bars[bar].info;
  if (mask & SIF_RANGE) {
    info->min = kept.min;
    info->max = kept.max;
  }
  if (mask & SIF_PAGE) info->page = kept.page;
  if (mask & SIF_POS) info->pos = kept.pos;
  // Outside a drag the track position is simply the current one, so a stale value from an earlier
  // drag does not show.
  if (mask & SIF_TRACKPOS) info->trackPos = state->bars[bar].tracking ? kept.trackPos : kept.pos;
  return true;
}

// Creates a bar's widget when it is first shown, and afterwards only hides and shows it. Scroll
// settings made before that are kept in the state and applied at creation.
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
      // Stored before syncBarWidget and applyBarLook, since both return at once when the widget is
      // null.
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
  // Without a change no WM_SIZE goes out, so a WM_SIZE handler that repeats the same request does
  // not set off another round.
  if (!changed) return true;
  // The bars are placed before the message, so the handler sees the final layout. One WM_SIZE
  // covers both bars when SB_BOTH changes them.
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
    // Kept even when the bar has no widget yet; syncBarWidget applies it when the bar is first
    // shown.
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
  // A hidden bar's widget may still exist, but callers get null for it.
  if (state == nullptr || (bar != SB_HORZ && bar != SB_VERT) || !state->bars[bar].visible) return nullptr;
  return state->bars[bar].widget;
}

bool flatScrollBarsAvailable() { return g_flatBarsAvailable; }

void setFlatScrollBarsAvailable(bool available) { g_flatBarsAvailable = available; }

bool initializeFlatScrollBars(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (!g_flatBarsAvailable || state == nullptr || state->widgetDying) return false;
  // A repeated call succeeds without resetting the styles chosen since the first one.
  if (state->flatBars) return true;
  state->flatBars = true;
  for (BarState& bar : state->bars) {
    // Bars start in the regular mode, so initializing alone changes nothing visible until
    // flatSetScrollProperty picks a style.
    bar.flatStyle = FSB_REGULAR_MODE;
    applyBarLook(*state, bar, true);
  }
  return true;
}

bool uninitializeFlatScrollBars(WindowHandle window) {
  WindowState* state = stateOf(window);
  if (!g_flatBarsAvailable || state == nullptr || !state->flatBars) return false;
  // Cleared before the loop because applyBarLook uses this flag to decide between the flat and the
  // regular look.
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

// The property is a bit set, so one call may style both bars. Unknown bits, an empty set or a
// value out of range are refused before either bar is touched.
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
  // Reading takes exactly one of the two bits, unlike setting, because there is a single result to
  // fill.
  if (property != WSB_PROP_HSTYLE && property != WSB_PROP_VSTYLE) return false;
  *value = state->bars[property == WSB_PROP_HSTYLE ? SB_HORZ : SB_VERT].flatStyle;
  return true;
}

}  // namespace platform
