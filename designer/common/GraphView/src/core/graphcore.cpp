#include "graphcore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/com/connectionpoint.h"
#include "scrollbars.h"
#include "sinkobject.h"

namespace graphview {

using namespace platform;

// ---- keyed lists

std::string lowerKey(const std::string& key) {
  std::string out = key;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string edgeKey(const std::string& from, const std::string& to) { return from + "\t" + to; }

template <class T>
std::shared_ptr<T> KeyedList<T>::find(const std::string& key) const {
  auto found = byKey_.find(lowerKey(key));
  return found == byKey_.end() ? nullptr : found->second;
}

template <class T>
void KeyedList<T>::add(const std::string& key, std::shared_ptr<T> item) {
  const std::string lower = lowerKey(key);
  if (byKey_.count(lower) != 0)
    throw GraphError(kErrKeyInUse, "This key is already associated with an element of this collection");
  byKey_[lower] = item;
  items_.emplace_back(key, std::move(item));
}

template <class T>
std::shared_ptr<T> KeyedList<T>::remove(const std::string& key) {
  const std::string wanted = lowerKey(key);
  auto found = byKey_.find(wanted);
  if (found == byKey_.end()) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
  std::shared_ptr<T> item = found->second;
  byKey_.erase(found);
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->second == item) {
      items_.erase(it);
      break;
    }
  }
  return item;
}

template class KeyedList<Node>;
template class KeyedList<Edge>;

// ---- fonts and tiles

bool FontsDiffer(const Font& a, const Font& b) {
  return a.bold != b.bold || a.italic != b.italic || a.name != b.name || a.size != b.size ||
         a.strikethrough != b.strikethrough || a.underline != b.underline;
}

void CopyFont(Font& target, const Font& source) {
  target.bold = source.bold;
  target.italic = source.italic;
  target.name = source.name;
  target.size = source.size;
  target.strikethrough = source.strikethrough;
  target.underline = source.underline;
}

std::vector<TilePiece> TileBitmap(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tileWidth,
                                  int32_t tileHeight, int32_t originX, int32_t originY) {
  std::vector<TilePiece> pieces;
  if (tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0) return pieces;
  const int32_t xs = (x + originX) % tileWidth;
  const int32_t ys = (y + originY) % tileHeight;
  for (int32_t top = y, fromY = ys; top < y + height; fromY = 0) {
    const int32_t bandHeight = std::min(tileHeight - fromY, y + height - top);
    for (int32_t left = x, fromX = xs; left < x + width; fromX = 0) {
      const int32_t columnWidth = std::min(tileWidth - fromX, x + width - left);
      pieces.push_back(TilePiece{left, top, columnWidth, bandHeight, fromX, fromY});
      left += columnWidth;
    }
    top += bandHeight;
  }
  return pieces;
}

// ---- the auto-scroll timer's sink

