/*
 * Translates Qt input, focus and drag events into the button, shift, key and effect codes that the
 * graph core takes, and shows the core's label editor and outlines in return. Handlers do nothing
 * while `core_` is null, so events that come before `attach` are harmless. Most calls into the
 * core run through `guarded`, which gives the control's trap the routine name. `dragData_` is
 * filled by `runNodeDrag` and read again by the drop handlers when the node drag comes back over
 * this same window.
 */
#include "graphwindow.h"

#include <QApplication>
#include <QDrag>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <cstdio>
#include <QPainter>

#include "platform/window.h"
#include "nodedragmime.h"
#include "qtpainting.h"

namespace graphview {

namespace {

// One changed button, for press and release. Moves and drags use `buttonsOf`, which adds up the
// buttons held: left and middle together give 1 + 4 = 5. Other buttons give 0.
int16_t buttonOf(Qt::MouseButton button) {
  if (button == Qt::LeftButton) return 1;
  if (button == Qt::RightButton) return 2;
  if (button == Qt::MiddleButton) return 4;
  return 0;
}

int16_t buttonsOf(Qt::MouseButtons buttons) {
  int16_t out = 0;
  if (buttons & Qt::LeftButton) out |= 1;
  if (buttons & Qt::RightButton) out |= 2;
  if (buttons & Qt::MiddleButton) out |= 4;
  return out;
}

int16_t shiftOf(Qt::KeyboardModifiers modifiers) {
  int16_t out = 0;
  if (modifiers & Qt::ShiftModifier) out |= 1;
  if (modifiers & Qt::ControlModifier) out |= 2;
  if (modifiers & Qt::AltModifier) out |= 4;
  return out;
}

// Letters give the capital's code whatever the Shift state, since that travels separately through
// `shiftOf`. Function keys count up from 112, so F5 gives 112 + 4 = 116. A result of 0 means the
// key has no code here, and the callers then skip the key-down and key-up calls.
int16_t keyCodeOf(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<int16_t>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<int16_t>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<int16_t>(112 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Up: return 38;
    case Qt::Key_Down: return 40;
    case Qt::Key_Left: return 37;
    case Qt::Key_Right: return 39;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_Home: return 36;
    case Qt::Key_End: return 35;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Space: return 32;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    default: return 0;
  }
}

int32_t effectOf(Qt::DropAction action) {
  switch (action) {
    case Qt::CopyAction: return 1;
    case Qt::MoveAction: return 2;
    case Qt::LinkAction: return 4;
    default: return 0;
  }
}

// Turns a set of effects into a set of Qt actions, where `actionOf` must settle on one.
Qt::DropActions actionsOf(int32_t effects) {
  Qt::DropActions actions = Qt::IgnoreAction;
  if (effects & 1) actions |= Qt::CopyAction;
  if (effects & 2) actions |= Qt::MoveAction;
  if (effects & 4) actions |= Qt::LinkAction;
  return actions;
}

// The order of the tests decides when several bits are set: move wins over copy, and copy over
// link. Effects of 3 therefore give a move, which `runNodeDrag` relies on for the default action
// of its drag.
Qt::DropAction actionOf(int32_t effect) {
  if (effect & 2) return Qt::MoveAction;
  if (effect & 1) return Qt::CopyAction;
  if (effect & 4) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// Right and bottom are edges, while `QRect` takes a width and a height: left 10 and right 30
// become a width of 20.
QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

}  // namespace

// Mouse tracking is needed for moves with no button held to reach the core. The edit box is a
// child, so Qt deletes it with the window, and it stays hidden until `overlayChanged` finds the
// core's label editor visible.
GraphWindow::GraphWindow() {
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  editBox_ = new QLineEdit(this);
  editBox_->setObjectName(QStringLiteral("m_txtEditBox"));
  editBox_->setAlignment(Qt::AlignHCenter);
  editBox_->setFrame(true);
  editBox_->hide();
  editBox_->installEventFilter(this);
  // `textEdited` fires for the user's typing but not for `setText`, so the text that
  // `overlayChanged` writes into the box does not come back to the core as an edit.
  // `overlayChanged` then follows what the core made of the text, such as a new box size.
  QObject::connect(editBox_, &QLineEdit::textEdited, this, [this](const QString& text) {
    guarded("m_NodeLabelEditor_AfterLabelEdit: ", [&] {
      if (core_ != nullptr) core_->editBoxChanged(text.toStdString());
    });
    overlayChanged();
  });
}

// With a trap set, the trap decides how the body runs and what happens to its exceptions. Without
// one, exceptions end here, because they must not travel through Qt's event dispatch. Callers get
// no sign of a failure, so values they read afterwards keep what they held when the body stopped.
void GraphWindow::guarded(const char* routine, const std::function<void()>& body) {
  if (trap) {
    trap(routine, body);
    return;
  }
  try {
    body();
  } catch (...) {
  }
}

// Draws from the core's current state and keeps nothing itself, so a change to the band or to a
// node's outline shows only after a repaint, which `overlayChanged` requests. A node with its
// outline shown gets two rectangles, icon and label.
void GraphWindow::paintOverlays(QPainter& painter) {
  if (core_ == nullptr) return;
  QtCanvas canvas(painter, nullptr);
  if (const FocusRect* band = core_->rubberBand(); band != nullptr && band->visible) canvas.focusRect(band->rect());
  for (const auto& [key, node] : core_->nodes().items()) {
    if (!node->outlineShown) continue;
    canvas.focusRect(node->dragIcon);
    canvas.focusRect(node->dragLabel);
  }
}

// Brings the edit box in line with the core's label editor, then invalidates the whole window so
// the overlays are painted anew. The invalidation happens even without a core.
void GraphWindow::overlayChanged() {
  if (core_ != nullptr) {
    const LabelEditor& editor = core_->labelEditor();
    if (editor.boxVisible) {
      // The text is written only when it differs. Setting it on every call would move the caret
      // and select everything while the user types, as each typed character leads here.
      if (editBox_->text().toStdString() != editor.boxText) {
        editBox_->setText(QString::fromStdString(editor.boxText));
        editBox_->selectAll();
      }
      editBox_->setFont(toQFont(*core_->nodeFont));
      editBox_->setGeometry(toQRect(editor.box).adjusted(0, 0, 0, 4));
      // Focus is taken only at the moment the box appears, so later updates do not pull it back
      // from elsewhere.
      if (!editBox_->isVisible()) {
        editBox_->show();
        editBox_->setFocus(Qt::OtherFocusReason);
      }
    } else if (editBox_->isVisible()) {
      editBox_->hide();
    }
  }
  platform::invalidateRect(platform::windowHandle(this), nullptr, true);
}

// Sees the edit box's events before the box does. Return and Enter end the edit keeping the text,
// Escape ends it without, and all three are swallowed so the line edit does not act on them as
// well. Losing the focus counts as keeping the text.
bool GraphWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched != editBox_ || core_ == nullptr) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      const bool keep = key != Qt::Key_Escape;
      guarded("m_NodeLabelEditor_AfterLabelEdit: ", [&] { core_->endEdit(keep); });
      return true;
    }
  }
  // The focus report goes out before the edit is ended below, so `focusChanged` listeners run
  // while the label edit is still open.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) focusMoved();
  if (event->type() == QEvent::FocusOut && editBox_->isVisible()) {
    guarded("m_NodeLabelEditor_AfterLabelEdit: ", [&] { core_->endEdit(true); });
  }
  return QWidget::eventFilter(watched, event);
}

