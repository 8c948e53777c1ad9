#pragma once
// Input to the main window's workspace as the window system brings it, for tests offscreen.
#include <QApplication>
#include <QChildEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QObject>
#include <QPoint>
#include <QWidget>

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
    return false;
  }
  bool delivered = false;

 private:
  QWidget* target_;
  QPoint at_;
};

}  // namespace designertest
