#pragma once
// Input to the main window's workspace as the window system brings it, for tests offscreen.
#include <QApplication>
#include <QChildEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QWidget>
#include <functional>
#include <string>

#include "GraphViewLib.h"
#include "platform/com/bstr.h"
#include "platform/com/comptr.h"

namespace designertest {

// Node drags go through the window system's drag and drop, which the offscreen platform does
// not run: when the control starts its drag the test delivers the drag's move and drop itself.
class DropDeliverer final : public QObject {
 public:
  DropDeliverer(QWidget* target, QPoint at) : target_(target), at_(at) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ChildAdded || watched != target_ || delivered) return false;
    // The drag object joins the window while it is being made, before it knows its own type;
    // the window makes no other child that is not a widget.
    if (static_cast<QChildEvent*>(event)->child()->isWidgetType()) return false;
    delivered = true;
    QMimeData data;
    QDragEnterEvent enter(at_, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target_, &enter);
    QDragMoveEvent move(at_, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target_, &move);
    QDropEvent drop(at_, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target_, &drop);
    drag = static_cast<QChildEvent*>(event)->child();
    if (during) during();
    return false;
  }
  bool delivered = false;
  // The drag object, while it lives; and what to look at while the drag runs.
  QPointer<QObject> drag;
  std::function<void()> during;

 private:
  QWidget* target_;
  QPoint at_;
};

// The graph's node of that key, or null.
inline platform::ComPtr<GraphNode> nodeByKey(GraphView* graph, const std::string& key) {
  platform::ComPtr<Nodes> nodes;
  graph->get_Nodes(nodes.put());
  VARIANT index;
  VariantInit(&index);
  index.vt = VT_BSTR;
  index.bstrVal = platform::toBstr(key);
  platform::ComPtr<GraphNode> found;
  if (nodes) nodes->get_Item(index, found.put());
  VariantClear(&index);
  return found;
}

// The centre of a node's icon in workspace pixels.
inline QPointF centreOf(GraphNode* node) {
  float left = 0, top = 0;
  int32_t width = 0, height = 0;
  node->get_Left(&left);
  node->get_Top(&top);
  node->get_Width(&width);
  node->get_Height(&height);
  return {left + width / 2.0, top + height / 2.0};
}

}  // namespace designertest
