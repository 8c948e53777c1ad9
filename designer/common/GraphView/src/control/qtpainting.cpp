/*
 * Does the drawing, text measuring and picture lookup of the control with Qt. Fonts and colours of
 * the core pass through toQFont and toQColor, and because measuring and drawing share toQFont, a
 * label is measured in the font it is drawn in. Pictures live in the window layer's image lists,
 * which QtImageLists looks up and fills and QtCanvas draws from. QtCanvas works on a painter it
 * only borrows, and most of its methods leave their pen, brush or font set there, so a method that
 * depends on one sets it first.
 */
#include "qtpainting.h"

#include <QFontMetrics>
#include <QPainterPath>

#include "platform/imagelist.h"
#include "platform/window.h"

namespace graphview {

// A size of zero or less becomes 8.25 points, since Qt rejects such sizes. The font's weight is
// not passed on: bold alone decides the thickness.
QFont toQFont(const Font& font) {
  QFont out(QString::fromStdString(font.name));
  out.setPointSizeF(font.size > 0 ? font.size : 8.25);
  out.setBold(font.bold);
  out.setItalic(font.italic);
  out.setStrikeOut(font.strikethrough);
  out.setUnderline(font.underline);
  return out;
}

// Red sits in the lowest byte, so 0x0000FF is pure red and 0xFF0000 pure blue. A negative number
// has no colour bytes to read and gives black.
QColor toQColor(int32_t rgb) {
  if (rgb < 0) return QColor(Qt::black);
  return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

const QFontMetrics& QtTextMetrics::metricsOf(const Font& font) {
  // FontsDiffer compares just the attributes toQFont uses, so a change of weight alone keeps the
  // cached metrics. The reference returned below holds until a call with a different font replaces
  // them.
  if (metrics_ == nullptr || FontsDiffer(font, font_)) {
    metrics_ = std::make_unique<QFontMetrics>(toQFont(font));
    font_ = font;
  }
  return *metrics_;
}

int32_t QtTextMetrics::textWidth(const std::string& text, const Font& font) {
  return metricsOf(font).horizontalAdvance(QString::fromStdString(text));
}

int32_t QtTextMetrics::textHeight(const std::string& text, const Font& font) {
  return metricsOf(font).boundingRect(QString::fromStdString(text)).height();
}

QtImageLists& QtImageLists::instance() {
  static QtImageLists lists;
  return lists;
}

int32_t QtImageLists::indexOfKey(int32_t imageList, const std::string& key) const {
  return platform::imageListIndexOfKey(imageList, key) + 1;
}

bool QtImageLists::iconSize(int32_t imageList, int32_t& width, int32_t& height) {
  return platform::imageListIconSize(imageList, width, height);
}

namespace {

// The four page icons: a sheet with a folded corner, marked by its role.
QImage pageIcon(int role) {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(QColor(255, 255, 255));
  const QPoint sheet[] = {QPoint(6, 2), QPoint(20, 2), QPoint(26, 8), QPoint(26, 29), QPoint(6, 29)};
  painter.drawPolygon(sheet, 5);
  painter.drawLine(20, 2, 20, 8);
  painter.drawLine(20, 8, 26, 8);
  static const QColor marks[] = {QColor(128, 128, 128), QColor(0, 160, 0), QColor(0, 64, 200), QColor(200, 0, 0)};
  painter.setPen(Qt::NoPen);
  painter.setBrush(marks[role]);
  painter.drawRect(10, 14, 12, 10);
  return image;
}

}  // namespace

// The list is built on first use and kept, with 0 standing for not yet built. The order of the
// keys must match that of the marks in pageIcon: role 1 is EntryPage and gets the green mark.
int32_t QtImageLists::defaultImageList() {
  if (default_ != 0) return default_;
  default_ = platform::imageListCreate(32, 32);
  static const char* const keys[] = {"NormalPage", "EntryPage", "ExitPage", "ErrorPage"};
  for (int role = 0; role < 4; ++role) platform::imageListAdd(default_, pageIcon(role), keys[role]);
  return default_;
}

void QtCanvas::fillRect(const Rect& area, int32_t color) {
  painter_.fillRect(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top), toQColor(color));
}

void QtCanvas::setPixel(int32_t x, int32_t y, int32_t color) {
  painter_.fillRect(QRect(x, y, 1, 1), toQColor(color));
}

void QtCanvas::line(Point from, Point to, int32_t color) {
  painter_.setPen(QPen(toQColor(color), 0));
  painter_.drawLine(from.x, from.y, to.x, to.y);
}

void QtCanvas::ellipse(const Rect& box, int32_t color) {
  painter_.setPen(QPen(toQColor(color), 0));
  painter_.setBrush(Qt::NoBrush);
  // Qt's outline reaches one pixel past the given width and height. For a box from 0 to 10 the
  // width passed is 9, and the outline covers pixels 0 to 9, the same ones fillRect fills.
  painter_.drawEllipse(QRect(box.left, box.top, box.right - box.left - 1, box.bottom - box.top - 1));
}

void QtCanvas::fillPolygon(const std::vector<Point>& points, int32_t color) {
  QPolygon polygon;
  for (const Point& p : points) polygon << QPoint(p.x, p.y);
  QPainterPath path;
  // With the winding rule, parts where the outline overlaps itself in one direction stay filled,
  // where Qt's default odd-even rule would leave holes.
  path.setFillRule(Qt::WindingFill);
  path.addPolygon(polygon);
  path.closeSubpath();
  painter_.fillPath(path, toQColor(color));
}

bool QtCanvas::drawImage(int32_t imageList, int32_t index, Point at, bool blendHighlight) {
  return platform::imageListDraw(imageList, index, painter_, at.x, at.y, blendHighlight);
}

void QtCanvas::drawText(const Rect& area, const std::string& text, const Font& font, int32_t color, uint32_t flags) {
  painter_.setFont(toQFont(font));
  painter_.setPen(toQColor(color));
  const QRect box(area.left, area.top, area.right - area.left, area.bottom - area.top);
  QString shown = QString::fromStdString(text);
  // Measures with the painter's current font, so setFont has to come first.
  if (flags & DT_WORD_ELLIPSIS) shown = painter_.fontMetrics().elidedText(shown, Qt::ElideRight, box.width());
  painter_.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void QtCanvas::focusRect(const Rect& area) {
  painter_.save();
  // White combined by exclusive or inverts what lies beneath, so drawing the same rectangle a
  // second time removes it. The save and restore around it keep this mode from reaching later
  // drawing.
  painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 0, Qt::DotLine);
  painter_.setPen(pen);
  painter_.setBrush(Qt::NoBrush);
  painter_.drawRect(QRect(area.left, area.top, area.right - area.left - 1, area.bottom - area.top - 1));
  painter_.restore();
}

void QtCanvas::copyBackground(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX, int32_t fromY) {
  if (background_ == nullptr) return;
  painter_.drawImage(QPoint(x, y), *background_, QRect(fromX, fromY, width, height));
}

}  // namespace graphview
