/*
 * Draws the main window's pictures on request and keeps none of them. A public function makes a
 * transparent image, sets up an antialiasing painter and chooses the shapes by number, key or
 * cursor. The shared shapes draw in the painter's current coordinates, so a caller places them by
 * translating first; CursorPicture reuses the hand and the link arrow of the drawing tools that
 * way. An unknown number or key gives an empty picture, except in PageIcon, which falls back to
 * the normal page.
 */
#include "resources/mainWindowPictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace mainWindowPictures {

namespace {

// The fill is needed because a new QPixmap has undefined content.
QPixmap blank(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A sheet of paper with a folded corner, the page's colour band and a mark of its role.
void drawPage(QPainter& p, const QColor& band) {
  QPainterPath sheet;
  sheet.moveTo(6, 2);
  sheet.lineTo(20, 2);
  sheet.lineTo(27, 9);
  sheet.lineTo(27, 30);
  sheet.lineTo(6, 30);
  sheet.closeSubpath();
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(Qt::white);
  p.drawPath(sheet);
  p.drawLine(20, 2, 20, 9);
  p.drawLine(20, 9, 27, 9);
  p.fillRect(9, 12, 15, 3, band);
  p.setPen(QColor(150, 150, 150));
  // Three grey text lines at y 18, 21 and 24; the next step, 27, is past the limit.
  for (int y = 18; y <= 26; y += 3) p.drawLine(9, y, 23, y);
}

// u points from the start to the tip and n stands at right angles to it, which makes a head 4
// units long and 5 wide in whatever direction the line runs. For tip (10, 20) and start (1, 20), u
// is (1, 0), n is (0, 1) and the back corners are (6, 22.5) and (6, 17.5). The fill takes the
// pen's colour, so the caller sets the pen first.
void arrowHead(QPainter& p, QPointF tip, QPointF from) {
  const QPointF d = tip - from;
  // The lower bound of 1 keeps the division defined when tip and start are the same point.
  const double length = std::max(1.0, std::hypot(d.x(), d.y()));
  const QPointF u = d / length;
  const QPointF n(-u.y(), u.x());
  QPolygonF head;
  head << tip << tip - u * 4 + n * 2.5 << tip - u * 4 - n * 2.5;
  p.setBrush(p.pen().color());
  p.drawPolygon(head);
}

// save and restore keep the scale, pen and brush changes away from the caller. The palm is drawn
// after the fingers and covers their roots.
void drawHand(QPainter& p, bool closed, double scale) {
  p.save();
  p.scale(scale, scale);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(255, 230, 200));
  // The closed hand has its fingers start at y 6 instead of 2, so they stick out just 1 unit above
  // the palm at y 7, and it has no thumb.
  const int fingerTop = closed ? 6 : 2;
  for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(3 + i * 2.5, fingerTop, 2.4, 8), 1, 1);
  p.drawRoundedRect(QRectF(3, 7, 10, 7), 2, 2);
  if (!closed) p.drawRoundedRect(QRectF(0.5, 8, 3, 5), 1, 1);
  p.restore();
}

void drawLinkArrow(QPainter& p, double scale, bool self) {
  p.save();
  p.scale(scale, scale);
  p.setPen(QPen(QColor(0, 0, 160), 1.4));
  p.setBrush(Qt::NoBrush);
  if (self) {
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The loop
    // starts at 30 degrees and runs 300, leaving a gap on the right; the arrow head sits at its
    // end, near (12.5, 9.5).
    p.drawArc(QRectF(3, 2, 10, 10), 30 * 16, 300 * 16);
    arrowHead(p, QPointF(12.5, 9.5), QPointF(11, 12));
  } else {
    p.drawLine(QPointF(2, 13), QPointF(13, 3));
    arrowHead(p, QPointF(13.5, 2.5), QPointF(2, 13));
  }
  p.restore();
}

}  // namespace

