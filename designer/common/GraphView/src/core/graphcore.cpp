// The core: its life cycle, node sizes, geometry and co-ordinates.
#include "graphcore.h"

#include <algorithm>
#include <cmath>

#include "scrollbars.h"

namespace graphview {

using namespace platform;

// ---- life cycle

GraphCore::GraphCore(Services services)
    : services_(std::move(services)), link_(std::make_shared<GraphCore*>(this)) {
  // The core holds its own reference to the subclass object; the destructor gives it back.
  if (services_.subclass != nullptr) services_.subclass->AddRef();
}

GraphCore::~GraphCore() {
  *link_ = nullptr;
  // The link is already empty at this point, so items that outlive the core cannot reach it while
  // the rest is taken down.
  dropScrollTimer();
  if (scrollBars_ != nullptr) {
    // Others may still hold the scroll bars object, so it is detached from the core before the
    // reference is released.
    scrollBars_->detach();
    scrollBars_->Release();
  }
  if (services_.subclass != nullptr) services_.subclass->Release();
}

void GraphCore::trace(const std::string& text) const {
  if (services_.trace) services_.trace(text);
}

NodePtr GraphCore::nodeOf(const std::string& key) const {
  NodePtr node = nodes_.find(key);
  // A missing node throws instead of returning null, so callers may dereference the result
  // directly.
  if (node == nullptr) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
  return node;
}

// ---- sizes and measuring

int32_t GraphCore::nodeWidth() const {
  int32_t width = 0;
  int32_t height = 0;
  if (services_.imageLists == nullptr) return 0;
  // An image list of 0 stands for the default page icons. A handle that names no list gives a size
  // of 0, so the node shrinks to its position and label.
  const int32_t list = imageList != 0 ? imageList : services_.imageLists->defaultImageList();
  return services_.imageLists->iconSize(list, width, height) ? width : 0;
}

int32_t GraphCore::nodeHeight() const {
  int32_t width = 0;
  int32_t height = 0;
  if (services_.imageLists == nullptr) return 0;
  const int32_t list = imageList != 0 ? imageList : services_.imageLists->defaultImageList();
  return services_.imageLists->iconSize(list, width, height) ? height : 0;
}

void GraphCore::labelTextSize(const std::string& text, const Font& font, int32_t& width, int32_t& height) const {
  width = services_.metrics != nullptr ? services_.metrics->textWidth(text, font) : 0;
  // Height is measured on a fixed text with a tall letter and a descender, so labels in one font
  // are equally high whatever they say, even when empty.
  height = services_.metrics != nullptr ? services_.metrics->textHeight("Ag", font) : 0;
}

// ---- node geometry

Point GraphCore::centerPoint(const Node& node) const {
  return Point{checkedAdd(node.x, nodeWidth() / 2), checkedAdd(node.y, nodeHeight() / 2)};
}

Rect GraphCore::iconRect(const Node& node) const {
  return Rect{node.x, node.y, checkedAdd(node.x, nodeWidth()), checkedAdd(node.y, nodeHeight())};
}

Rect GraphCore::hitRect(const Node& node) const {
  Rect r = iconRect(node);
  // The label starts 2 pixels below the icon; extending the hit area by 2 closes that gap.
  r.bottom = checkedAdd(r.bottom, 2);
  return r;
}

Rect GraphCore::labelRect(const Node& node) const {
  int32_t tw = 0;
  int32_t th = 0;
  labelTextSize(node.label, *nodeFont, tw, th);
  Rect r;
  // For a node at 100 with a 32 wide icon and text 41 wide, left is 116 - 20 - 5 = 91 and right is
  // 91 + 41 + 5 = 137.
  r.left = checkedAdd(checkedAdd(node.x, nodeWidth() / 2), -static_cast<int64_t>(tw / 2) - 5);
  r.top = checkedAdd(checkedAdd(node.y, nodeHeight()), 2);
  r.right = checkedAdd(checkedAdd(r.left, tw), 5);
  r.bottom = checkedAdd(checkedAdd(r.top, th), 2);
  return r;
}

Rect GraphCore::outlineRect(const Node& node) const {
  Rect r = iconRect(node);
  r.left = checkedAdd(r.left, -2);
  r.top = checkedAdd(r.top, -2);
  return r;
}

Rect GraphCore::boundsRect(const Node& node) const {
  const Rect label = labelRect(node);
  const Rect icon = iconRect(node);
  // The label always lies below the icon, so the top comes from the icon and the bottom from the
  // label; the sides come from whichever is wider.
  return Rect{modMath::Min(label.left, icon.left), icon.top, modMath::Max(icon.right, label.right), label.bottom};
}

Rect GraphCore::edgeLabelRect(const Edge& edge) const {
  // Both end nodes must be in the collection, or nodeOf throws. The same holds for the edge's
  // bounds and end point.
  const Point mid = modMath::MidPoint(centerPoint(*nodeOf(edge.fromNode)), centerPoint(*nodeOf(edge.toNode)));
  int32_t tw = 0;
  int32_t th = 0;
  labelTextSize(edge.label, *edgeFont, tw, th);
  Rect r;
  r.left = checkedAdd(mid.x, -static_cast<int64_t>(tw / 2));
  r.top = checkedAdd(mid.y, -static_cast<int64_t>(th / 2));
  r.right = checkedAdd(r.left, tw);
  r.bottom = checkedAdd(r.top, th);
  return r;
}

Rect GraphCore::edgeBoundsRect(const Edge& edge) const {
  const Point c1 = centerPoint(*nodeOf(edge.fromNode));
  const Point c2 = centerPoint(*nodeOf(edge.toNode));
  const Rect l = edgeLabelRect(edge);
  Rect r;
  r.left = checkedAdd(std::min({c1.x, c2.x, l.left}), -5);
  r.top = checkedAdd(std::min({c1.y, c2.y, l.top}), -5);
  r.right = checkedAdd(std::max({c1.x, c2.x, l.right}), 5);
  r.bottom = checkedAdd(std::max({c1.y, c2.y, l.bottom}), 5);
  // Both centres of a self edge coincide and give the line no extent, so 20 more pixels are taken
  // in above and to the right.
  if (edge.fromNode == edge.toNode) {
    r.top = checkedAdd(r.top, -20);
    r.right = checkedAdd(r.right, 20);
  }
  return r;
}

bool GraphCore::edgeEndPoint(const Edge& edge, Point& end) const {
  const NodePtr target = nodeOf(edge.toNode);
  const Point s = centerPoint(*nodeOf(edge.fromNode));
  const Point t = centerPoint(*target);
  // The label is tried before the icon outline, so an edge that comes from below stops at the
  // label instead of running through it. A self edge has no length and gives false, with end left
  // unset.
  if (modMath::LineIntersectsRect(s, t, labelRect(*target), end)) return true;
  return modMath::LineIntersectsRect(s, t, outlineRect(*target), end);
}

// ---- co-ordinates and snapping

int32_t GraphCore::clientToGraphX(double v) const { return roundHalfEven(v + scrollX_); }
// The scroll position is a float, so each conversion rounds again with halves to even; a
// fractional scroll need not convert back to the same pixel.
int32_t GraphCore::clientToGraphY(double v) const { return roundHalfEven(v + scrollY_); }
int32_t GraphCore::graphToClientX(double v) const { return roundHalfEven(v - scrollX_); }
int32_t GraphCore::graphToClientY(double v) const { return roundHalfEven(v - scrollY_); }

Rect GraphCore::graphToClientRect(const Rect& r) const {
  // Each side is rounded by itself, so the size can change by a pixel: at scroll 0.5, the sides 1
  // and 2 become 0 and 2.
  return Rect{graphToClientX(r.left), graphToClientY(r.top), graphToClientX(r.right), graphToClientY(r.bottom)};
}

Rect GraphCore::clientToGraphRect(const Rect& r) const {
  return Rect{clientToGraphX(r.left), clientToGraphY(r.top), clientToGraphX(r.right), clientToGraphY(r.bottom)};
}

int32_t GraphCore::snap(int64_t v) const {
  // Without a grid the value passes unchanged, but it must still fit in 32 bits.
  if (!snapToGrid || gridSize <= 0) return checkedAdd(v, 0);
  const int32_t g = gridSize;
  // Half a cell is added and the division cuts off the rest, which picks the nearest line for
  // positions from 0 up. With a grid of 20, 47 gives 57 / 20 = 2 and so 40, while 50 gives 60.
  const int32_t rounded = roundHalfEven(static_cast<double>(g) / 2.0 + static_cast<double>(v));
  return checkedMul(g, rounded / g);
}

// A client area starts at 0, so its right side is its width.
int32_t GraphCore::scaleWidth() const { return clientRect(services_.window).right; }
int32_t GraphCore::scaleHeight() const { return clientRect(services_.window).bottom; }

int32_t GraphCore::graphWidth() const {
  // Starting at 0 makes an empty graph 0 wide and ignores nodes that lie wholly left of the
  // origin. The bounds include labels, so a long label widens the graph.
  int32_t right = 0;
  for (const auto& [key, node] : nodes_.items()) right = std::max(right, boundsRect(*node).right);
  return right;
}

int32_t GraphCore::graphHeight() const {
  int32_t bottom = 0;
  for (const auto& [key, node] : nodes_.items()) bottom = std::max(bottom, boundsRect(*node).bottom);
  return bottom;
}

}  // namespace graphview
