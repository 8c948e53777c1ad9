#pragma once
// The control's window: Qt input goes to the graph core, the overlays (rubber band, drag
// outlines) are painted over the graph, and the in-place editor is a line edit child.
#include <QLineEdit>
#include <QWidget>
#include <functional>

#include "graphcore.h"

namespace graphview {

class GraphWindow final : public QWidget, public DragServices {
 public:
  GraphWindow();
  void attach(GraphCore* core) { core_ = core; }
  // Runs a routine under the control's trap (set by the control).
  std::function<void(const char* routine, const std::function<void()>& body)> trap;
  // Called when the window paints by its own default handling (the control takes its messages
  // back from there in run mode).
  std::function<void()> defaultPainted;
  // The container hid the window; the window gained (true) or lost the focus.
  std::function<void()> hidden;
  std::function<void(bool entered)> focusChanged;
  // Paints the overlays over what the core painted.
  void paintOverlays(QPainter& painter);
  void overlayChanged();
  QLineEdit* editBox() { return editBox_; }

  bool dragDetect(Point clientPoint) override;
  void runNodeDrag(const Rect& dragImage) override;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void guarded(const char* routine, const std::function<void()>& body);
  // The focus moved: reported when it enters the control or leaves it, not when it moves between
  // the window and its edit box.
  void focusMoved();
  GraphCore* core_ = nullptr;
  QLineEdit* editBox_ = nullptr;
  DataObject dragData_;
  bool focusInside_ = false;
};

}  // namespace graphview
