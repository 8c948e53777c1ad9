/*
 * Sets the mouse pointer for one window or for the whole application, and can keep the cursor
 * inside a screen rectangle. Pointer numbers pass through cursorOfPointer, which turns them into
 * Qt cursors for both setters. The window's number is kept as a property on its widget, while the
 * application-wide number is a file variable that also records whether a Qt override cursor is in
 * force. Clipping works through an event filter on the application, created at the first clip and
 * left idle by an empty rectangle.
 */
#include "platform/cursor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <iterator>

namespace platform {

namespace {

constexpr const char* kPointerProperty = "fgMousePointer";

int32_t screenPointer = mousepointer::kDefault;

// Moves the cursor back into the clip rectangle whenever a move takes it out.
class ClipFilter : public QObject {
 public:
  Rect area;

  // The right and bottom edges lie outside the area, so with left 0 and right 100 the cursor is
  // held between 0 and 99. The event itself is passed on, so widgets still see the move that went
  // out.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove && !area.empty()) {
      const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const QPoint kept(std::clamp(at.x(), area.left, area.right - 1), std::clamp(at.y(), area.top, area.bottom - 1));
      if (kept != at) QCursor::setPos(kept);
    }
    return QObject::eventFilter(watched, event);
  }
};

ClipFilter* clipFilter = nullptr;

}  // namespace

// The pointer number is an index into the shape table, valid from 0 to 15. The custom pointer is
// handled before the range check, and a missing icon then falls back to the arrow. On false, out
// is left untouched.
bool cursorOfPointer(int32_t pointer, const QImage* icon, QCursor* out) {
  static const Qt::CursorShape shapes[] = {
      Qt::ArrowCursor,     Qt::ArrowCursor,  Qt::CrossCursor,     Qt::IBeamCursor,   Qt::ArrowCursor,
      Qt::SizeAllCursor,   Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
      Qt::UpArrowCursor,   Qt::WaitCursor,   Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor,
      Qt::SizeAllCursor};
  if (pointer == mousepointer::kCustom) {
    if (icon == nullptr || icon->isNull()) {
      *out = QCursor(Qt::ArrowCursor);
    } else {
      // An icon's hot spot is its centre.
      *out = QCursor(QPixmap::fromImage(*icon), icon->width() / 2, icon->height() / 2);
    }
    return true;
  }
  if (pointer < 0 || pointer >= static_cast<int32_t>(std::size(shapes))) return false;
  *out = QCursor(shapes[pointer]);
  return true;
}

bool setWindowMousePointer(WindowHandle window, int32_t pointer, const QImage* icon) {
  QWidget* widget = windowWidget(window);
  QCursor cursor;
  if (widget == nullptr || !cursorOfPointer(pointer, icon, &cursor)) return false;
  widget->setProperty(kPointerProperty, pointer);
  // Unsetting, rather than setting an arrow, lets the widget show its parent's cursor again.
  if (pointer == mousepointer::kDefault) {
    widget->unsetCursor();
  } else {
    widget->setCursor(cursor);
  }
  return true;
}

int32_t windowMousePointer(WindowHandle window) {
  QWidget* widget = windowWidget(window);
  if (widget == nullptr) return mousepointer::kDefault;
  // A widget that never had a pointer set has no such property, which reads as 0.
  return widget->property(kPointerProperty).toInt();
}

bool setScreenMousePointer(int32_t pointer, const QImage* icon) {
  QCursor cursor;
  if (!cursorOfPointer(pointer, icon, &cursor)) return false;
  // Qt keeps override cursors on a stack, and this code holds at most one entry there. Going from
  // default to wait to cross and back to default runs set, change and restore, so a single restore
  // is enough.
  const bool overriding = screenPointer != mousepointer::kDefault;
  if (pointer == mousepointer::kDefault) {
    if (overriding) QApplication::restoreOverrideCursor();
  } else if (overriding) {
    QApplication::changeOverrideCursor(cursor);
  } else {
    QApplication::setOverrideCursor(cursor);
  }
  screenPointer = pointer;
  return true;
}

int32_t screenMousePointer() { return screenPointer; }

bool clipCursor(const Rect* screenArea) {
  // An empty rectangle lifts the clip just as null does. It must not get further, because
  // std::clamp needs a lower bound no greater than the upper one.
  if (screenArea == nullptr || screenArea->empty()) {
    if (clipFilter != nullptr) clipFilter->area = Rect{};
    return true;
  }
  // Where an application cannot place the cursor, nothing can keep it in.
  if (qApp == nullptr || QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  if (clipFilter == nullptr) {
    clipFilter = new ClipFilter;
    clipFilter->setParent(qApp);
    qApp->installEventFilter(clipFilter);
  }
  clipFilter->area = *screenArea;
  // The filter acts only on moves, so a cursor that is already outside has to be brought in here.
  const QPoint at = QCursor::pos();
  const QPoint kept(std::clamp(at.x(), screenArea->left, screenArea->right - 1),
                    std::clamp(at.y(), screenArea->top, screenArea->bottom - 1));
  if (kept != at) QCursor::setPos(kept);
  return true;
}

Rect cursorClip() { return clipFilter != nullptr ? clipFilter->area : Rect{}; }

}  // namespace platform
