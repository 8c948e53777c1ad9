// Node drags: the source's events, the control as drop target, the outlines and auto-scroll.
#include "graphcore.h"

#include <algorithm>
#include <cmath>

#include "platform/com/connectionpoint.h"
#include "scrollbars.h"
#include "platform/com/sinkobject.h"

namespace graphview {

using namespace platform;

namespace {

// Receives the events of the auto-scroll timer and passes the ThatTime event on to the core. It
// holds a plain pointer to the core and does not keep it alive, so dropScrollTimer calls forget
// before letting go of the sink; an event that still arrives later is answered with S_OK and does
// nothing.
class TimerSink final : public platform::SinkObject<IDispatch, DIID_clsTimerEvents> {
 public:
  explicit TimerSink(GraphCore* core) : core_(core) {}
  void forget() { core_ = nullptr; }
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (id == DISPID_ThatTime && core_ != nullptr) core_->autoScrollTick();
    return S_OK;
  }

 private:
  GraphCore* core_;
};

}  // namespace

// ---- node drag

void GraphCore::dragStart(DataObject& data, int32_t& allowedEffects) {
  // This flag marks the drag as the control's own: only then does dragOver draw outlines and
  // dragDrop move nodes. It stays set until dragComplete.
  draggingNodes_ = true;
  data.clear();
  if (services_.events != nullptr) services_.events->OLEStartDrag(data, allowedEffects);
}

void GraphCore::dragSetData(DataObject& data, int16_t& format) {
  if (services_.events != nullptr) services_.events->OLESetData(data, format);
}

void GraphCore::dragGiveFeedback(int32_t& effect, bool& defaultCursors) {
  if (services_.events != nullptr) services_.events->OLEGiveFeedback(effect, defaultCursors);
}

void GraphCore::dragComplete(int32_t& effect) {
  dropScrollTimer();
  if (services_.events != nullptr) services_.events->OLECompleteDrag(effect);
  // Cleared after the event, so a handler of OLECompleteDrag still sees draggingNodes() as true.
  draggingNodes_ = false;
}

Point GraphCore::dragDisplacement(float x, float y) const {
  // The pointer's graph position now, less the one at the button press, so scrolling during the
  // drag counts as movement. Pressed at 100 with scroll 0 and now at 120 with scroll 50, the
  // displacement is 50 + 120 - (0 + 100) = 70.
  return Point{roundHalfEven(scrollX_ + x - (mouseDownScroll_.x + mouseDownPoint_.x)),
               roundHalfEven(scrollY_ + y - (mouseDownScroll_.y + mouseDownPoint_.y))};
}

void GraphCore::dragOver(DataObject& data, int32_t& effect, int16_t button, int16_t shift, float x, float y,
                         int16_t state, Point cursorClient) {
  if (draggingNodes_) {
    const Point d = dragDisplacement(x, y);
    bool refused = false;
    // One selected node that would leave the allowed area refuses the drop for the whole
    // selection. The left and top tests use the bounds with the label, so a wide label can refuse
    // first: bounds starting at 10 moved by -15 give -5. The sums are 64-bit, so they cannot
    // overflow.
    for (const auto& [key, node] : nodes_.items()) {
      if (!node->selected) continue;
      const Rect bounds = boundsRect(*node);
      const int64_t newX = static_cast<int64_t>(node->x) + d.x;
      const int64_t newY = static_cast<int64_t>(node->y) + d.y;
      if (static_cast<int64_t>(bounds.left) + d.x < 0 || static_cast<int64_t>(bounds.top) + d.y < 0 ||
          newX > kPositionLimit || newY > kPositionLimit) {
        refused = true;
        break;
      }
    }
    if (state == 0) {
      drawDragOutlines(d.x, d.y, false, true);
    } else if (state == 2) {
      // The outlines are hidden around the scroll step and placed again after it, since their
      // client position depends on the scroll position.
      drawDragOutlines(d.x, d.y, true, false);
      autoScrollStep(cursorClient);
      drawDragOutlines(d.x, d.y, false, true);
    } else if (state == 1) {
      dropScrollTimer();
      drawDragOutlines(d.x, d.y, true, false);
    }
    if (refused) {
      // Effect 0 means no drop is possible here. The host is not asked, so it cannot allow the
      // drop again.
      effect = 0;
      return;
    }
  }
  if (services_.events != nullptr) services_.events->OLEDragOver(data, effect, button, shift, x, y, state);
}