QPixmap PageIcon(int32_t role) {
  QPixmap pixmap = blank(32);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (role) {
    case 2:
      drawPage(p, QColor(0, 150, 0));
      // The pen is set before arrowHead, which takes the colour of the head from it.
      p.setPen(QPen(QColor(0, 150, 0), 2));
      p.drawLine(1, 20, 8, 20);
      arrowHead(p, QPointF(10, 20), QPointF(1, 20));
      break;
    case 3:
      drawPage(p, QColor(0, 70, 200));
      p.setPen(QPen(QColor(0, 70, 200), 2));
      p.drawLine(22, 22, 30, 22);
      arrowHead(p, QPointF(31, 22), QPointF(22, 22));
      break;
    case 4:
      drawPage(p, QColor(200, 0, 0));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 0, 0));
      p.drawEllipse(QRectF(17, 18, 12, 12));
      p.setPen(QPen(Qt::white, 2));
      p.drawLine(20, 21, 26, 27);
      p.drawLine(26, 21, 20, 27);
      break;
    // Role 1 and unknown roles get the plain page with a grey band.
    default: drawPage(p, QColor(120, 120, 120)); break;
  }
  return pixmap;
}

QPixmap ToolPicture(int32_t tool) {
  QPixmap pixmap = blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (tool) {
    case 1: {
      QPolygonF pointer;
      pointer << QPointF(4, 1) << QPointF(4, 13) << QPointF(7, 10) << QPointF(9.5, 15) << QPointF(11, 14)
              << QPointF(8.5, 9.5) << QPointF(12, 9.5);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::white);
      p.drawPolygon(pointer);
      break;
    }
    case 2: drawHand(p, false, 1.0); break;
    case 3:
      p.setPen(QPen(Qt::black, 1.5));
      p.setBrush(QColor(200, 230, 255));
      p.drawEllipse(QRectF(2, 2, 8, 8));
      p.drawLine(QPointF(9, 9), QPointF(14, 14));
      break;
    case 4:
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(2.5, 1.5, 9, 12));
      p.setPen(QPen(QColor(0, 140, 0), 2));
      p.drawLine(QPointF(12, 9), QPointF(12, 15));
      p.drawLine(QPointF(9, 12), QPointF(15, 12));
      break;
    case 5: drawLinkArrow(p, 1.0, false); break;
    // An unknown tool leaves the picture transparent.
    default: break;
  }
  return pixmap;
}

QPixmap ToolbarPicture(int32_t index) {
  QPixmap pixmap = blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // This dark pen is the default for the cases below; those that need another colour replace it.
  p.setPen(QPen(QColor(40, 40, 40), 1));
  switch (index) {
    case 1:  // new
      p.setBrush(Qt::white);
      p.drawRect(QRectF(3.5, 1.5, 9, 13));
      break;
    case 2:  // open
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(QRectF(1.5, 5.5, 13, 8));
      p.drawRect(QRectF(1.5, 3.5, 5, 2));
      break;
    case 3:  // save
      p.setBrush(QColor(60, 80, 160));
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4.5, 1.5, 7, 5));
      break;
    case 4:  // cut
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(2, 10, 4, 4));
      p.drawEllipse(QRectF(10, 10, 4, 4));
      p.drawLine(QPointF(5, 10), QPointF(11, 1));
      p.drawLine(QPointF(11, 10), QPointF(5, 1));
      break;
    case 5:  // copy
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 1.5, 8, 10));
      p.drawRect(QRectF(6.5, 4.5, 8, 10));
      break;
    case 6:  // paste
      p.setBrush(QColor(190, 140, 80));
      p.drawRect(QRectF(2.5, 2.5, 10, 12));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(6.5, 6.5, 8, 8));
      break;
    case 7:  // delete
      p.setPen(QPen(QColor(200, 0, 0), 2.5));
      p.drawLine(QPointF(3, 3), QPointF(13, 13));
      p.drawLine(QPointF(13, 3), QPointF(3, 13));
      break;
    case 8:  // undo
      p.setPen(QPen(QColor(0, 0, 160), 1.5));
      // A half circle of 180 degrees from three o'clock runs over the top and ends on the left,
      // where the head at (3, 10) points down.
      p.drawArc(QRectF(3, 4, 10, 9), 0, 180 * 16);
      arrowHead(p, QPointF(3, 10), QPointF(3, 8));
      break;
    case 9:  // dynamo manager
      p.setBrush(QColor(255, 200, 0));
      p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
      p.setPen(QPen(QColor(120, 60, 0), 1.5));
      p.drawLine(QPointF(9, 3), QPointF(6, 8));
      p.drawLine(QPointF(6, 8), QPointF(10, 8));
      p.drawLine(QPointF(10, 8), QPointF(7, 13));
      break;
    case 10:  // script manager
      p.setBrush(QColor(255, 250, 220));
      p.drawRect(QRectF(2.5, 1.5, 11, 13));
      p.setPen(QColor(0, 100, 0));
      // y % 4 is 0 or 2 in turn, so the five lines start at x 4, 6, 4, 6 and 4, like indented
      // program text.
      for (int y = 4; y <= 12; y += 2) p.drawLine(4 + (y % 4), y, 11, y);
      break;
    case 11: {  // run
      QPolygonF play;
      play << QPointF(4, 2) << QPointF(13, 8) << QPointF(4, 14);
      p.setBrush(QColor(0, 160, 0));
      p.drawPolygon(play);
      break;
    }
    case 12:  // what's this
    case 13:  // help
      // The two help buttons share one drawing and differ in the colour of the disc.
      p.setBrush(index == 12 ? QColor(255, 255, 200) : QColor(200, 220, 255));
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      p.setPen(QColor(0, 0, 140));
      p.setFont(QFont(QStringLiteral("Sans"), 8, QFont::Bold));
      p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, QStringLiteral("?"));
      break;
    default: break;
  }
  return pixmap;
}

