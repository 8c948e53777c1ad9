// Scrolling: the scroll bars, their ranges from the extent, and making a node visible.
#include "graphcore.h"

#include <algorithm>
#include <cmath>

#include "scrollbars.h"

namespace graphview {

using namespace platform;

// ---- scrolling

ScrollBars& GraphCore::scrollBars() {
  // Created on the first call and returned unchanged afterwards, so callers need no separate
  // set-up step.
  if (scrollBars_ != nullptr) return *scrollBars_;
  scrollBars_ = new ScrollBars(services_.subclass, [this](int32_t bar, bool scrolling) { onScrollBarChange(bar, scrolling); });
  // Events stay off until style, window, step sizes and visibility are set, so onScrollBarChange
  // does not react to values that are only being initialised.
  scrollBars_->setEventsEnabled(false);
  scrollBars_->setStyle(0);
  scrollBars_->Create(services_.window);
  for (int32_t bar : {efsHorizontal, efsVertical}) {
    scrollBars_->setSmallChange(bar, 8);
    scrollBars_->setLargeChange(bar, 64);
    scrollBars_->setEnabled(bar, true);
    scrollBars_->setVisible(bar, true);
  }
  scrollBars_->setEventsEnabled(true);
  return *scrollBars_;
}

void GraphCore::updateScrollRanges() {
  int32_t right = 0;
  int32_t bottom = 0;
  const int32_t width = nodeWidth();
  const int32_t height = nodeHeight();
  // The extent is the furthest right and bottom edge of the nodes, never below 0. An empty graph
  // therefore still gets the margins: a vertical maximum of 36 and a horizontal one of 32.
  for (const auto& [key, node] : nodes_.items()) {
    right = std::max(right, checkedAdd(node->x, width));
    bottom = std::max(bottom, checkedAdd(node->y, height));
  }
  ScrollBars& bars = scrollBars();
  ScrollInfo vertical;
  vertical.min = 0;
  vertical.max = bottom + 36;
  // A negative height would wrap to a huge page when cast to unsigned, so it is raised to 0 first.
  vertical.page = static_cast<uint32_t>(std::max(scaleHeight(), 0));
  // The mask names range and page only, so the position field of the structure is not applied.
  bars.SetInfoAndNotify(efsVertical, vertical, SIF_RANGE | SIF_PAGE);
  ScrollInfo horizontal;
  horizontal.min = 0;
  horizontal.max = right + 32;
  horizontal.page = static_cast<uint32_t>(std::max(scaleWidth(), 0));
  bars.SetInfoAndNotify(efsHorizontal, horizontal, SIF_RANGE | SIF_PAGE);
}

void GraphCore::onScrollBarChange(int32_t bar, bool scrolling) {
  endNodeLabelEdit();
  if (scrolling) trace("m_ScrollBars_Scroll");
  const int32_t position = scrollBars().Value(bar);
  if (bar == efsVertical) {
    trace("m_ScrollBars_Change(efsVertical): " + std::to_string(position));
    // The new offset is stored before the move because moveContents repaints at once. The window
    // then shifts by the difference only: going from 40 to 48 gives 40 - 48 = -8, which moves the
    // contents up by 8.
    scrollY_ = static_cast<float>(position);
    if (position != lastScrollY_) {
      moveContents(0, lastScrollY_ - position);
      lastScrollY_ = position;
    }
  } else {
    trace("m_ScrollBars_Change(efsHorizontal): " + std::to_string(position));
    scrollX_ = static_cast<float>(position);
    if (position != lastScrollX_) {
      moveContents(lastScrollX_ - position, 0);
      lastScrollX_ = position;
    }
  }
}

void GraphCore::moveContents(int32_t dx, int32_t dy) {
  scrollWindow(services_.window, dx, dy);
  updateWindow(services_.window);
}

void GraphCore::scrollBy(int32_t dx, int32_t dy) {
  ScrollBars& bars = scrollBars();
  bars.setEventsEnabled(false);
  bars.setValue(efsHorizontal, bars.Value(efsHorizontal) + dx);
  bars.setValue(efsVertical, bars.Value(efsVertical) + dy);
  bars.setEventsEnabled(true);
}

void GraphCore::resize() {
  trace("<UserControl_Resize>");
  endNodeLabelEdit();
  updateScrollRanges();
}

bool GraphCore::ensureVisible(const Node& node) {
  ScrollBars& bars = scrollBars();
  bool result = false;
  for (;;) {
    const int32_t top = graphToClientY(node.y);
    // The sum is formed in double, so a node near the integer limit does not overflow before the
    // conversion.
    const int32_t bottom = graphToClientY(static_cast<double>(node.y) + nodeHeight());
    const int32_t left = graphToClientX(node.x);
    const int32_t right = graphToClientX(static_cast<double>(node.x) + nodeWidth());
    const int32_t width = scaleWidth();
    const int32_t height = scaleHeight();
    // All four edges need a margin of 32 pixels. In a window 200 high, a bottom edge at 190 fails
    // because 190 + 32 is 222; three steps of 8 would bring it to 166, and 198 fits.
    if (top - 32 >= 0 && bottom + 32 <= height && left - 32 >= 0 && right + 32 <= width) return result;
    const int32_t beforeH = bars.Value(efsHorizontal);
    const int32_t beforeV = bars.Value(efsVertical);
    bars.setEventsEnabled(false);
    bool stop = false;
    if (top - 32 < 0) {
      // The message is sent, not posted, so the bar's value on the next line already includes this
      // step.
      sendMessage(services_.window, WM_VSCROLL, SB_LINEUP, 0);
      stop = bars.Value(efsVertical) <= 0;
    }
    if (!stop && bottom + 32 > height) {
      sendMessage(services_.window, WM_VSCROLL, SB_LINEDOWN, 0);
      stop = bars.Value(efsVertical) >= bars.Max(efsVertical);
    }
    if (!stop && left - 32 < 0) {
      sendMessage(services_.window, WM_HSCROLL, SB_LINEUP, 0);
      stop = bars.Value(efsHorizontal) <= 0;
    }
    if (!stop && right + 32 > width) {
      sendMessage(services_.window, WM_HSCROLL, SB_LINEDOWN, 0);
      stop = bars.Value(efsHorizontal) >= bars.Max(efsHorizontal);
    }
    // A step up and a step down in one pass cancel out, leaving both values equal to those saved
    // before.
    const bool moved = bars.Value(efsHorizontal) != beforeH || bars.Value(efsVertical) != beforeV;
    bars.setEventsEnabled(true);
    // A node that cannot come fully into view would scroll back and forth for ever.
    if (stop || !moved) return result;
    result = true;
  }
}

}  // namespace graphview
