// Nodes and edges: adding, removing, re-keying, their members and what they invalidate.
#include "graphcore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graphview {

using namespace platform;

// ---- node and edge members

void GraphCore::checkPosition(int64_t value) const {
  // Positions go into the model's 16-bit fields; wrapping there would move the page elsewhere.
  if (value < -kPositionLimit - 1 || value > kPositionLimit) throw GraphError(kErrOverflow, "Overflow");
}

// The value is snapped before it is checked, because rounding to the grid can carry it past the
// limit. A refused value throws before node.x is written. Only the geometry version changes here;
// repainting is left to the caller.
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
  // The scroll offset goes in before the snap. With a grid of 20 and a scroll of 30, client 17
  // becomes graph 47, which snaps to 40, so nodeLeft then reads 10 and not 17.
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

// Both co-ordinates are worked out and checked before either is stored, so a refused move leaves
// the node where it was. The sum is snapped, not the displacement: on a grid of 20, a node at 40
// moved by 5 stays at 40, and moved by 10 goes to 60.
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
  // A node that has no key yet or is outside the graph has no entry or edges under its key, so the
  // text is simply stored.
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
  // The new ends are only collected here. Nothing is changed until every check has passed, so a
  // refusal leaves nodes and edges as they were. A self edge gets both ends renamed.
  for (const auto& [edgeKeyText, edge] : edges_.items()) {
    std::string from = edge->fromNode == old ? key : edge->fromNode;
    std::string to = edge->toNode == old ? key : edge->toNode;
    if (from != edge->fromNode || to != edge->toNode) rekeys.push_back({edge, from, to});
  }
  for (const Rekey& r : rekeys) {
    const EdgePtr other = edges_.find(edgeKey(r.from, r.to));
    // A key held by an edge that is itself being re-keyed counts as free, since that edge gives it
    // up below.
    const bool moving = std::any_of(rekeys.begin(), rekeys.end(), [&](const Rekey& m) { return m.edge == other; });
    if (other != nullptr && !moving) throw GraphError(kErrKeyInUse, "This key is already associated with an element of this collection");
  }
  // All the edges leave their old keys before one takes a new key; removing and adding in turn
  // could collide with an edge still waiting. The old key is built from fromNode and toNode, so
  // these must not be changed earlier.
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
  // With allowSelection off, deselecting is ignored too. Setting the present state again neither
  // repaints nor raises SelChange.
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

// Edges are cut off at the label rectangle of their target (see edgeEndPoint), so a label of
// another size moves their ends and they must be repainted as well.
void GraphCore::setNodeEditLabel(Node& node, const std::string& label) {
  node.label = label;
  geometryChanged();
  invalidateEdgesOf(node.key, true);
}

void GraphCore::refreshNode(const Node& node) { invalidateNode(node, true); }

// Unlike a node, an edge repaints its whole bounds and raises no SelChange.
void GraphCore::setEdgeSelected(Edge& edge, bool selected) {
  if (!allowSelection || edge.selected == selected) return;
  edge.selected = selected;
  invalidateEdge(edge, false);
}

NodePtr GraphCore::addNode(const std::string& key, int32_t imageIndex, const std::string& label, int32_t left,
                           int32_t top) {
  auto node = std::make_shared<Node>();
  node->owner = link_;
  // The position is given in client pixels, and setting it may throw. This happens before the node
  // enters the collection, so a refused position adds nothing.
  setNodeLeft(*node, static_cast<float>(left));
  setNodeTop(*node, static_cast<float>(top));
  node->key = key;
  node->label = label.empty() ? key : label;
  // Callers count images from 1, the canvas from 0: image 1 is stored as 0, and 0 becomes -1.
  node->imageIndex = imageIndex - 1;
  nodes_.add(key, node);
  // Set only once the add has gone through; from then on setNodeKey treats a new key as a
  // re-keying of the collection.
  node->inGraph = true;
  geometryChanged();
  invalidateNode(*node, false);
  updateScrollRanges();
  return node;
}

void GraphCore::removeNode(const std::string& key) {
  const NodePtr node = nodeOf(key);
  // The area is worked out while the node still has its place. An unknown key has already thrown
  // in nodeOf, before anything changed.
  invalidateNode(*node, true);
  // The node's own key finds its edges, whatever letter case the caller used.
  std::vector<EdgePtr> own;
  // The edges are gathered first because removeEdge changes the list this loop walks through.
  for (const auto& [k, edge] : edges_.items()) {
    if (edge->toNode == node->key || edge->fromNode == node->key) own.push_back(edge);
  }
  // The edges must go while the node is still in the collection: removeEdge asks for their bounds,
  // and those look up both end nodes and throw when one is missing.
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
  // Invalidated before the removal, while both ends can still be looked up.
  invalidateEdge(*edge, true);
  edges_.remove(edgeKey(from, to));
  edge->inGraph = false;
}

void GraphCore::clear() {
  // Items can outlive the collections through shared pointers held elsewhere, so each is told that
  // it has left the graph.
  for (const auto& [key, edge] : edges_.items()) edge->inGraph = false;
  edges_.clear();
  for (const auto& [key, node] : nodes_.items()) node->inGraph = false;
  nodes_.clear();
  geometryChanged();
  // The scroll position goes back to the origin before resize runs, so that it starts from an
  // unscrolled, empty graph.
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
  // An edge is tested once for both ends, so a self edge is invalidated once. The keys are
  // compared exactly as stored in the edge.
  for (const auto& [k, edge] : edges_.items()) {
    if (edge->fromNode == key || edge->toNode == key) invalidateEdge(*edge, erase);
  }
}

}  // namespace graphview