QPixmap StatusPicture(const std::string& key) {
  QPixmap pixmap = blank(16);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(40, 40, 40), 1));
  // The key is compared exactly, upper and lower case included; an unknown key gives an empty
  // picture.
  if (key == "RecycleBin16x16") {
    QPolygonF bin;
    bin << QPointF(3, 4) << QPointF(13, 4) << QPointF(11.5, 15) << QPointF(4.5, 15);
    p.setBrush(QColor(170, 200, 170));
    p.drawPolygon(bin);
    p.drawLine(QPointF(2, 3), QPointF(14, 3));
    p.drawLine(QPointF(6, 6), QPointF(6.5, 13));
    p.drawLine(QPointF(10, 6), QPointF(9.5, 13));
  } else if (key == "HardDrive16x16") {
    p.setBrush(QColor(180, 180, 190));
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 6), 1.5, 1.5);
    p.setBrush(QColor(0, 200, 0));
    p.drawEllipse(QRectF(11, 7.5, 2, 2));
  }
  return pixmap;
}

QImage CursorPicture(Cursor cursor) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A small cross marks the hot spot in the centre; the tool's picture sits beside it.
  auto crossHair = [&p] {
    // These are coordinates of the whole image, so the cross has to be drawn before the painter is
    // translated for the tool's picture.
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(QPointF(16, 11), QPointF(16, 21));
    p.drawLine(QPointF(11, 16), QPointF(21, 16));
  };
  switch (cursor) {
    case Cursor::Pan:
    case Cursor::Grab:
      // The hand is drawn on a 16-unit grid; moving it by 8 puts the middle of that grid on the
      // hot spot at (16, 16). There is no cross for these two.
      p.translate(8, 8);
      drawHand(p, cursor == Cursor::Grab, 1.0);
      break;
    case Cursor::Insert:
      crossHair();
      // One unit past the centre, so the page lies to the lower right and leaves the hot spot
      // free. It ends at x 26.5 and y 29.5, inside the 32-unit image.
      p.translate(17, 17);
      p.setPen(QPen(QColor(60, 60, 60), 1));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(0.5, 0.5, 9, 12));
      break;
    case Cursor::Link:
    case Cursor::SelfLink:
      crossHair();
      p.translate(17, 15);
      // At a scale of 0.9 the tip of the straight arrow, at 13.5, lands at about x 29 after the
      // translation and so stays inside the image.
      drawLinkArrow(p, 0.9, cursor == Cursor::SelfLink);
      break;
  }
  return image;
}

}  // namespace mainWindowPictures
