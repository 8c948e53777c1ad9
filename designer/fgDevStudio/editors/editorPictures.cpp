/*
 * Paints the editors' icons with QPainter and picks them by resource number. The drawing functions
 * share a 16 x 16 grid with y running downwards; drawn supplies the pixmap and the painter, and a
 * larger size is made by scaling the painter. Page role icons are not drawn here but come from
 * mainWindowPictures.
 */
#include "editors/editorPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "resources/mainWindowPictures.h"

namespace editorPictures {

namespace {

// A size x size picture on a transparent ground, drawn smoothly by draw(painter).
template <class Draw>
QPixmap drawn(int size, Draw draw) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined contents, so it must be cleared before anything is painted on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return pixmap;
}

// A sheet with a folded corner, 16 pixels high.
void sheet(QPainter& p, const QRectF& box) {
  QPainterPath outline;
  // The outline cuts off the top right corner by 4 units, and closing it draws the left edge.
  outline.moveTo(box.left(), box.top());
  outline.lineTo(box.right() - 4, box.top());
  outline.lineTo(box.right(), box.top() + 4);
  outline.lineTo(box.right(), box.bottom());
  outline.lineTo(box.left(), box.bottom());
  outline.closeSubpath();
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(Qt::white);
  p.drawPath(outline);
  // These two lines join the ends of the cut and complete the triangle of the fold.
  p.drawLine(QPointF(box.right() - 4, box.top()), QPointF(box.right() - 4, box.top() + 4));
  p.drawLine(QPointF(box.right() - 4, box.top() + 4), QPointF(box.right(), box.top() + 4));
}

// A thick arrow along the middle, pointing down or up.
void arrow(QPainter& p, bool down) {
  QPolygonF shape;
  shape << QPointF(6, 2) << QPointF(10, 2) << QPointF(10, 8) << QPointF(13.5, 8) << QPointF(8, 14)
        << QPointF(2.5, 8) << QPointF(6, 8);
  if (!down) {
    QTransform flip;
    // The scale acts on the points first and the translation second, so y becomes 16 - y: the tip
    // moves from y 14 to 2 and the tail from 2 to 14.
    flip.translate(0, 16);
    flip.scale(1, -1);
    shape = flip.map(shape);
  }
  p.setPen(QPen(QColor(0, 40, 130), 1));
  p.setBrush(QColor(40, 100, 210));
  p.drawPolygon(shape);
}

void drawNew(QPainter& p) {
  // The half coordinates keep the outline sharp: a pen 1 wide centred on x 3.5 covers exactly the
  // column from 3 to 4.
  sheet(p, QRectF(3.5, 1.5, 10, 13));
  // A spark in the corner: something new.
  p.setPen(QPen(QColor(230, 160, 0), 1.5));
  p.drawLine(QPointF(3, 2), QPointF(3, 8));
  p.drawLine(QPointF(0, 5), QPointF(6, 5));
  p.drawLine(QPointF(1, 3), QPointF(5, 7));
  p.drawLine(QPointF(5, 3), QPointF(1, 7));
}

void drawDelete(QPainter& p) {
  // The round ends reach 1.3 beyond the points, so the cross spans about 2.2 to 13.8 and stays
  // inside the picture.
  p.setPen(QPen(QColor(200, 0, 0), 2.6, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
  p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void drawEdit(QPainter& p) {
  sheet(p, QRectF(1.5, 1.5, 10, 13));
  p.setPen(QColor(150, 150, 150));
  // Three text lines, at y 6, 9 and 12, drawn before the pencil so that it lies over them.
  for (int y = 6; y <= 12; y += 3) p.drawLine(3, y, 9, y);
  // A pencil across the sheet.
  QPolygonF pencil;
  pencil << QPointF(14.5, 3) << QPointF(16, 4.5) << QPointF(8, 12.5) << QPointF(5.5, 13.5) << QPointF(6.5, 11);
  p.setPen(QPen(QColor(90, 60, 0), 1));
  p.setBrush(QColor(250, 200, 60));
  p.drawPolygon(pencil);
}

// The script windows' icon, drawn 16 pixels high: a sheet of script lines with a condition's
// diamond.
void drawScript(QPainter& p) {
  sheet(p, QRectF(1.5, 0.5, 11, 14.5));
  const QColor lines[] = {QColor(0, 90, 170), QColor(0, 130, 60), QColor(0, 90, 170), QColor(120, 120, 120)};
  for (int i = 0; i < 4; ++i) {
    p.setPen(QPen(lines[i], 1.2));
    // Odd lines are indented by 2 and the last one ends 2 earlier: the starts are 3.5, 5.5, 3.5,
    // 5.5, the ends 9.5, 9.5, 9.5, 7.5, and y runs 5, 7.5, 10, 12.5.
    p.drawLine(QPointF(3.5 + (i % 2) * 2, 5 + i * 2.5), QPointF(9.5 - (i == 3) * 2, 5 + i * 2.5));
  }
  QPolygonF diamond;
  diamond << QPointF(12.5, 8.5) << QPointF(15.5, 11.5) << QPointF(12.5, 14.5) << QPointF(9.5, 11.5);
  p.setPen(QPen(QColor(120, 60, 0), 1));
  p.setBrush(QColor(250, 180, 40));
  p.drawPolygon(diamond);
}

}  // namespace

QIcon ToolPicture(int32_t resourceId) {
  switch (resourceId) {
    case 131: return QIcon(drawn(16, drawNew));
    case 130: return QIcon(drawn(16, drawDelete));
    case 105: return QIcon(drawn(16, drawEdit));
    case 102: return QIcon(drawn(16, [](QPainter& p) { arrow(p, true); }));
    case 104: return QIcon(drawn(16, [](QPainter& p) { arrow(p, false); }));
    default: return {};
  }
}

QIcon WindowIcon(int32_t resourceId) {
  if (resourceId != 168) return {};
  QIcon icon;
  for (int size : {16, 32}) {
    icon.addPixmap(drawn(size, [size](QPainter& p) {
      // For size 32 the factor is 2, so the shapes are redrawn at full resolution rather than
      // enlarged from the small picture.
      p.scale(size / 16.0, size / 16.0);
      drawScript(p);
    }));
  }
  return icon;
}

QIcon PageRolePicture(int32_t role) {
  // Roles such as 0 or 5 give a null icon without asking mainWindowPictures.
  if (role < 1 || role > 4) return {};
  return QIcon(mainWindowPictures::PageIcon(role));
}

}  // namespace editorPictures