void GraphWindow::mousePressEvent(QMouseEvent* event) {
  if (core_ == nullptr) return;
  const QPointF at = event->position();
  guarded("UserControl_MouseDown: ", [&] {
    core_->mouseDown(buttonOf(event->button()), shiftOf(event->modifiers()), static_cast<float>(at.x()),
                     static_cast<float>(at.y()));
  });
}

void GraphWindow::mouseMoveEvent(QMouseEvent* event) {
  if (core_ == nullptr) return;
  const QPointF at = event->position();
  guarded("UserControl_MouseMove: ", [&] {
    core_->mouseMove(buttonsOf(event->buttons()), shiftOf(event->modifiers()), static_cast<float>(at.x()),
                     static_cast<float>(at.y()));
  });
}

void GraphWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (core_ == nullptr) return;
  const QPointF at = event->position();
  guarded("UserControl_MouseUp: ", [&] {
    core_->mouseUp(buttonOf(event->button()), shiftOf(event->modifiers()), static_cast<float>(at.x()),
                   static_cast<float>(at.y()));
  });
}

void GraphWindow::mouseDoubleClickEvent(QMouseEvent*) {
  if (core_ != nullptr) core_->dblClick();
}

// Key down comes first, then the character, if the key produced one. Pressing A without Shift
// gives `keyDown` 65 and `keyPress` 97. A comma has no key code, so it gives only `keyPress` 44.
// Only the first UTF-16 unit of the text is passed on.
void GraphWindow::keyPressEvent(QKeyEvent* event) {
  if (core_ == nullptr) return;
  const int16_t code = keyCodeOf(*event);
  if (code != 0) guarded("UserControl_KeyDown: ", [&] { core_->keyDown(code, shiftOf(event->modifiers())); });
  if (!event->text().isEmpty()) core_->keyPress(static_cast<int16_t>(event->text().at(0).unicode()));
}

