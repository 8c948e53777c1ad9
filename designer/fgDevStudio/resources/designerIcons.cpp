/*
 * Paints the program's icons from vector shapes. Draw turns an id into a drawing function,
 * prepares a transparent pixmap of the wanted size and scales the painter, so the functions work
 * in fixed 32-unit coordinates. They leave pen and brush changed, and later shapes cover earlier
 * ones, so the order of the calls inside a function matters.
 */
#include "resources/designerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace designerIcons {

namespace {

// Every icon is drawn on a 32-unit grid and scaled to the size asked for.
void drawError(QPainter& paint) {
  paint.setPen(QPen(QColor(128, 0, 0), 1.2));
  paint.setBrush(QColor(220, 30, 30));
  paint.drawEllipse(QRectF(1.5, 1.5, 29, 29));
  paint.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap));
  paint.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
  paint.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
}

// The bar narrows from 3.6 units at the top to 1.8 at the foot; the dot is centred 4 units below
// it.
void drawWarning(QPainter& paint) {
  QPainterPath triangle;
  triangle.moveTo(16, 2);
  triangle.lineTo(30.5, 29);
  triangle.lineTo(1.5, 29);
  triangle.closeSubpath();
  paint.setPen(QPen(QColor(90, 70, 0), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  paint.setBrush(QColor(255, 215, 0));
  paint.drawPath(triangle);
  paint.setPen(Qt::NoPen);
  paint.setBrush(Qt::black);
  QPainterPath bar;
  bar.moveTo(14.2, 10);
  bar.lineTo(17.8, 10);
  bar.lineTo(16.9, 21);
  bar.lineTo(15.1, 21);
  bar.closeSubpath();
  paint.drawPath(bar);
  paint.drawEllipse(QPointF(16, 25), 1.9, 1.9);
}

void drawInformation(QPainter& paint) {
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(1.5, 1.5, 29, 22), 7, 7);
  QPainterPath tail;
  tail.moveTo(8, 22);
  tail.lineTo(6, 30.5);
  tail.lineTo(15, 22);
  tail.closeSubpath();
  paint.setPen(QPen(QColor(60, 60, 60), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  paint.setBrush(Qt::white);
  // Uniting the paths gives one outline. Drawn apart, a border would run across the place where
  // the tail, starting at y 22, overlaps the bubble, which ends at 23.5.
  paint.drawPath(bubble.united(tail));
  paint.setPen(Qt::NoPen);
  paint.setBrush(QColor(20, 60, 200));
  paint.drawEllipse(QPointF(16, 6.8), 2.0, 2.0);
  paint.drawRoundedRect(QRectF(14.2, 10, 3.6, 10.5), 1, 1);
  paint.drawRect(QRectF(12.5, 10, 3, 1.6));
  paint.drawRect(QRectF(12.5, 18.9, 7, 1.6));
}

void drawCylinder(QPainter& paint, const QColor& band) {
  paint.setPen(QPen(QColor(40, 40, 40), 1.5));
  paint.setBrush(QColor(200, 200, 200));
  paint.drawRect(QRectF(5, 7, 22, 19));
  paint.drawEllipse(QRectF(5, 22, 22, 8));
  paint.setPen(Qt::NoPen);
  // Without a pen and 0.8 units inside the sides, this rectangle hides the upper half of the
  // bottom ellipse's outline. The sides and the lid follow after the band, so they lie on top of
  // it.
  paint.drawRect(QRectF(5.8, 7, 20.4, 19));
  paint.setBrush(band);
  paint.drawRect(QRectF(5.8, 14, 20.4, 5));
  paint.setPen(QPen(QColor(40, 40, 40), 1.5));
  paint.drawLine(QPointF(5, 7), QPointF(5, 26));
  paint.drawLine(QPointF(27, 7), QPointF(27, 26));
  paint.setBrush(QColor(230, 230, 230));
  paint.drawEllipse(QRectF(5, 3, 22, 8));
}

void drawCatalog(QPainter& paint) { drawCylinder(paint, QColor(200, 30, 30)); }
void drawSchema(QPainter& paint) { drawCylinder(paint, QColor(30, 60, 200)); }

void drawBox(QPainter& paint) {
  paint.setPen(QPen(QColor(40, 40, 40), 1.5));
  paint.setBrush(Qt::white);
  paint.drawRect(QRectF(3, 6, 26, 20));
}

void drawTable(QPainter& paint) {
  drawBox(paint);
  paint.setPen(QPen(QColor(40, 40, 40), 1.2));
  for (const double x : {10.0, 16.0, 22.0}) paint.drawLine(QPointF(x, 6), QPointF(x, 26));
  paint.drawLine(QPointF(3, 11), QPointF(29, 11));
}

void drawColumn(QPainter& paint) { drawBox(paint); }

}  // namespace

QPixmap Draw(int32_t id, int32_t size) {
  // An unknown id leaves through the default case before a pixmap is made, so drawing is set
  // whenever the switch is passed.
  void (*drawing)(QPainter&) = nullptr;
  switch (id) {
    case kError: drawing = drawError; break;
    case kWarning: drawing = drawWarning; break;
    case kInformation: drawing = drawInformation; break;
    case kTable: drawing = drawTable; break;
    case kColumn: drawing = drawColumn; break;
    case kSchema: drawing = drawSchema; break;
    case kCatalog: drawing = drawCatalog; break;
    default: return {};
  }
  QPixmap icon(size, size);
  icon.fill(Qt::transparent);
  QPainter paint(&icon);
  paint.setRenderHint(QPainter::Antialiasing);
  // The divisor is a floating-point number so that small sizes work: 16 gives a scale of 0.5,
  // where an integer division would give 0.
  paint.scale(size / 32.0, size / 32.0);
  drawing(paint);
  return icon;
}

}  // namespace designerIcons
