/*
 * Draws the frames of the metadata-fetch clip with QPainter. Frames checks instance and clip
 * number and then calls frame for the indices 0 to 11. A frame starts from a fresh transparent
 * image and depends on its index alone; the record is painted last, so it passes in front of
 * database and sheet.
 */
#include "resources/designerClips.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace designerClips {

namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 48;
constexpr int kFrames = 12;

// The rectangle without a pen paints over the upper half of the bottom ellipse's outline; it
// touches the sides as well, so these are drawn again before the lid goes on.
void drawDatabase(QPainter& paint) {
  paint.setPen(QColor(40, 40, 90));
  paint.setBrush(QColor(170, 190, 230));
  paint.drawRect(8, 14, 24, 22);
  paint.drawEllipse(8, 30, 24, 10);
  paint.setPen(Qt::NoPen);
  paint.drawRect(9, 15, 23, 20);
  paint.setPen(QColor(40, 40, 90));
  paint.drawLine(8, 14, 8, 35);
  paint.drawLine(32, 14, 32, 35);
  paint.setBrush(QColor(210, 220, 245));
  paint.drawEllipse(8, 9, 24, 10);
}

void drawSheet(QPainter& paint) {
  paint.setPen(QColor(64, 64, 64));
  paint.setBrush(Qt::white);
  const QPoint sheet[] = {QPoint(66, 8), QPoint(82, 8), QPoint(88, 14), QPoint(88, 40), QPoint(66, 40)};
  paint.drawPolygon(sheet, 5);
  paint.drawLine(82, 8, 82, 14);
  paint.drawLine(82, 14, 88, 14);
}

QImage frame(int index) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter paint(&image);
  paint.setRenderHint(QPainter::Antialiasing);
  drawDatabase(paint);
  drawSheet(paint);
  // The sheet fills with one more line every few frames.
  paint.setPen(QColor(0, 90, 170));
  // Integer division: index 2 gives 10 / 12 = 0 lines, index 3 gives 1 and the last index, 11,
  // gives 55 / 12 = 4.
  const int lines = (index * 5) / kFrames;
  for (int line = 0; line < lines; ++line) paint.drawLine(70, 19 + line * 4, 84, 19 + line * 4);
  // A record on its arc from the database to the sheet.
  const double t = static_cast<double>(index) / (kFrames - 1);
  // t runs from 0 to 1, so x goes from 34 to 62, while the half sine lifts y from 24 to about 10
  // midway, y growing downwards.
  const double x = 34 + t * 28;
  const double y = 24 - std::sin(t * 3.14159265358979) * 14;
  paint.setPen(QColor(150, 70, 0));
  paint.setBrush(QColor(250, 180, 60));
  paint.drawRect(QRectF(x - 4, y - 3, 8, 6));
  return image;
}

}  // namespace

std::vector<QImage> Frames(int32_t instance, int32_t id) {
  std::vector<QImage> frames;
  if (instance != kProgramInstance || id != kFetchMetadata) return frames;
  for (int i = 0; i < kFrames; ++i) frames.push_back(frame(i));
  return frames;
}

}  // namespace designerClips
