// Painting: refresh, the paint message, and drawing the grid, edges and nodes.
#include "graphcore.h"

#include <algorithm>
#include <cmath>

namespace graphview {

using namespace platform;

// ---- painting

void GraphCore::refresh(bool clearFirst) {
  // A request to erase is remembered while drawing is off, so refresh(true) followed later by
  // refresh(false) still erases once drawing is allowed.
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
  // The background colour also goes to draw as the brush behind the labels of nodes without the
  // selected look.
  const int32_t back = translateColor(backColor);
  if (erase) {
    if (hasPicture) {
      const Rect client = clientRect(services_.window);
      const int32_t sx = roundHalfEven(scrollX_);
      const int32_t sy = roundHalfEven(scrollY_);
      // The tiling moves with the scroll and wraps at the picture size: scroll 250 with a width of
      // 100 starts 50 pixels into the picture. A size of zero is kept away from the division.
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
    // The first grid column shifts with the scroll: a grid of 10 and a scroll of 25 give 10 - 5 -
    // 1 = 4, then 14, 24 and so on. Rows work the same way.
    const int32_t x0 = g - (sx % g) - 1;
    const int32_t y0 = g - (sy % g) - 1;
    const int32_t grid = translateColor(gridColor);
    const int32_t right = std::min(client.right, clip.right);
    const int32_t bottom = std::min(client.bottom, clip.bottom);
    for (int32_t y = y0; y <= bottom; y += g) {
      // Rows above the clip are passed over before their columns are walked; y still advances by
      // whole steps, so the grid stays aligned.
      if (y < clip.top) continue;
      for (int32_t x = x0; x <= right; x += g) {
        if (modMath::PointInRect(clip, x, y)) canvas.setPixel(x, y, grid);
      }
    }
  }
  // Edges go first so that the nodes, drawn later, lie over the lines that start at their centres.
  for (const auto& [key, edge] : edges_.items()) drawEdge(canvas, *edge);
  // Selected nodes are held back and drawn last, which puts them on top of the others; within each
  // group insertion order decides.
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
  // A copy, because tip and angle are set for each edge and the shared arrow must not change.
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
    // An edge from a node to itself is a circle of 22 pixels at the node's top. With centre x 100
    // and top 50 it spans 103 to 125 and 39 to 61, and the arrow tip sits on its leftmost point,
    // (103, 50).
    const int32_t cx = start.x;
    const int32_t ty = graphToClientY(from->y);
    canvas.ellipse(Rect{cx + 3, ty - 11, cx + 25, ty + 11}, color);
    head.tip = Point{cx + 3, ty};
    head.angle = modMath::Angle(Point{cx + 10, ty - 10}, head.tip);
  }
  canvas.fillPolygon(head.polygon(), color);
}

void GraphCore::drawNode(Canvas& canvas, const Node& node, const Rect& clip, int32_t labelBrush) {
  // With hideNodeSelection on, a selected node looks like any other, though draw still paints it
  // last.
  const bool selectedLook = node.selected && !hideNodeSelection;
  // Icon and label are tested against the clip separately, since an update may touch only one of
  // them.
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
    // Only labels without the selected look are shortened with an ellipsis; a selected one is
    // drawn with its full text.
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
  // The output starts at the graph's origin wherever the view is scrolled. Back restores the
  // scroll on leaving, also when drawing throws.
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
  // The white box is 10 pixels larger than the graph, so a graph of 200 by 100 gets 210 by 110.
  // The clip passed to draw stays at the graph's own size, which keeps grid points out of that
  // margin.
  const Rect box{0, 0, area.right + 10, area.bottom + 10};
  canvas.fillRect(box, 0xFFFFFF);
  draw(canvas, area, 0xFFFFFF, &box);
}

}  // namespace graphview