void GraphCore::dragDrop(DataObject& data, int32_t& effect, int16_t button, int16_t shift, float x, float y) {
  dropScrollTimer();
  if (mouseDownNode_ != nullptr && draggingNodes_) {
    // Only hides the outlines; the displacement of 0 has no bearing on the drop, which is worked
    // out on the next line.
    drawDragOutlines(0, 0, true, false);
    const Point d = dragDisplacement(x, y);
    redraw = false;
    // Painting comes back even when a host's handler fails.
    struct RedrawBack {
      GraphCore* core;
      ~RedrawBack() { core->redraw = true; }
    } back{this};
    // The loop runs over a copy because a NodeMoved handler may add or remove nodes. The copied
    // pointers also keep each node alive until its turn.
    for (const auto& [key, node] : std::vector(nodes_.items())) {
      if (!node->selected) continue;
      // The node and its edges are invalidated at the old place with erase, then at the new place
      // after the move. Both are needed, as the bounds are computed from the node's present
      // position.
      invalidateNode(*node, true);
      invalidateEdgesOf(node->key, true);
      moveNode(*node, d.x, d.y);
      invalidateNode(*node, false);
      invalidateEdgesOf(node->key, false);
      refresh(false);
      if (services_.events != nullptr) services_.events->NodeMoved(node);
    }
    // The press is used up, so another drop without a new press moves nothing.
    mouseDownNode_ = nullptr;
  }
  // Raised for every drop, the control's own or a foreign one, and after the nodes have moved.
  if (services_.events != nullptr) services_.events->OLEDragDrop(data, effect, button, shift, x, y);
  updateScrollRanges();
}

void GraphCore::drawDragOutlines(int32_t dx, int32_t dy, bool erase, bool draw) {
  updateWindow(services_.window);
  for (const auto& [key, node] : nodes_.items()) {
    if (node->selected) dragOutline(*node, dx, dy, erase, draw);
  }
  updateWindow(services_.window);
}

