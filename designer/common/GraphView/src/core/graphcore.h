#pragma once
// The graph view without its pixels: one core over the pieces that can be read apart, each in
// its own files: the items and their keyed collections (items.h, keyedlist.h, collections.cpp),
// selection and hit tests (selection.cpp), node dragging (dragging.cpp), scrolling and extent
// (scrolling.cpp), label editing (labeleditor.h, labelediting.cpp) and painting through a Canvas
// (painting.cpp). It works on a window of the window layer (messages, invalidation, scroll bars)
// and raises the host's events (graphevents.h) in their order.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "geometry.h"
#include "grapherror.h"
#include "graphevents.h"
#include "items.h"
#include "keyedlist.h"
#include "labeleditor.h"
#include "platform/com/connectionpoint.h"
#include "services.h"

namespace graphview {

// The two window scroll bars as the control sees them, with line and page steps (scrollbars.h).
class ScrollBars;

class GraphCore {
 public:
  explicit GraphCore(Services services);
  ~GraphCore();
  GraphCore(const GraphCore&) = delete;
  GraphCore& operator=(const GraphCore&) = delete;

  // ---- properties
  bool runMode = true;
  uint32_t backColor = 0x8000000F;
  bool enabled = false;
  bool redraw = true;
  bool allowSelection = true;
  bool snapToGrid = false;
  bool showGrid = false;
  int32_t gridSize = 20;
  bool allowNodeDrag = false;
  bool allowNodeLabelEdit = false;
  bool hideNodeSelection = false;
  uint32_t edgeColor = 0;
  uint32_t edgeSelectionColor = 0;
  uint32_t nodeFontColor = 0;
  uint32_t edgeFontColor = 0;
  uint32_t gridColor = 0;
  // Shared with the font objects the control hands out.
  std::shared_ptr<Font> nodeFont = std::make_shared<Font>();
  std::shared_ptr<Font> edgeFont = std::make_shared<Font>();
  int32_t imageList = 0;
  bool hasPicture = false;
  int32_t pictureWidth = 0;
  int32_t pictureHeight = 0;

  // ---- collections
  KeyedList<Node>& nodes() { return nodes_; }
  KeyedList<Edge>& edges() { return edges_; }
  NodePtr addNode(const std::string& key, int32_t imageIndex, const std::string& label, int32_t left, int32_t top);
  void removeNode(const std::string& key);
  EdgePtr addEdge(const std::string& from, const std::string& to);
  void removeEdge(const std::string& from, const std::string& to);
  void clear();

  // ---- node and edge members
  void setNodeX(Node& node, int64_t value);
  void setNodeY(Node& node, int64_t value);
  float nodeLeft(const Node& node) const;
  float nodeTop(const Node& node) const;
  void setNodeLeft(Node& node, float value);
  void setNodeTop(Node& node, float value);
  void moveNode(Node& node, int64_t dx, int64_t dy);
  void setNodeKey(const NodePtr& node, const std::string& key);
  void setNodeSelected(Node& node, bool selected);
  void setNodeEditLabel(Node& node, const std::string& label);  // the editable label: edges follow
  void refreshNode(const Node& node);
  bool ensureVisible(const Node& node);
  void setEdgeSelected(Edge& edge, bool selected);
  int32_t nodeWidth() const;
  int32_t nodeHeight() const;

  // ---- geometry (graph co-ordinates)
  Point centerPoint(const Node& node) const;
  Rect iconRect(const Node& node) const;
  Rect hitRect(const Node& node) const;
  Rect labelRect(const Node& node) const;
  Rect outlineRect(const Node& node) const;
  Rect boundsRect(const Node& node) const;
  Rect edgeLabelRect(const Edge& edge) const;
  Rect edgeBoundsRect(const Edge& edge) const;
  bool edgeEndPoint(const Edge& edge, Point& end) const;
  // Shared with the control's EdgeArrow object.
  std::shared_ptr<ArrowShape> arrow = std::make_shared<ArrowShape>();

  // ---- co-ordinates and snapping
  int32_t clientToGraphX(double v) const;
  int32_t clientToGraphY(double v) const;
  int32_t graphToClientX(double v) const;
  int32_t graphToClientY(double v) const;
  Rect graphToClientRect(const Rect& r) const;
  Rect clientToGraphRect(const Rect& r) const;
  int32_t snap(int64_t v) const;
  int32_t scaleWidth() const;
  int32_t scaleHeight() const;
  int32_t graphWidth() const;
  int32_t graphHeight() const;
  float scrollX() const { return scrollX_; }
  float scrollY() const { return scrollY_; }

  // ---- hit tests and selection
  NodePtr nodeAtPoint(Point graph) const;
  NodePtr nodeLabelAtPoint(Point graph) const;
  EdgePtr edgeAtPoint(Point graph) const;
  NodePtr nodeHitTest(float x, float y) const;
  EdgePtr edgeHitTest(float x, float y) const;
  void selectNodesInRect(const Rect& graph);
  void deselectAllNodes();
  std::vector<std::string> selectedNodes() const;
  int32_t selNodeCount() const;

  // ---- input (client pixels; shift mask 1 Shift, 2 Ctrl, 4 Alt; buttons 1 left, 2 right)
  void mouseDown(int16_t button, int16_t shift, float x, float y);
  void mouseMove(int16_t button, int16_t shift, float x, float y);
  void mouseUp(int16_t button, int16_t shift, float x, float y);
  void keyDown(int16_t keyCode, int16_t shift);
  void keyUp(int16_t keyCode, int16_t shift);
  void keyPress(int16_t keyAscii);
  void dblClick();
  void captureChanged();

