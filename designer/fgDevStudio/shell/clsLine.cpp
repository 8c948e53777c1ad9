/*
 * Shows a line over a window by toggling it in a child widget laid on top. clsLine holds the ends,
 * the pen settings and the visible flag; moving its ends runs draw(), which hands the overlay a
 * segment built from the current fields. The overlay keeps a list of segments and paints them in
 * order. Handing in an equal segment twice cancels it, so a line must be taken off while the
 * fields still describe it.
 */
#include "shell/clsLine.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <vector>

// The lines drawn over one window. Each is painted with its own raster operation onto what the
// window painted, so overlapping lines combine as they would on the window itself.
class clsLineOverlay : public QWidget {
 public:
  // Every field takes part in the comparison, the order of the ends included: a line from A to B
  // is not removed by one from B to A, nor by one in another colour.
  struct Segment {
    platform::Point from;
    platform::Point to;
    uint32_t color;
    int32_t width;
    int32_t style;
    int32_t mode;
    bool operator==(const Segment&) const = default;
  };

  // The overlay lets the mouse and the window's own picture through, and filters the window's
  // events to follow its size.
  explicit clsLineOverlay(QWidget* target) : QWidget(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    target->installEventFilter(this);
    setGeometry(target->rect());
    show();
    raise();
  }

  // Drawing a line that is there takes it away.
  void toggle(const Segment& segment) {
    auto found = std::find(segments_.begin(), segments_.end(), segment);
    if (found != segments_.end()) {
      segments_.erase(found);
    } else {
      segments_.push_back(segment);
    }
    setGeometry(parentWidget()->rect());
    // Raised again because a sibling widget created later would lie above the lines.
    raise();
    update();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    // The resize is only observed; the window still gets the event.
    return QWidget::eventFilter(watched, event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    for (const Segment& s : segments_) {
      // Red is in the lowest byte: 0x0000FF is red and 0xFF0000 is blue.
      QPen pen(QColor(s.color & 0xFF, (s.color >> 8) & 0xFF, (s.color >> 16) & 0xFF));
      // Width 0 is Qt's cosmetic pen, one pixel wide under any scaling; negative widths are
      // treated the same.
      pen.setWidth(std::max(0, s.width));
      pen.setStyle(penStyleOf(s.style));
      pen.setCapStyle(Qt::FlatCap);
      painter.setPen(pen);
      painter.setCompositionMode(modeOf(s.mode));
      painter.drawLine(QPoint(s.from.x, s.from.y), QPoint(s.to.x, s.to.y));
    }
  }

 private:
  static Qt::PenStyle penStyleOf(int32_t style) {
    switch (style) {
      case 1: return Qt::DashLine;
      case 2: return Qt::DotLine;
      case 3: return Qt::DashDotLine;
      case 4: return Qt::DashDotDotLine;
      case 5: return Qt::NoPen;
      default: return Qt::SolidLine;
    }
  }
  // The system's two-operand raster operations where the painter has them; copying otherwise.
  static QPainter::CompositionMode modeOf(int32_t mode) {
    switch (mode) {
      case 2: return QPainter::RasterOp_NotSourceAndNotDestination;
      case 3: return QPainter::RasterOp_NotSourceAndDestination;
      case 4: return QPainter::RasterOp_NotSource;
      case 5: return QPainter::RasterOp_SourceAndNotDestination;
      case 6: return QPainter::RasterOp_NotDestination;
      case 7: return QPainter::RasterOp_SourceXorDestination;
      case 8: return QPainter::RasterOp_NotSourceOrNotDestination;
      case 9: return QPainter::RasterOp_SourceAndDestination;
      case 10: return QPainter::RasterOp_NotSourceXorDestination;
      case 11: return QPainter::CompositionMode_Destination;
      case 12: return QPainter::RasterOp_NotSourceOrDestination;
      case 14: return QPainter::RasterOp_SourceOrNotDestination;
      case 15: return QPainter::RasterOp_SourceOrDestination;
      default: return QPainter::CompositionMode_SourceOver;
    }
  }

  std::vector<Segment> segments_;
};

// The window repaints what a line left on it.
clsLine::~clsLine() { delete overlay_.data(); }

// Only stores the ends and toggles nothing, unlike setPt1 and setPt2, so it belongs before the
// line is shown.
void clsLine::Init(platform::Point pt1, platform::Point pt2) {
  pt1_ = pt1;
  pt2_ = pt2;
}

void clsLine::setVisible(bool visible) {
  if (visible == visible_) return;
  draw();
  visible_ = visible;
}

void clsLine::setPt1(platform::Point point) {
  // A line on show is toggled off at its old end before the field changes, then toggled on at the
  // new one.
  draw();
  pt1_ = point;
  draw();
}

void clsLine::setPt2(platform::Point point) {
  draw();
  pt2_ = point;
  draw();
}

void clsLine::draw() {
  if (!visible_) return;
  QWidget* target = platform::windowWidget(window_);
  if (target == nullptr) return;
  // A line of no length puts no pixel down.
  if (pt1_ == pt2_) return;
  // The pointer is null before the first draw and again once the window has destroyed its child;
  // the new overlay starts with no lines.
  if (overlay_ == nullptr || overlay_->parentWidget() != target) overlay_ = new clsLineOverlay(target);
  overlay_->toggle({pt1_, pt2_, color_, width_, penStyle_, drawMode_});
}
