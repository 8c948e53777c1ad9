#pragma once
// The canvas, text metrics and image lists of the control on Qt.
#include <QFontMetrics>
#include <QImage>
#include <memory>
#include <string>
#include <QPainter>
#include <vector>

#include "canvas.h"

namespace graphview {

QFont toQFont(const Font& font);
QColor toQColor(int32_t rgb);

class QtTextMetrics final : public TextMetrics {
 public:
  int32_t textWidth(const std::string& text, const Font& font) override;
  int32_t textHeight(const std::string& text, const Font& font) override;

 private:
  // Every label is measured in one of two fonts: keep the last one's metrics.
  const QFontMetrics& metricsOf(const Font& font);
  std::unique_ptr<QFontMetrics> metrics_;
  Font font_;
};

// The window layer's image lists (platform/imagelist.h), which the designer's image-list controls
// fill: a handle the host gives the control draws the pictures the host put there. The default
// list holds the four page icons.
class QtImageLists final : public ImageLists {
 public:
  static QtImageLists& instance();
  bool iconSize(int32_t imageList, int32_t& width, int32_t& height) override;
  int32_t defaultImageList() override;
  // The index (from 1) of the image under that key, letter case ignored; 0 when the list has none.
  int32_t indexOfKey(int32_t imageList, const std::string& key) const;

 private:
  int32_t default_ = 0;
};

class QtCanvas final : public Canvas {
 public:
  // background: the picture tiles come from, may be null.
  QtCanvas(QPainter& painter, const QImage* background) : painter_(painter), background_(background) {}
  void fillRect(const Rect& area, int32_t color) override;
  void setPixel(int32_t x, int32_t y, int32_t color) override;
  void line(Point from, Point to, int32_t color) override;
  void ellipse(const Rect& box, int32_t color) override;
  void fillPolygon(const std::vector<Point>& points, int32_t color) override;
  bool drawImage(int32_t imageList, int32_t index, Point at, bool blendHighlight) override;
  void drawText(const Rect& area, const std::string& text, const Font& font, int32_t color, uint32_t flags) override;
  void focusRect(const Rect& area) override;
  void copyBackground(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX, int32_t fromY) override;

 private:
  QPainter& painter_;
  const QImage* background_;
};

}  // namespace graphview