namespace {

class TimerSink final : public SinkObject<IDispatch, DIID_clsTimerEvents> {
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

bool pointInPolygon(const std::vector<Point>& polygon, int32_t px, int32_t py) {
  // Winding number about the pixel's centre.
  const double x = px + 0.5;
  const double y = py + 0.5;
  int winding = 0;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const Point a = polygon[i];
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

constexpr int32_t kPositionLimit = 32767;  // page positions are kept in 16 bits

}  // namespace

// ---- life cycle

GraphCore::GraphCore(Services services)
    : services_(std::move(services)), link_(std::make_shared<GraphCore*>(this)) {
  if (services_.subclass != nullptr) services_.subclass->AddRef();
}

GraphCore::~GraphCore() {
  *link_ = nullptr;
  dropScrollTimer();
  if (scrollBars_ != nullptr) {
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
  if (node == nullptr) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
  return node;
}

// ---- sizes and measuring

int32_t GraphCore::nodeWidth() const {
  int32_t width = 0;
  int32_t height = 0;
  if (services_.imageLists == nullptr) return 0;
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
  r.bottom = checkedAdd(r.bottom, 2);
  return r;
}

Rect GraphCore::labelRect(const Node& node) const {
  int32_t tw = 0;
  int32_t th = 0;
  labelTextSize(node.label, *nodeFont, tw, th);
  Rect r;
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
  return Rect{modMath::Min(label.left, icon.left), icon.top, modMath::Max(icon.right, label.right), label.bottom};
}

Rect GraphCore::edgeLabelRect(const Edge& edge) const {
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
  if (modMath::LineIntersectsRect(s, t, labelRect(*target), end)) return true;
  return modMath::LineIntersectsRect(s, t, outlineRect(*target), end);
}

// ---- co-ordinates and snapping

int32_t GraphCore::clientToGraphX(double v) const { return roundHalfEven(v + scrollX_); }
int32_t GraphCore::clientToGraphY(double v) const { return roundHalfEven(v + scrollY_); }
int32_t GraphCore::graphToClientX(double v) const { return roundHalfEven(v - scrollX_); }
int32_t GraphCore::graphToClientY(double v) const { return roundHalfEven(v - scrollY_); }

Rect GraphCore::graphToClientRect(const Rect& r) const {
  return Rect{graphToClientX(r.left), graphToClientY(r.top), graphToClientX(r.right), graphToClientY(r.bottom)};
}

Rect GraphCore::clientToGraphRect(const Rect& r) const {
  return Rect{clientToGraphX(r.left), clientToGraphY(r.top), clientToGraphX(r.right), clientToGraphY(r.bottom)};
}

int32_t GraphCore::snap(int64_t v) const {
  if (!snapToGrid || gridSize <= 0) return checkedAdd(v, 0);
  const int32_t g = gridSize;
  const int32_t rounded = roundHalfEven(static_cast<double>(g) / 2.0 + static_cast<double>(v));
  return checkedMul(g, rounded / g);
}

int32_t GraphCore::scaleWidth() const { return clientRect(services_.window).right; }
int32_t GraphCore::scaleHeight() const { return clientRect(services_.window).bottom; }

int32_t GraphCore::graphWidth() const {
  int32_t right = 0;
  for (const auto& [key, node] : nodes_.items()) right = std::max(right, boundsRect(*node).right);
  return right;
}

int32_t GraphCore::graphHeight() const {
  int32_t bottom = 0;
  for (const auto& [key, node] : nodes_.items()) bottom = std::max(bottom, boundsRect(*node).bottom);
  return bottom;
}

// ---- node and edge members

void GraphCore::checkPosition(int64_t value) const {
  // Positions go into the model's 16-bit fields; wrapping there would move the page elsewhere.
  if (value < -kPositionLimit - 1 || value > kPositionLimit) throw GraphError(kErrOverflow, "Overflow");
}

void GraphCore::setNodeX(Node& node, int64_t value) {
  const int32_t snapped = snap(value);
  checkPosition(snapped);
  node.x = snapped;
  geometryChanged();
}

void GraphCore::setNodeY(Node& node, int64_t value) {
  const int32_t snapped = snap(value);
  checkPosition(snapped);
  node.y = snapped;
  geometryChanged();
}

float GraphCore::nodeLeft(const Node& node) const { return static_cast<float>(graphToClientX(node.x)); }
float GraphCore::nodeTop(const Node& node) const { return static_cast<float>(graphToClientY(node.y)); }

// The grid lies in graph co-ordinates (its dots are drawn there, and drops snap there), so a
// client position is turned into graph co-ordinates before it snaps: a snapped node stays on the
// grid however far the view is scrolled.
void GraphCore::setNodeLeft(Node& node, float value) {
  const int32_t graph = snap(clientToGraphX(roundHalfEven(value)));
  checkPosition(graph);
  node.x = graph;
  geometryChanged();
}

void GraphCore::setNodeTop(Node& node, float value) {
  const int32_t graph = snap(clientToGraphY(roundHalfEven(value)));
  checkPosition(graph);
  node.y = graph;
  geometryChanged();
}

void GraphCore::moveNode(Node& node, int64_t dx, int64_t dy) {
  const int32_t x = snap(checkedAdd(node.x, dx));
  const int32_t y = snap(checkedAdd(node.y, dy));
  checkPosition(x);
  checkPosition(y);
  node.x = x;
  node.y = y;
  geometryChanged();
}

void GraphCore::setNodeKey(const NodePtr& node, const std::string& key) {
  if (node->key.empty() || !node->inGraph) {
    node->key = key;
    return;
  }
  if (key == node->key) return;
  const std::string old = node->key;
  // Refused before anything changes when another node has the key.
  const NodePtr holder = nodes_.find(key);
  if (holder != nullptr && holder != node) throw GraphError(kErrKeyInUse, "This key is already associated with an element of this collection");
  // The edges to re-key, and that their new keys are free.
  struct Rekey {
    EdgePtr edge;
    std::string from, to;
  };
  std::vector<Rekey> rekeys;
  for (const auto& [edgeKeyText, edge] : edges_.items()) {
    std::string from = edge->fromNode == old ? key : edge->fromNode;
    std::string to = edge->toNode == old ? key : edge->toNode;
    if (from != edge->fromNode || to != edge->toNode) rekeys.push_back({edge, from, to});
  }
  for (const Rekey& r : rekeys) {
    const EdgePtr other = edges_.find(edgeKey(r.from, r.to));
    const bool moving = std::any_of(rekeys.begin(), rekeys.end(), [&](const Rekey& m) { return m.edge == other; });
    if (other != nullptr && !moving) throw GraphError(kErrKeyInUse, "This key is already associated with an element of this collection");
  }
  for (const Rekey& r : rekeys) edges_.remove(edgeKey(r.edge->fromNode, r.edge->toNode));
  for (const Rekey& r : rekeys) {
    r.edge->fromNode = r.from;
    r.edge->toNode = r.to;
    edges_.add(edgeKey(r.from, r.to), r.edge);
  }
  nodes_.remove(old);
  nodes_.add(key, node);
  node->key = key;
  geometryChanged();
}

void GraphCore::raiseSelChange() {
  if (services_.events != nullptr) services_.events->SelChange();
}

void GraphCore::setNodeSelected(Node& node, bool selected) {
  if (!allowSelection || node.selected == selected) return;
  node.selected = selected;
  const Rect icon = graphToClientRect(iconRect(node));
  invalidate(&icon, false);
  const Rect label = graphToClientRect(labelRect(node));
  invalidate(&label, false);
  raiseSelChange();
}

void GraphCore::setNodeLabel(Node& node, const std::string& label) {
  node.label = label;
  geometryChanged();
}

void GraphCore::setNodeEditLabel(Node& node, const std::string& label) {
  node.label = label;
  geometryChanged();
  invalidateEdgesOf(node.key, true);
}

void GraphCore::refreshNode(const Node& node) { invalidateNode(node, true); }

void GraphCore::setEdgeSelected(Edge& edge, bool selected) {
  if (!allowSelection || edge.selected == selected) return;
  edge.selected = selected;
  invalidateEdge(edge, false);
}

bool GraphCore::ensureVisible(const Node& node) {
  ScrollBars& bars = scrollBars();
  bool result = false;
  for (;;) {
    const int32_t top = graphToClientY(node.y);
    const int32_t bottom = graphToClientY(static_cast<double>(node.y) + nodeHeight());
    const int32_t left = graphToClientX(node.x);
    const int32_t right = graphToClientX(static_cast<double>(node.x) + nodeWidth());
    const int32_t width = scaleWidth();
    const int32_t height = scaleHeight();
    if (top - 32 >= 0 && bottom + 32 <= height && left - 32 >= 0 && right + 32 <= width) return result;
    const int32_t beforeH = bars.Value(efsHorizontal);
    const int32_t beforeV = bars.Value(efsVertical);
    bars.setEventsEnabled(false);
    bool stop = false;
    if (top - 32 < 0) {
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
    const bool moved = bars.Value(efsHorizontal) != beforeH || bars.Value(efsVertical) != beforeV;
    bars.setEventsEnabled(true);
    // A node that cannot come fully into view would scroll back and forth for ever.
    if (stop || !moved) return result;
    result = true;
  }
}

NodePtr GraphCore::addNode(const std::string& key, int32_t imageIndex, const std::string& label, int32_t left,
                           int32_t top) {
  auto node = std::make_shared<Node>();
  node->owner = link_;
  setNodeLeft(*node, static_cast<float>(left));
  setNodeTop(*node, static_cast<float>(top));
  node->key = key;
  node->label = label.empty() ? key : label;
  node->imageIndex = imageIndex - 1;
  nodes_.add(key, node);
  node->inGraph = true;
  geometryChanged();
  invalidateNode(*node, false);
  updateScrollRanges();
  return node;
}

void GraphCore::removeNode(const std::string& key) {
  const NodePtr node = nodeOf(key);
  invalidateNode(*node, true);
  // The node's own key finds its edges, whatever letter case the caller used.
  std::vector<EdgePtr> own;
  for (const auto& [k, edge] : edges_.items()) {
    if (edge->toNode == node->key || edge->fromNode == node->key) own.push_back(edge);
  }
  for (const EdgePtr& edge : own) removeEdge(edge->fromNode, edge->toNode);
  nodes_.remove(key);
  node->inGraph = false;
  geometryChanged();
  updateScrollRanges();
}

EdgePtr GraphCore::addEdge(const std::string& from, const std::string& to) {
  // An edge names existing nodes; refused before it is added.
  nodeOf(from);
  nodeOf(to);
  auto edge = std::make_shared<Edge>();
  edge->owner = link_;
  edge->fromNode = from;
  edge->toNode = to;
  edges_.add(edgeKey(from, to), edge);
  edge->inGraph = true;
  invalidateEdge(*edge, false);
  return edge;
}

void GraphCore::removeEdge(const std::string& from, const std::string& to) {
  const EdgePtr edge = edges_.find(edgeKey(from, to));
  if (edge == nullptr) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
  invalidateEdge(*edge, true);
  edges_.remove(edgeKey(from, to));
  edge->inGraph = false;
}

void GraphCore::clear() {
  for (const auto& [key, edge] : edges_.items()) edge->inGraph = false;
  edges_.clear();
  for (const auto& [key, node] : nodes_.items()) node->inGraph = false;
  nodes_.clear();
  geometryChanged();
  scrollX_ = 0;
  scrollY_ = 0;
  resize();
}

// ---- invalidation

void GraphCore::invalidate(const Rect* clientArea, bool erase) { invalidateRect(services_.window, clientArea, erase); }

void GraphCore::invalidateNode(const Node& node, bool erase) {
  const Rect r = graphToClientRect(boundsRect(node));
  invalidate(&r, erase);
}

void GraphCore::invalidateEdge(const Edge& edge, bool erase) {
  const Rect r = graphToClientRect(edgeBoundsRect(edge));
  invalidate(&r, erase);
}

void GraphCore::invalidateEdgesOf(const std::string& key, bool erase) {
  for (const auto& [k, edge] : edges_.items()) {
    if (edge->fromNode == key || edge->toNode == key) invalidateEdge(*edge, erase);
  }
}

// ---- hit tests and selection

namespace {
constexpr int32_t kCell = 64;
int32_t cellOf(int32_t v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
}  // namespace

const std::vector<GraphCore::IndexEntry>& GraphCore::candidatesAt(Point graph) const {
  // The font and the icon list size every node; a change through their objects counts too.
  if (indexVersion_ != geometryVersion_ || FontsDiffer(indexFont_, *nodeFont) || indexImageList_ != imageList) {
    index_.clear();
    indexFont_ = *nodeFont;
    indexImageList_ = imageList;
    const auto& items = nodes_.items();
    for (size_t i = 0; i < items.size(); ++i) {
      const Node& node = *items[i].second;
      const Rect hit = hitRect(node);
      const Rect label = labelRect(node);
      const Rect all{std::min(hit.left, label.left), std::min(hit.top, label.top), std::max(hit.right, label.right),
                     std::max(hit.bottom, label.bottom)};
      for (int32_t cy = cellOf(all.top); cy <= cellOf(all.bottom - 1); ++cy) {
        for (int32_t cx = cellOf(all.left); cx <= cellOf(all.right - 1); ++cx)
          index_[{cx, cy}].push_back(IndexEntry{i, hit, label});
      }
    }
    indexVersion_ = geometryVersion_;
  }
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
    if (hit && (answer == nullptr || node->selected)) answer = node;
  }
  return answer;
}

NodePtr GraphCore::nodeLabelAtPoint(Point graph) const {
  const auto& items = nodes_.items();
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
  const auto items = nodes_.items();
  for (const auto& [key, node] : items) {
    const bool meets = modMath::RectsIntersect(outlineRect(*node), graph) || modMath::RectsIntersect(labelRect(*node), graph);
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
  ignoreCaptureChange_ = true;
  endRubberBand();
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
    int16_t b = button;
    int16_t s = shift;
    float ex = x;
    float ey = y;
    if (services_.events != nullptr) services_.events->MouseDown(b, s, ex, ey);
  };
  if (mouseDownNode_ == nullptr) {
    deselectAllNodes();
    raiseMouseDown();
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
  if (button == 2 && node->selected) {
    trace("Button = vbRightButton And m_MouseDownNode.Selected");
  } else if (ctrl) {
    setNodeSelected(*node, !node->selected);
  } else if (button == 1 && onLabel && allowNodeLabelEdit && node->selected) {
    setRedraw(false);
    deselectAllNodes();
    setNodeSelected(*node, true);
    setRedraw(true);
    beginEdit(node);
    return;
  } else {
    if (!node->selected) {
      setNodeSelected(*node, true);
      for (const auto& [key, other] : std::vector(nodes_.items())) {
        if (other != node) setNodeSelected(*other, false);
      }
      refresh(false);
    }
    if (allowNodeDrag) {
      if (services_.drag != nullptr && services_.drag->dragDetect(mouseDownPoint_)) {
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
        for (const auto& [key, other] : std::vector(nodes_.items())) {
          if (other != node) setNodeSelected(*other, false);
        }
        refresh(false);
      }
    }
  }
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
  if (band_ == nullptr) return;
  band_->pt2 = Point{roundHalfEven(x), roundHalfEven(y)};
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::mouseUp(int16_t button, int16_t shift, float x, float y) {
  trace("UserControl_MouseUp");
  if (!runMode || editing_) return;
  mouseDownNode_ = nullptr;
  if (band_ == nullptr) {
    if ((shift & 2) == 0 && selNodeCount() > 1 && button != 2) deselectAllNodes();
  } else {
    endRubberBand();
  }
  if (services_.events != nullptr) services_.events->MouseUp(button, shift, x, y);
}

void GraphCore::endRubberBand() {
  if (band_ == nullptr) return;
  band_->visible = false;
  band_.reset();
  mouseDownNode_ = nullptr;
  if (services_.window != 0 && captureWindow() == services_.window) releaseCapture();
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::captureChanged() {
  if (!runMode) return;
  trace(std::string("OnCaptureChanged: ") + (ignoreCaptureChange_ ? "True" : "False"));
  if (!ignoreCaptureChange_) endRubberBand();
  ignoreCaptureChange_ = false;
}

void GraphCore::keyDown(int16_t keyCode, int16_t shift) {
  if (!runMode) return;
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

// ---- node drag

void GraphCore::dragStart(DataObject& data, int32_t& allowedEffects) {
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
  draggingNodes_ = false;
}

Point GraphCore::dragDisplacement(float x, float y) const {
  return Point{roundHalfEven(scrollX_ + x - (mouseDownScroll_.x + mouseDownPoint_.x)),
               roundHalfEven(scrollY_ + y - (mouseDownScroll_.y + mouseDownPoint_.y))};
}

void GraphCore::dragOver(DataObject& data, int32_t& effect, int16_t button, int16_t shift, float x, float y,
                         int16_t state, Point cursorClient) {
  if (draggingNodes_) {
    const Point d = dragDisplacement(x, y);
    bool refused = false;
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
      drawDragOutlines(d.x, d.y, true, false);
      autoScrollStep(cursorClient);
      drawDragOutlines(d.x, d.y, false, true);
    } else if (state == 1) {
      dropScrollTimer();
      drawDragOutlines(d.x, d.y, true, false);
    }
    if (refused) {
      effect = 0;
      return;
    }
  }
  if (services_.events != nullptr) services_.events->OLEDragOver(data, effect, button, shift, x, y, state);
}

void GraphCore::dragDrop(DataObject& data, int32_t& effect, int16_t button, int16_t shift, float x, float y) {
  dropScrollTimer();
  if (mouseDownNode_ != nullptr && draggingNodes_) {
    drawDragOutlines(0, 0, true, false);
    const Point d = dragDisplacement(x, y);
    redraw = false;
    // Painting comes back even when a host's handler fails.
    struct RedrawBack {
      GraphCore* core;
      ~RedrawBack() { core->redraw = true; }
    } back{this};
    for (const auto& [key, node] : std::vector(nodes_.items())) {
      if (!node->selected) continue;
      invalidateNode(*node, true);
      invalidateEdgesOf(node->key, true);
      moveNode(*node, d.x, d.y);
      invalidateNode(*node, false);
      invalidateEdgesOf(node->key, false);
      refresh(false);
      if (services_.events != nullptr) services_.events->NodeMoved(node);
    }
    mouseDownNode_ = nullptr;
  }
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
  label.left = icon.left + (icon.right - icon.left) / 2 - lw / 2;
  label.top = icon.bottom + 4;
  label.right = label.left + lw;
  label.bottom = icon.bottom + lh + 4;
  if (erase) node.outlineShown = false;
  if (draw) node.outlineShown = true;
  node.dragIcon = icon;
  node.dragLabel = label;
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::autoScrollStep(Point cursor) {
  const int32_t width = scaleWidth();
  const int32_t height = scaleHeight();
  int32_t vertical = -1;
  int32_t horizontal = -1;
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
    dropScrollTimer();
    return;
  }
  if (scrollTimer_ == nullptr && services_.makeTimer) {
    scrollTimer_ = services_.makeTimer();
    scrollTimerTicks_ = 0;
    if (scrollTimer_ != nullptr) {
      IConnectionPointContainer* container = nullptr;
      if (SUCCEEDED(scrollTimer_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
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
  if (scrollTimerTicks_ <= 1) return;
  ScrollBars& bars = scrollBars();
  auto step = [&](int32_t bar, int32_t request, uint32_t message) {
    if (request < 0) return;
    if (request == static_cast<int32_t>(SB_LINEDOWN) && bars.Value(bar) >= bars.Max(bar) - bars.Page(bar))
      bars.setMax(bar, bars.Max(bar) + bars.SmallChange(bar));
    sendMessage(services_.window, message, static_cast<uint32_t>(request), 0);
  };
  step(efsVertical, vertical, WM_VSCROLL);
  step(efsHorizontal, horizontal, WM_HSCROLL);
}

void GraphCore::autoScrollTick() { ++scrollTimerTicks_; }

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

// ---- label editing

void GraphCore::startNodeLabelEdit() {
  for (const auto& [key, node] : nodes_.items()) {
    if (node->selected) {
      beginEdit(node);
      return;
    }
  }
}

void GraphCore::endNodeLabelEdit() {
  if (editing_) endEdit(true);
}

void GraphCore::beginEdit(const NodePtr& node) {
  // One edit at a time: a second start while one runs is ignored.
  if (editor_.item != nullptr || node == nullptr) return;
  bool cancel = false;
  trace("-->BeforeNodeLabelEdit");
  editing_ = true;
  if (services_.events != nullptr) {
    try {
      services_.events->BeforeNodeLabelEdit(node->label, cancel);
    } catch (...) {
      editing_ = false;
      throw;
    }
  }
  if (cancel) editing_ = false;
  trace("BeforeNodeLabelEdit-->");
  if (cancel) return;
  editor_.item = node;
  node->isBeingEditted = true;
  editor_.oldLabel = node->label;
  setNodeEditLabel(*node, "");
  const Rect text = labelRect(*node);
  editor_.centreX = graphToClientX(text.left + (text.right - text.left) / 2);
  editor_.box.top = graphToClientY(text.top) - 2;
  editBoxChanged(editor_.oldLabel);
  editor_.boxVisible = true;
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::editBoxChanged(const std::string& text) {
  editor_.boxText = text;
  int32_t tw = 0;
  int32_t th = 0;
  labelTextSize(text + "WW", *nodeFont, tw, th);
  editor_.box.bottom = editor_.box.top + th;
  editor_.box.left = editor_.centreX - tw / 2;
  editor_.box.right = editor_.box.left + tw;
}

void GraphCore::endEdit(bool keepChange) {
  // Ended once, also when a handler of the end asks again.
  if (editor_.item == nullptr || editor_.ending) return;
  editor_.ending = true;
  const NodePtr item = editor_.item;
  struct Finish {
    GraphCore* core;
    NodePtr item;
    ~Finish() {
      core->editor_.boxVisible = false;
      item->isBeingEditted = false;
      core->editor_.item = nullptr;
      core->editor_.ending = false;
      core->editing_ = false;
      if (core->services_.overlayChanged) core->services_.overlayChanged();
    }
  } finish{this, item};
  bool cancel = !keepChange;
  setNodeEditLabel(*item, cancel ? editor_.oldLabel : editor_.boxText);
  std::string newLabel = editor_.boxText;
  trace("-->AfterNodeLabelEdit");
  if (services_.events != nullptr) services_.events->AfterNodeLabelEdit(editor_.oldLabel, newLabel, cancel);
  trace("AfterNodeLabelEdit-->");
  refresh(false);
  editing_ = false;
  setNodeEditLabel(*item, cancel ? editor_.oldLabel : editor_.boxText);
  editor_.boxVisible = false;
  item->isBeingEditted = false;
  refreshNode(*item);
}

// ---- scrolling

ScrollBars& GraphCore::scrollBars() {
  if (scrollBars_ != nullptr) return *scrollBars_;
  scrollBars_ = new ScrollBars(services_.subclass, [this](int32_t bar, bool scrolling) { onScrollBarChange(bar, scrolling); });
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
  for (const auto& [key, node] : nodes_.items()) {
    right = std::max(right, checkedAdd(node->x, width));
    bottom = std::max(bottom, checkedAdd(node->y, height));
  }
  ScrollBars& bars = scrollBars();
  ScrollInfo vertical;
  vertical.min = 0;
  vertical.max = bottom + 36;
  vertical.page = static_cast<uint32_t>(std::max(scaleHeight(), 0));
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

// ---- painting

void GraphCore::refresh(bool clearFirst) {
  pendingErase_ = pendingErase_ || clearFirst;
  if (!(runMode && redraw && enabled)) return;
  if (pendingErase_) invalidate(nullptr, true);
  updateWindow(services_.window);
  pendingErase_ = false;
}

void GraphCore::setRedraw(bool value) {
  redraw = value;
  if (value) refresh(false);
  updateWindow(services_.window);
}

void GraphCore::paint(Canvas& canvas, const Rect& update, bool erase) {
  const int32_t back = translateColor(backColor);
  if (erase) {
    if (hasPicture) {
      const Rect client = clientRect(services_.window);
      const int32_t sx = roundHalfEven(scrollX_);
      const int32_t sy = roundHalfEven(scrollY_);
      const int32_t originX = pictureWidth > 0 ? sx % pictureWidth : 0;
      const int32_t originY = pictureHeight > 0 ? sy % pictureHeight : 0;
      for (const TilePiece& piece :
           TileBitmap(0, 0, client.right, client.bottom, pictureWidth, pictureHeight, originX, originY))
        canvas.copyBackground(piece.x, piece.y, piece.width, piece.height, piece.fromX, piece.fromY);
    } else {
      canvas.fillRect(update, back);
    }
  }
  draw(canvas, update, back);
}

void GraphCore::draw(Canvas& canvas, const Rect& clip, int32_t labelBrush, const Rect* area) {
  const Rect client = area != nullptr ? *area : clientRect(services_.window);
  if (showGrid && gridSize > 0) {
    const int32_t g = gridSize;
    const int32_t sx = roundHalfEven(scrollX_);
    const int32_t sy = roundHalfEven(scrollY_);
    const int32_t x0 = g - (sx % g) - 1;
    const int32_t y0 = g - (sy % g) - 1;
    const int32_t grid = translateColor(gridColor);
    const int32_t right = std::min(client.right, clip.right);
    const int32_t bottom = std::min(client.bottom, clip.bottom);
    for (int32_t y = y0; y <= bottom; y += g) {
      if (y < clip.top) continue;
      for (int32_t x = x0; x <= right; x += g) {
        if (modMath::PointInRect(clip, x, y)) canvas.setPixel(x, y, grid);
      }
    }
  }
  for (const auto& [key, edge] : edges_.items()) drawEdge(canvas, *edge);
  std::vector<const Node*> selected;
  for (const auto& [key, node] : nodes_.items()) {
    if (node->selected) {
      selected.push_back(node.get());
    } else {
      drawNode(canvas, *node, clip, labelBrush);
    }
  }
  for (const Node* node : selected) drawNode(canvas, *node, clip, labelBrush);
}

void GraphCore::drawEdge(Canvas& canvas, const Edge& edge) {
  const int32_t color = translateColor(edge.selected ? edgeSelectionColor : edgeColor);
  const NodePtr from = nodeOf(edge.fromNode);
  const Point c = centerPoint(*from);
  const Point start{graphToClientX(c.x), graphToClientY(c.y)};
  ArrowShape head = *arrow;
  if (edge.fromNode != edge.toNode) {
    Point end{};
    // Overlapping nodes give no end point; there is nothing between them to draw.
    if (!edgeEndPoint(edge, end)) return;
    const Point tip{graphToClientX(end.x), graphToClientY(end.y)};
    canvas.line(start, tip, color);
    head.tip = tip;
    head.angle = modMath::Angle(start, tip);
  } else {
    const int32_t cx = start.x;
    const int32_t ty = graphToClientY(from->y);
    canvas.ellipse(Rect{cx + 3, ty - 11, cx + 25, ty + 11}, color);
    head.tip = Point{cx + 3, ty};
    head.angle = modMath::Angle(Point{cx + 10, ty - 10}, head.tip);
  }
  canvas.fillPolygon(head.polygon(), color);
}

void GraphCore::drawNode(Canvas& canvas, const Node& node, const Rect& clip, int32_t labelBrush) {
  const bool selectedLook = node.selected && !hideNodeSelection;
  if (modMath::RectsIntersect(graphToClientRect(outlineRect(node)), clip)) {
    const int32_t list = imageList != 0 ? imageList
                         : services_.imageLists != nullptr ? services_.imageLists->defaultImageList()
                                                           : 0;
    canvas.drawImage(list, node.imageIndex, Point{graphToClientX(node.x), graphToClientY(node.y)}, selectedLook);
  }
  const Rect label = graphToClientRect(labelRect(node));
  if (!modMath::RectsIntersect(label, clip)) return;
  constexpr uint32_t flags = DT_CENTER | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL;
  if (!selectedLook) {
    canvas.fillRect(label, labelBrush);
    canvas.drawText(label, node.label, *nodeFont, translateColor(nodeFontColor), flags | DT_WORD_ELLIPSIS);
    return;
  }
  canvas.fillRect(label, static_cast<int32_t>(sysColor(COLOR_HIGHLIGHT)));
  canvas.drawText(label, node.label, *nodeFont, static_cast<int32_t>(sysColor(COLOR_HIGHLIGHTTEXT)), flags);
  canvas.focusRect(label);
}

void GraphCore::printTo(Canvas& canvas) {
  const int32_t sx = roundHalfEven(scrollX_);
  const int32_t sy = roundHalfEven(scrollY_);
  scrollX_ = 0;
  scrollY_ = 0;
  struct Back {
    GraphCore* core;
    int32_t x, y;
    ~Back() {
      core->scrollX_ = static_cast<float>(x);
      core->scrollY_ = static_cast<float>(y);
    }
  } back{this, sx, sy};
  const Rect area{0, 0, graphWidth(), graphHeight()};
  const Rect box{0, 0, area.right + 10, area.bottom + 10};
  canvas.fillRect(box, 0xFFFFFF);
  draw(canvas, area, 0xFFFFFF, &box);
}

}  // namespace graphview