void GraphCore::dragOutline(Node& node, int32_t dx, int32_t dy, bool erase, bool draw) {
  Rect icon;
  // Where the drop would put the node (snapped in graph co-ordinates, as Move does).
  icon.left = checkedAdd(graphToClientX(snap(static_cast<int64_t>(node.x) + dx)), 2);
  icon.top = graphToClientY(snap(static_cast<int64_t>(node.y) + dy));
  icon.right = checkedAdd(checkedAdd(icon.left, nodeWidth()), -2);
  icon.bottom = checkedAdd(icon.top, nodeHeight());
  const Rect labelNow = labelRect(node);
  const int32_t lw = labelNow.right - labelNow.left;
  const int32_t lh = labelNow.bottom - labelNow.top;
  Rect label;
  // Centred under the box: with 102 to 132 and a label 50 wide, left is 102 + 15 - 25 = 92.
  label.left = icon.left + (icon.right - icon.left) / 2 - lw / 2;
  label.top = icon.bottom + 4;
  label.right = label.left + lw;
  label.bottom = icon.bottom + lh + 4;
  // Nothing is painted here. The node keeps the state and the two rectangles, and overlayChanged
  // reports that they changed. With both flags set, draw wins.
  if (erase) node.outlineShown = false;
  if (draw) node.outlineShown = true;
  node.dragIcon = icon;
  node.dragLabel = label;
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::autoScrollStep(Point cursor) {
  const int32_t width = scaleWidth();
  const int32_t height = scaleHeight();
  // -1 stands for no request, because SB_LINEUP is 0 and so a real one.
  int32_t vertical = -1;
  int32_t horizontal = -1;
  // The bands are 30 pixels deep and the far edge is tested first. In a window 50 high, a cursor
  // at 25 lies in both bands and scrolls down.
  if (cursor.y > height - 30) {
    vertical = SB_LINEDOWN;
  } else if (cursor.y < 30) {
    vertical = SB_LINEUP;
  }
  if (cursor.x > width - 30) {
    horizontal = SB_LINEDOWN;
  } else if (cursor.x < 30) {
    horizontal = SB_LINEUP;
  }
  if (vertical < 0 && horizontal < 0) {
    // Leaving the bands discards the timer and its count, so coming back starts the wait anew.
    dropScrollTimer();
    return;
  }
  if (scrollTimer_ == nullptr && services_.makeTimer) {
    scrollTimer_ = services_.makeTimer();
    scrollTimerTicks_ = 0;
    if (scrollTimer_ != nullptr) {
      IConnectionPointContainer* container = nullptr;
      if (SUCCEEDED(scrollTimer_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        // The connection point stays referenced until dropScrollTimer, which needs it together
        // with the cookie to disconnect the sink. The container is needed only for this lookup and
        // is released at once.
        if (SUCCEEDED(container->FindConnectionPoint(DIID_clsTimerEvents, &scrollTimerPoint_))) {
          scrollTimerSink_ = new TimerSink(this);
          scrollTimerPoint_->Advise(scrollTimerSink_, &scrollTimerCookie_);
        }
        container->Release();
      }
      int32_t interval = 100;
      scrollTimer_->put_Interval(&interval);
    }
  }
  // Scrolling waits for the second tick, so merely crossing the border does not scroll. After
  // that, each drag-over in a band makes one step. Without a timer the count stays at 0 and
  // nothing scrolls.
  if (scrollTimerTicks_ <= 1) return;
  ScrollBars& bars = scrollBars();
  auto step = [&](int32_t bar, int32_t request, uint32_t message) {
    if (request < 0) return;
    // At the end of the range the range itself grows by one small step, so nodes can be dragged
    // beyond the present extent. With Max 500, Page 200 and Value 300, 300 >= 300 holds and Max is
    // raised before the scroll is sent.
    if (request == static_cast<int32_t>(SB_LINEDOWN) && bars.Value(bar) >= bars.Max(bar) - bars.Page(bar))
      bars.setMax(bar, bars.Max(bar) + bars.SmallChange(bar));
    sendMessage(services_.window, message, static_cast<uint32_t>(request), 0);
  };
  step(efsVertical, vertical, WM_VSCROLL);
  step(efsHorizontal, horizontal, WM_HSCROLL);
}

// A tick only counts; the scrolling is done by autoScrollStep during drag-over.
void GraphCore::autoScrollTick() { ++scrollTimerTicks_; }

// Undoes autoScrollStep in order: disconnect the sink, cut it off from the core, stop the timer,
// release it. Every way out of a drag and the destructor come here, so a call without a timer
// returns at once.
void GraphCore::dropScrollTimer() {
  if (scrollTimer_ == nullptr) return;
  if (scrollTimerPoint_ != nullptr) {
    scrollTimerPoint_->Unadvise(scrollTimerCookie_);
    scrollTimerPoint_->Release();
    scrollTimerPoint_ = nullptr;
  }
  if (scrollTimerSink_ != nullptr) {
    static_cast<TimerSink*>(scrollTimerSink_)->forget();
    scrollTimerSink_->Release();
    scrollTimerSink_ = nullptr;
  }
  int32_t stop = 0;
  scrollTimer_->put_Interval(&stop);
  scrollTimer_->Release();
  scrollTimer_ = nullptr;
  scrollTimerTicks_ = 0;
}

}  // namespace graphview