void GraphWindow::keyReleaseEvent(QKeyEvent* event) {
  if (core_ == nullptr) return;
  const int16_t code = keyCodeOf(*event);
  if (code != 0) core_->keyUp(code, shiftOf(event->modifiers()));
}

void GraphWindow::resizeEvent(QResizeEvent*) {
  if (core_ != nullptr) guarded("UserControl_Resize: ", [&] { core_->resize(); });
}

void GraphWindow::paintEvent(QPaintEvent*) {
  // Reached only when the control does not paint itself (design mode): the window's own colour.
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (defaultPainted) defaultPainted();
}

void GraphWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (hidden) hidden();
}

void GraphWindow::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  focusMoved();
}

void GraphWindow::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  focusMoved();
}

// Both the window's own focus events and those of the edit box lead here. When focus passes from
// the window to the edit box, `now` is the box, `inside` stays true and nothing is reported. The
// flag is stored before the callback runs, so a callback that moves the focus again compares
// against the new state.
void GraphWindow::focusMoved() {
  // Qt names the new focus widget before it tells the old one.
  QWidget* now = QApplication::focusWidget();
  const bool inside = now != nullptr && (now == this || isAncestorOf(now));
  if (inside == focusInside_) return;
  focusInside_ = inside;
  if (focusChanged) focusChanged(inside);
}

// Blocks in a nested event loop until the pointer has moved far enough or a button is released.
// With a start distance of 10, a move of 6 across and 4 down already counts, since the two are
// added.
bool GraphWindow::dragDetect(Point clientPoint) {
  // The pointer leaving the drag rectangle with the button still down is a drag; a release first
  // is a click.
  const int distance = QApplication::startDragDistance();
  const QPoint start(clientPoint.x, clientPoint.y);
  // Without this test a button already released would leave the loop waiting for a release that
  // has passed.
  if (!(QApplication::mouseButtons() & Qt::LeftButton)) return false;
  QEventLoop loop;
  bool dragging = false;
  struct Watch final : QObject {
    std::function<bool(QEvent*)> on;
    bool eventFilter(QObject*, QEvent* event) override { return on(event); }
  } watch;
  // The filter sits on the application, so it sees mouse events sent to any widget. Global
  // positions are mapped back to this window to be comparable with `start`. Returning false lets
  // each event go on to its receiver, so this window's own mouse handlers still run during the
  // wait.
  watch.on = [&](QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
      const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      if ((at - start).manhattanLength() >= distance) {
        dragging = true;
        loop.quit();
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      loop.quit();
    }
    return false;
  };
  qApp->installEventFilter(&watch);
  loop.exec();
  qApp->removeEventFilter(&watch);
  return dragging;
}

// Collects the data, fills in promised formats, then blocks in the drag until it is dropped or
// cancelled. While it blocks, this window's own drag handlers can run and use `dragData_`.
void GraphWindow::runNodeDrag(const Rect& dragImage) {
  if (core_ == nullptr) return;
  (void)dragImage;
  int32_t allowed = 3;
  guarded("m_imgDragNode_OLEStartDrag: ", [&] { core_->dragStart(dragData_, allowed); });
  // Every format the host promised is asked of it now: a target in another process reads the
  // drag's data while this one waits in the drag, and gets all of it.
  std::vector<int16_t> promised;
  // An empty value marks a promised format. The formats are listed first and asked for afterwards,
  // because filling `dragData_` while walking it could upset the iteration.
  for (const auto& [format, value] : dragData_.data)
    if (value.empty()) promised.push_back(format);
  for (int16_t format : promised) {
    guarded("m_imgDragNode_OLESetData: ", [&] {
      int16_t asked = format;
      if (core_ != nullptr) core_->dragSetData(dragData_, asked);
    });
  }
  // The drag takes ownership of the mime data, and Qt disposes of the drag object after `exec`, so
  // neither is deleted here.
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  putDragData(*mime, dragData_);
  drag->setMimeData(mime);
  // If `allowed` is still 3, copy and move are offered and move is the default. The returned
  // action is the one the target settled on, and it tells the core how the drag ended.
  const Qt::DropAction result = drag->exec(actionsOf(allowed), actionOf(allowed));
  int32_t effect = effectOf(result);
  guarded("m_imgDragNode_OLECompleteDrag: ", [&] { core_->dragComplete(effect); });
}

void GraphWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (core_ == nullptr) return;
  // The control's own node drag brings its data along; only a foreign one is read.
  DataObject foreign = core_->draggingNodes() ? DataObject{} : dragDataOf(event->mimeData());
  // An own drag uses `dragData_` itself, so changes the core makes last through the drag. Foreign
  // data lives in a local that is read afresh for each event.
  DataObject& data = core_->draggingNodes() ? dragData_ : foreign;
  int32_t effect = effectOf(event->proposedAction());
  const QPointF at = event->position();
  guarded("UserControl_OLEDragOver: ", [&] {
    // The 0 after the position marks entering; `dragMoveEvent` passes 2 and `dragLeaveEvent`
    // passes 1 in the same place.
    core_->dragOver(data, effect, buttonsOf(event->buttons()), shiftOf(event->modifiers()),
                    static_cast<float>(at.x()), static_cast<float>(at.y()), 0, Point{at.toPoint().x(), at.toPoint().y()});
  });
  if (effect != 0) {
    event->setDropAction(actionOf(effect));
    event->accept();
  } else {
    event->ignore();
  }
}

void GraphWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (core_ == nullptr) return;
  // The control's own node drag brings its data along; only a foreign one is read.
  DataObject foreign = core_->draggingNodes() ? DataObject{} : dragDataOf(event->mimeData());
  DataObject& data = core_->draggingNodes() ? dragData_ : foreign;
  int32_t effect = effectOf(event->proposedAction());
  const QPointF at = event->position();
  guarded("UserControl_OLEDragOver: ", [&] {
    core_->dragOver(data, effect, buttonsOf(event->buttons()), shiftOf(event->modifiers()),
                    static_cast<float>(at.x()), static_cast<float>(at.y()), 2, Point{at.toPoint().x(), at.toPoint().y()});
  });
  // Feedback is asked for only when the nodes come from this control, and after `dragOver`, so it
  // gets the effect the core has just chosen.
  if (core_->draggingNodes()) {
    bool defaultCursors = true;
    guarded("m_imgDragNode_OLEGiveFeedback: ", [&] { core_->dragGiveFeedback(effect, defaultCursors); });
  }
  if (effect != 0) {
    event->setDropAction(actionOf(effect));
    event->accept();
  } else {
    event->ignore();
  }
}

void GraphWindow::dragLeaveEvent(QDragLeaveEvent*) {
  if (core_ == nullptr) return;
  int32_t effect = 0;
  guarded("UserControl_OLEDragOver: ", [&] { core_->dragOver(dragData_, effect, 0, 0, 0, 0, 1, Point{}); });
}

void GraphWindow::dropEvent(QDropEvent* event) {
  if (core_ == nullptr) return;
  // The control's own node drag brings its data along; only a foreign one is read.
  DataObject foreign = core_->draggingNodes() ? DataObject{} : dragDataOf(event->mimeData());
  DataObject& data = core_->draggingNodes() ? dragData_ : foreign;
  // Starts from the action already settled for the drop, where enter and move start from the
  // proposed one. For an own drag, the action set below is what `exec` returns in `runNodeDrag`.
  int32_t effect = effectOf(event->dropAction());
  const QPointF at = event->position();
  guarded("UserControl_OLEDragDrop: ", [&] {
    core_->dragDrop(data, effect, buttonsOf(event->buttons()), shiftOf(event->modifiers()),
                    static_cast<float>(at.x()), static_cast<float>(at.y()));
  });
  event->setDropAction(actionOf(effect));
  event->accept();
}

}  // namespace graphview
