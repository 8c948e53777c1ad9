// Hit tests, selection, the rubber band and the mouse and keys that drive them.
#include "graphcore.h"

#include <algorithm>
#include <cmath>

#include "scrollbars.h"

namespace graphview {

using namespace platform;

namespace {

// Uses the non-zero winding rule, so the corners may run in either direction. For the square
// (0,0), (10,0), (10,10), (0,10) and pixel (5,5), the right side gives a cross product of 45 and
// counts +1, the left side counts nothing, and the result is inside.
bool pointInPolygon(const std::vector<Point>& polygon, int32_t px, int32_t py) {
  // Winding number about the pixel's centre.
  const double x = px + 0.5;
  // With whole-number corners the half keeps the test height off every corner, so no corner is
  // counted twice and horizontal sides count nothing.
  const double y = py + 0.5;
  int winding = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i];
    // The modulo joins the last corner back to the first, closing the polygon.
    const Point b = polygon[(i + 1) % polygon.size()];
    const double cross = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y) {
      if (b.y > y && cross > 0) ++winding;
    } else if (b.y <= y && cross < 0) {
      --winding;
    }
  }
  return winding != 0;
}

}  // namespace

// ---- hit tests and selection

namespace {
constexpr int32_t kCell = 64;
// Rounds towards minus infinity, where plain division would put -63 to 63 all in cell 0. Here 63
// gives 0, 64 gives 1, -1 and -64 give -1, and -65 gives -2.
int32_t cellOf(int32_t v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
}  // namespace

// Returns the nodes filed under the point's grid cell, rebuilding the grid first if geometry, font
// or image list changed. These are only candidates: callers must still test the stored rectangles.
const std::vector<GraphCore::IndexEntry>& GraphCore::candidatesAt(Point graph) const {
  // The font and the icon list size every node; a change through their objects counts too.
  if (indexVersion_ != geometryVersion_ || FontsDiffer(indexFont_, *nodeFont) || indexImageList_ != imageList) {
    index_.clear();
    indexFont_ = *nodeFont;
    indexImageList_ = imageList;
    const auto& items = nodes_.items();
    // The index in the collection is stored, so entries hold only as long as the order of nodes
    // does. Filling in that order also keeps each cell's list in collection order, which
    // nodeAtPoint and nodeLabelAtPoint rely on for overlaps.
    for (size_t i = 0; i < items.size(); ++i) {
      const Node& node = *items[i].second;
      const Rect hit = hitRect(node);
      const Rect label = labelRect(node);
      const Rect all{std::min(hit.left, label.left), std::min(hit.top, label.top), std::max(hit.right, label.right),
                     std::max(hit.bottom, label.bottom)};
      // Right and bottom are exclusive, hence the - 1: a rectangle from 0 to 64 is filed in cell 0
      // alone.
      for (int32_t cy = cellOf(all.top); cy <= cellOf(all.bottom - 1); ++cy) {
        for (int32_t cx = cellOf(all.left); cx <= cellOf(all.right - 1); ++cx)
          index_[{cx, cy}].push_back(IndexEntry{i, hit, label});
      }
    }
    indexVersion_ = geometryVersion_;
  }
  // The method returns a reference, so an empty cell needs a vector that outlives the call.
  static const std::vector<IndexEntry> none;
  auto found = index_.find({cellOf(graph.x), cellOf(graph.y)});
  return found == index_.end() ? none : found->second;
}

NodePtr GraphCore::nodeAtPoint(Point graph) const {
  NodePtr answer;
  const auto& items = nodes_.items();
  for (const IndexEntry& entry : candidatesAt(graph)) {
    const NodePtr& node = items[entry.position].second;
    const bool hit = modMath::PointInRect(entry.hit, graph.x, graph.y) ||
                     modMath::PointInRect(entry.label, graph.x, graph.y);
    // The first hit wins unless a later one is selected. With A and B unselected and C selected,
    // all under the point, A is taken first and then replaced by C.
    if (hit && (answer == nullptr || node->selected)) answer = node;
  }
  return answer;
}

NodePtr GraphCore::nodeLabelAtPoint(Point graph) const {
  const auto& items = nodes_.items();
  // Selection plays no part here, so where labels overlap this can name another node than
  // nodeAtPoint does; mouseDown compares the two answers.
  for (const IndexEntry& entry : candidatesAt(graph)) {
    if (modMath::PointInRect(entry.label, graph.x, graph.y)) return items[entry.position].second;
  }
  return nullptr;
}

EdgePtr GraphCore::edgeAtPoint(Point graph) const {
  for (const auto& [key, edge] : edges_.items()) {
    const Point c1 = centerPoint(*nodeOf(edge->fromNode));
    const Point c2 = centerPoint(*nodeOf(edge->toNode));
    const double theta = modMath::Angle(c1, c2);
    // The offset (e, -d) is at right angles to the direction (cos, sin), so the band reaches 5 to
    // each side of the line between the centres. An angle of 0 gives d = 5 and e = 0, which puts
    // the corners 5 above and 5 below each centre. Both end nodes must exist, as they are
    // dereferenced unchecked.
    const int32_t d = roundHalfEven(5 * std::cos(theta));
    const int32_t e = roundHalfEven(5 * std::sin(theta));
    const std::vector<Point> band = {{c1.x + e, c1.y - d}, {c1.x - e, c1.y + d}, {c2.x - e, c2.y + d}, {c2.x + e, c2.y - d}};
    if (pointInPolygon(band, graph.x, graph.y)) return edge;
  }
  return nullptr;
}

NodePtr GraphCore::nodeHitTest(float x, float y) const {
  return nodeAtPoint(Point{clientToGraphX(roundHalfEven(x)), clientToGraphY(roundHalfEven(y))});
}

EdgePtr GraphCore::edgeHitTest(float x, float y) const {
  return edgeAtPoint(Point{clientToGraphX(roundHalfEven(x)), clientToGraphY(roundHalfEven(y))});
}

void GraphCore::selectNodesInRect(const Rect& graph) {
  // A copy is walked, because selecting a node can raise an event whose handler may alter the
  // collection.
  const auto items = nodes_.items();
  for (const auto& [key, node] : items) {
    const bool meets = modMath::RectsIntersect(outlineRect(*node), graph) || modMath::RectsIntersect(labelRect(*node), graph);
    // Nodes outside the rectangle are deselected as well, so a shrinking band gives up the nodes
    // it leaves.
    setNodeSelected(*node, meets);
  }
}

void GraphCore::deselectAllNodes() {
  const auto items = nodes_.items();
  for (const auto& [key, node] : items) setNodeSelected(*node, false);
}

std::vector<std::string> GraphCore::selectedNodes() const {
  std::vector<std::string> keys;
  for (const auto& [key, node] : nodes_.items()) {
    if (node->selected) keys.push_back(node->key);
  }
  return keys;
}

int32_t GraphCore::selNodeCount() const { return static_cast<int32_t>(selectedNodes().size()); }

// ---- mouse and keys

void GraphCore::mouseDown(int16_t button, int16_t shift, float x, float y) {
  trace("UserControl_MouseDown");
  // Set before anything else so that the next captureChanged does not take this press as a reason
  // to end the band.
  ignoreCaptureChange_ = true;
  endRubberBand();
  // A press during a label edit only ends the edit: nothing is selected and the host gets no
  // MouseDown.
  if (editing_) {
    endNodeLabelEdit();
    return;
  }
  if (!runMode) return;
  mouseDownPoint_ = Point{roundHalfEven(x), roundHalfEven(y)};
  mouseDownScroll_ = Point{roundHalfEven(scrollX_), roundHalfEven(scrollY_)};
  const Point graph{clientToGraphX(mouseDownPoint_.x), clientToGraphY(mouseDownPoint_.y)};
  mouseDownNode_ = nodeAtPoint(graph);
  auto raiseMouseDown = [&] {
    // The sink receives copies, so whatever it writes into them does not reach this method's own
    // arguments.
    int16_t b = button;
    int16_t s = shift;
    float ex = x;
    float ey = y;
    if (services_.events != nullptr) services_.events->MouseDown(b, s, ex, ey);
  };
  if (mouseDownNode_ == nullptr) {
    deselectAllNodes();
    raiseMouseDown();
    // The node is looked up again because the MouseDown handler has just run and may have put one
    // under the pointer.
    if (nodeAtPoint(graph) == nullptr && allowSelection) {
      band_ = std::make_unique<FocusRect>();
      band_->pt1 = mouseDownPoint_;
      band_->pt2 = mouseDownPoint_;
      band_->visible = true;
      if (services_.overlayChanged) services_.overlayChanged();
    }
    refresh(false);
    return;
  }
  const NodePtr node = mouseDownNode_;
  const bool onLabel = nodeLabelAtPoint(graph) == node;
  const bool ctrl = (shift & 2) != 0;
  // A right press on a selected node leaves the selection alone, so a group stays selected.
  if (button == 2 && node->selected) {
    trace("Button = vbRightButton And m_MouseDownNode.Selected");
  } else if (ctrl) {
    setNodeSelected(*node, !node->selected);
  } else if (button == 1 && onLabel && allowNodeLabelEdit && node->selected) {
    // Redrawing is off while the selection is cleared and set again, so the intermediate state is
    // not painted. This branch returns without raising MouseDown.
    setRedraw(false);
    deselectAllNodes();
    setNodeSelected(*node, true);
    setRedraw(true);
    beginEdit(node);
    return;
  } else {
    if (!node->selected) {
      // The pressed node is selected before the others are cleared, so the selection does not pass
      // through an empty state.
      setNodeSelected(*node, true);
      for (const auto& [key, other] : std::vector(nodes_.items())) {
        if (other != node) setNodeSelected(*other, false);
      }
      refresh(false);
    }
    if (allowNodeDrag) {
      if (services_.drag != nullptr && services_.drag->dragDetect(mouseDownPoint_)) {
        // The drag image covers the icons of the whole selection, starting from the pressed node
        // and growing over each selected one.
        Rect bounds = iconRect(*node);
        for (const auto& [key, other] : nodes_.items()) {
          if (!other->selected) continue;
          const Rect r = iconRect(*other);
          bounds = Rect{std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                        std::max(bounds.bottom, r.bottom)};
        }
        const Rect image = graphToClientRect(bounds);
        refresh(false);
        services_.drag->runNodeDrag(image);
        // However the drag ended, no auto-scroll timer outlives it.
        dropScrollTimer();
      } else {
        // The press did not become a drag, so a selection of several nodes is reduced to the one
        // pressed.
        for (const auto& [key, other] : std::vector(nodes_.items())) {
          if (other != node) setNodeSelected(*other, false);
        }
        refresh(false);
      }
    }
  }
  // A right press does not leave a pressed node behind.
  if (button == 2) mouseDownNode_ = nullptr;
  raiseMouseDown();
  refresh(false);
}

void GraphCore::mouseMove(int16_t button, int16_t shift, float x, float y) {
  if (!runMode || editing_) return;
  if (band_ == nullptr) {
    if (services_.events != nullptr) services_.events->MouseMove(button, shift, x, y);
    return;
  }
  selectNodesInRect(clientToGraphRect(band_->rect()));
  // Selecting nodes can raise events, and a handler may have ended the band meanwhile.
  if (band_ == nullptr) return;
  band_->pt2 = Point{roundHalfEven(x), roundHalfEven(y)};
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::mouseUp(int16_t button, int16_t shift, float x, float y) {
  trace("UserControl_MouseUp");
  if (!runMode || editing_) return;
  mouseDownNode_ = nullptr;
  if (band_ == nullptr) {
    // Without Ctrl, releasing a button other than the right one clears a selection of two or more
    // nodes; a single selected node stays.
    if ((shift & 2) == 0 && selNodeCount() > 1 && button != 2) deselectAllNodes();
  } else {
    endRubberBand();
  }
  if (services_.events != nullptr) services_.events->MouseUp(button, shift, x, y);
}

void GraphCore::endRubberBand() {
  if (band_ == nullptr) return;
  band_->visible = false;
  // The band is dropped before the capture is released, so a captureChanged raised by the release
  // finds no band and returns at once. Repeated calls do nothing for the same reason.
  band_.reset();
  mouseDownNode_ = nullptr;
  // Without the test for 0, a missing window would compare equal to "no window has the capture".
  if (services_.window != 0 && captureWindow() == services_.window) releaseCapture();
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::captureChanged() {
  if (!runMode) return;
  trace(std::string("OnCaptureChanged: ") + (ignoreCaptureChange_ ? "True" : "False"));
  if (!ignoreCaptureChange_) endRubberBand();
  // The flag covers one notification only; the next capture change ends the band unless another
  // press sets the flag again.
  ignoreCaptureChange_ = false;
}

void GraphCore::keyDown(int16_t keyCode, int16_t shift) {
  if (!runMode) return;
  // The host hears of every key first, including those that scroll.
  if (services_.events != nullptr) services_.events->KeyDown(keyCode, shift);
  struct Request {
    int16_t key;
    uint32_t message;
    uint32_t code;
  };
  static const Request requests[] = {
      {38, WM_VSCROLL, SB_LINEUP},   {40, WM_VSCROLL, SB_LINEDOWN}, {37, WM_HSCROLL, SB_LINEUP},
      {39, WM_HSCROLL, SB_LINEDOWN}, {33, WM_VSCROLL, SB_PAGEUP},   {34, WM_VSCROLL, SB_PAGEDOWN},
      {36, WM_VSCROLL, SB_TOP},      {35, WM_VSCROLL, SB_BOTTOM},
  };
  // A matching key becomes the same window message that a click on the scroll bar sends, so both
  // take one path. Keys outside the table do nothing further, and no entry jumps to the ends of
  // the horizontal bar.
  for (const Request& r : requests) {
    if (r.key == keyCode) {
      sendMessage(services_.window, r.message, r.code, 0);
      return;
    }
  }
}

void GraphCore::keyUp(int16_t keyCode, int16_t shift) {
  if (runMode && services_.events != nullptr) services_.events->KeyUp(keyCode, shift);
}

void GraphCore::keyPress(int16_t keyAscii) {
  if (runMode && services_.events != nullptr) services_.events->KeyPress(keyAscii);
}

void GraphCore::dblClick() {
  trace("UserControl_DblClick");
  if (runMode && services_.events != nullptr) services_.events->DblClick();
}

}  // namespace graphview