  // ---- node drag (the source's events and the control as drop target); state 0 enter, 1 leave, 2 over
  void dragStart(DataObject& data, int32_t& allowedEffects);
  void dragSetData(DataObject& data, int16_t& format);
  void dragGiveFeedback(int32_t& effect, bool& defaultCursors);
  void dragComplete(int32_t& effect);
  void dragOver(DataObject& data, int32_t& effect, int16_t button, int16_t shift, float x, float y, int16_t state,
                Point cursorClient);
  void dragDrop(DataObject& data, int32_t& effect, int16_t button, int16_t shift, float x, float y);
  bool draggingNodes() const { return draggingNodes_; }
  bool autoScrollTimerRunning() const { return scrollTimer_ != nullptr; }
  void autoScrollTick();

  // ---- label editing
  void startNodeLabelEdit();
  void endNodeLabelEdit();
  void beginEdit(const NodePtr& node);
  void endEdit(bool keepChange);
  void editBoxChanged(const std::string& text);
  const LabelEditor& labelEditor() const { return editor_; }
  bool editing() const { return editing_; }
  const FocusRect* rubberBand() const { return band_.get(); }

  // ---- scrolling
  ScrollBars& scrollBars();
  void updateScrollRanges();
  void scrollBy(int32_t dx, int32_t dy);
  void onScrollBarChange(int32_t bar, bool scrolling);
  void resize();

  // ---- painting
  // Refresh: paints what is owed now (ClearFirst asks for a full erase first).
  void refresh(bool clearFirst);
  void setRedraw(bool value);
  // The paint message: erase with the back colour or the picture, then Draw.
  void paint(Canvas& canvas, const Rect& update, bool erase);
  // Client area of the device: the window's, unless given.
  void draw(Canvas& canvas, const Rect& clip, int32_t labelBrush, const Rect* client = nullptr);
  // Draws the whole graph from graph (0, 0), as into a picture box.
  void printTo(Canvas& canvas);
  void invalidate(const Rect* clientArea, bool erase);
  bool pendingErase() const { return pendingErase_; }

  // Positions, labels, fonts or icon sizes changed: the hit-test index is built again when next
  // needed.
  void geometryChanged() { ++geometryVersion_; }
  void setNodeLabel(Node& node, const std::string& label);
  Services& services() { return services_; }
  HRESULT nodeFontObject(IDispatch** out) const { return services_.nodeFont ? services_.nodeFont(out) : E_NOTIMPL; }
  // What items and objects hold to reach the control; empty once it has gone.
  std::weak_ptr<GraphCore*> link() const { return link_; }
  void trace(const std::string& text) const;

 private:
  void checkPosition(int64_t value) const;
  void labelTextSize(const std::string& text, const Font& font, int32_t& width, int32_t& height) const;
  void endRubberBand();
  void drawDragOutlines(int32_t dx, int32_t dy, bool erase, bool draw);
  void dragOutline(Node& node, int32_t dx, int32_t dy, bool erase, bool draw);
  Point dragDisplacement(float x, float y) const;
  void dropScrollTimer();
  void autoScrollStep(Point cursorClient);
  void invalidateEdgesOf(const std::string& key, bool erase);
  void invalidateNode(const Node& node, bool erase);
  void invalidateEdge(const Edge& edge, bool erase);
  void raiseSelChange();
  void drawEdge(Canvas& canvas, const Edge& edge);
  void drawNode(Canvas& canvas, const Node& node, const Rect& clip, int32_t labelBrush);
  void moveContents(int32_t dx, int32_t dy);
  NodePtr nodeOf(const std::string& key) const;  // error 5 when missing
  // Nodes by cells of the graph, so a hit test looks at the few nodes near the point.
  struct IndexEntry;
  const std::vector<IndexEntry>& candidatesAt(Point graph) const;

  Services services_;
  ControlLink link_;
  KeyedList<Node> nodes_;
  KeyedList<Edge> edges_;
  float scrollX_ = 0;
  float scrollY_ = 0;
  int32_t lastScrollX_ = 0;
  int32_t lastScrollY_ = 0;
  bool pendingErase_ = false;
  NodePtr mouseDownNode_;
  Point mouseDownPoint_{};
  Point mouseDownScroll_{};
  bool editing_ = false;
  bool draggingNodes_ = false;
  bool ignoreCaptureChange_ = false;
  std::unique_ptr<FocusRect> band_;
  LabelEditor editor_;
  ScrollBars* scrollBars_ = nullptr;
  clsTimer* scrollTimer_ = nullptr;
  IConnectionPoint* scrollTimerPoint_ = nullptr;
  uint32_t scrollTimerCookie_ = 0;
  int32_t scrollTimerTicks_ = 0;
  IDispatch* scrollTimerSink_ = nullptr;
  uint64_t geometryVersion_ = 1;
  mutable uint64_t indexVersion_ = 0;
  struct IndexEntry {
    size_t position;
    Rect hit;
    Rect label;
  };
  mutable std::map<std::pair<int32_t, int32_t>, std::vector<IndexEntry>> index_;
  mutable Font indexFont_;
  mutable int32_t indexImageList_ = 0;
};

}  // namespace graphview
