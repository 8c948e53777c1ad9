/*
 * Drives a window's horizontal and vertical scroll bars and tells a callback when their values
 * change. Create binds the object to a window and attaches it for the two scroll messages; detach
 * undoes both. WindowProc turns each scroll request into a value, setValue writes it to the bar,
 * and reportChange compares it with the last value reported before calling back. Positions, ranges
 * and pages are read from the window's bars, except during a thumb drag, when trackValue_ stands
 * in for the position. The setters pick the flat or plain window calls by noFlatBars_, which
 * Create decides.
 */
#include "scrollbars.h"

namespace graphview {

using namespace platform;

ScrollBars::ScrollBars(GSubClass* subclass, std::function<void(int32_t, bool)> onEvent)
    : subclass_(subclass), onEvent_(std::move(onEvent)) {
  // This reference is given back in the destructor. A null subclass is allowed; the object then
  // receives no scroll messages through it.
  if (subclass_ != nullptr) subclass_->AddRef();
}

ScrollBars::~ScrollBars() {
  // Must come before Release, because detach still calls subclass_.
  detach();
  if (subclass_ != nullptr) subclass_->Release();
}

HRESULT ScrollBars::GetTypeInfoCount(uint32_t* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

void ScrollBars::Create(WindowHandle window) {
  // Lets go of an earlier window first, while noFlatBars_ still describes that window's bars.
  detach();
  window_ = window;
  // No frame to recalculate: the window layer keeps a window's bars inside it at all times.
  noFlatBars_ = !flatScrollBarsAvailable();
  if (!noFlatBars_) {
    initializeFlatScrollBars(window);  // only missing flat bars change the course, not its answer
    // Applies the stored style to the new window's bars.
    setStyle(style_);
  }
  if (subclass_ != nullptr) {
    subclass_->AttachMessage(this, window, static_cast<int32_t>(WM_HSCROLL));
    subclass_->AttachMessage(this, window, static_cast<int32_t>(WM_VSCROLL));
  }
  subclassed_ = true;
}

void ScrollBars::detach() {
  // A second call does nothing, so the destructor may follow an explicit detach.
  if (window_ == 0) return;
  if (!noFlatBars_) uninitializeFlatScrollBars(window_);
  if (subclass_ != nullptr) {
    subclass_->DetachMessage(this, window_, static_cast<int32_t>(WM_HSCROLL));
    subclass_->DetachMessage(this, window_, static_cast<int32_t>(WM_VSCROLL));
  }
  window_ = 0;
  subclassed_ = false;
}

void ScrollBars::setVisible(int32_t bar, bool state) {
  visible_[bar] = state;
  if (noFlatBars_) {
    showScrollBar(window_, bar, state);
  } else {
    flatShowScrollBar(window_, bar, state);
  }
}

void ScrollBars::setEnabled(int32_t bar, bool state) {
  enabled_[bar] = state;
  setArrowStates(bar, state ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

void ScrollBars::setArrowStates(int32_t bar, uint32_t arrows) {
  if (noFlatBars_) {
    enableScrollBar(window_, bar, arrows);
  } else {
    flatEnableScrollBar(window_, bar, arrows);
  }
}

void ScrollBars::setOrientation(int32_t orientation) {
  orientation_ = orientation;
  // The window's own show call, flat bars or not.
  showScrollBar(window_, SB_HORZ, orientation == 0 || orientation == 2);
  showScrollBar(window_, SB_VERT, orientation == 1 || orientation == 2);
}

void ScrollBars::setStyle(int32_t style) {
  if (noFlatBars_) {
    // Plain bars accept only the regular style; another request leaves style_ unchanged.
    if (style != 0) return;
  } else {
    if (orientation_ == 0 || orientation_ == 2) flatSetScrollProperty(window_, WSB_PROP_HSTYLE, style, true);
    if (orientation_ == 1 || orientation_ == 2) flatSetScrollProperty(window_, WSB_PROP_VSTYLE, style, true);
  }
  style_ = style;
}

ScrollInfo ScrollBars::info(int32_t bar, uint32_t mask) const {
  ScrollInfo out;
  out.mask = mask;
  if (noFlatBars_) {
    getScrollInfo(window_, bar, &out);
  } else {
    flatGetScrollInfo(window_, bar, &out);
  }
  return out;
}

void ScrollBars::setInfo(int32_t bar, const ScrollInfo& next) {
  if (noFlatBars_) {
    setScrollInfo(window_, bar, next, true);
  } else {
    flatSetScrollInfo(window_, bar, next, true);
  }
}

int32_t ScrollBars::Page(int32_t bar) const { return static_cast<int32_t>(info(bar, SIF_PAGE).page); }

void ScrollBars::setPage(int32_t bar, int32_t page) {
  ScrollInfo next;
  next.mask = SIF_PAGE;
  // The field is unsigned, so a negative page is taken as 0 instead of wrapping to a huge number.
  next.page = static_cast<uint32_t>(page < 0 ? 0 : page);
  setInfo(bar, next);
}

int32_t ScrollBars::Min(int32_t bar) const { return info(bar, SIF_RANGE).min; }

void ScrollBars::setMin(int32_t bar, int32_t min) {
  // Both ends of the range are written together, so the current ones are read first to keep the
  // maximum.
  ScrollInfo next = info(bar, SIF_RANGE);
  next.mask = SIF_RANGE;
  next.min = min;
  setInfo(bar, next);
}

int32_t ScrollBars::Max(int32_t bar) const { return info(bar, SIF_RANGE).max; }

void ScrollBars::setMax(int32_t bar, int32_t max) {
  ScrollInfo next = info(bar, SIF_RANGE);
  next.mask = SIF_RANGE;
  next.max = max;
  setInfo(bar, next);
  // A new range can move the position, so the value is checked for a change.
  reportChange(bar);
}

int32_t ScrollBars::Value(int32_t bar) const { return tracking_ ? trackValue_ : info(bar, SIF_POS).pos; }

void ScrollBars::setValue(int32_t bar, int32_t value) {
  if (value == Value(bar)) return;
  ScrollInfo next;
  next.mask = SIF_POS;
  next.pos = value;
  setInfo(bar, next);
  // Reads the value back from the bar, so what is reported is the position the bar kept, not the
  // one asked for.
  reportChange(bar);
}

void ScrollBars::setEventsEnabled(bool on) {
  eventsEnabled_ = on;
  if (!on) return;
  // lastValue_ stands still while events are off, so a bar that moved meanwhile is reported now,
  // once and with its present value.
  reportChange(efsHorizontal);
  reportChange(efsVertical);
}

void ScrollBars::SetInfoAndNotify(int32_t bar, const ScrollInfo& next, uint32_t mask) {
  ScrollInfo masked = next;
  masked.mask = mask;
  setInfo(bar, masked);
  reportChange(bar);
}

void ScrollBars::reportChange(int32_t bar) {
  if (!eventsEnabled_) return;
  // The comparison makes repeated calls harmless: one change gives one event, however many callers
  // report it.
  if (Value(bar) != lastValue_[bar] && onEvent_) onEvent_(bar, tracking_);
  lastValue_[bar] = Value(bar);
}

HRESULT ScrollBars::get_MsgResponse(int32_t* response) {
  if (response == nullptr) return E_POINTER;
  *response = emrPostProcess;
  return S_OK;
}

HRESULT ScrollBars::WindowProc(int32_t, int32_t iMsg, int32_t wParam, int32_t, int32_t* result) {
  if (result != nullptr) *result = 0;
  if (static_cast<uint32_t>(iMsg) != WM_HSCROLL && static_cast<uint32_t>(iMsg) != WM_VSCROLL) return S_OK;
  const int32_t bar = static_cast<uint32_t>(iMsg) == WM_HSCROLL ? efsHorizontal : efsVertical;
  const uint32_t code = loWord(static_cast<uint32_t>(wParam));
  // The codes run up to SB_ENDSCROLL; a larger one is ignored.
  if (code > SB_ENDSCROLL) return S_OK;
  int32_t value = 0;
  switch (code) {
    case SB_LINEUP:
      value = Value(bar) - smallChange_[bar];
      // Line steps are held to the range here: value 3, step 5 and minimum 0 give -2, which
      // becomes 0. Page steps go to the bar as computed.
      if (value < Min(bar)) value = Min(bar);
      break;
    case SB_LINEDOWN:
      value = Value(bar) + smallChange_[bar];
      if (value > Max(bar)) value = Max(bar);
      break;
    case SB_PAGEUP: value = Value(bar) - largeChange_[bar]; break;
    case SB_PAGEDOWN: value = Value(bar) + largeChange_[bar]; break;
    case SB_THUMBPOSITION:
      // Tracking ends before setValue runs, so Value reads the bar again and the final thumb
      // position is compared with the bar's real one.
      tracking_ = false;
      value = info(bar, SIF_TRACKPOS).trackPos;
      break;
    case SB_THUMBTRACK:
      tracking_ = true;
      // The dragged position is only remembered, not written to the bar; reportChange sees it
      // through Value and passes tracking_ as the scrolling flag.
      trackValue_ = info(bar, SIF_TRACKPOS).trackPos;
      reportChange(bar);
      return S_OK;
    case SB_TOP: value = Min(bar); break;
    case SB_BOTTOM: value = Max(bar); break;
    default:  // SB_ENDSCROLL
      if (!tracking_) reportChange(bar);
      return S_OK;
  }
  setValue(bar, value);
  // setValue returns early when the bar already has the value; this call still reports a
  // difference from lastValue_.
  reportChange(bar);
  return S_OK;
}

}  // namespace graphview
