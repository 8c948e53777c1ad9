#pragma once
// What the graph draws on and measures with: a canvas of a few primitives, text metrics and the
// image lists of the node icons. The widget adapts them to Qt; tests record them.
#include <string>
#include <vector>

#include "geometry.h"

namespace graphview {

struct Font {
  bool bold = false;
  bool italic = false;
  std::string name = "MS Sans Serif";
  double size = 8.25;
  bool strikethrough = false;
  bool underline = false;
  // Not compared nor copied between fonts: they only ride along.
  int32_t weight = 400;
  int32_t charset = 0;
};

// True when the two differ in one of the six attributes the control compares.
bool FontsDiffer(const Font& a, const Font& b);
// Copies those six attributes, in the control's order.
void CopyFont(Font& target, const Font& source);

// Text drawing flags.
constexpr uint32_t DT_CENTER = 0x1;
constexpr uint32_t DT_VCENTER = 0x4;
constexpr uint32_t DT_NOCLIP = 0x100;
constexpr uint32_t DT_NOPREFIX = 0x800;
constexpr uint32_t DT_EDITCONTROL = 0x2000;
constexpr uint32_t DT_WORD_ELLIPSIS = 0x40000;

// Colours are plain RGB (0x00BBGGRR); -1 is a colour that could not be translated and is passed
// on as it is.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void fillRect(const Rect& area, int32_t color) = 0;
  virtual void setPixel(int32_t x, int32_t y, int32_t color) = 0;
  virtual void line(Point from, Point to, int32_t color) = 0;
  // The outline of the ellipse in the box, one pixel wide.
  virtual void ellipse(const Rect& box, int32_t color) = 0;
  // Filled with the winding rule, no outline.
  virtual void fillPolygon(const std::vector<Point>& points, int32_t color) = 0;
  // Image index (from 0) of the list, transparent; false when it cannot be drawn.
  virtual bool drawImage(int32_t imageList, int32_t index, Point at, bool blendHighlight) = 0;
  virtual void drawText(const Rect& area, const std::string& text, const Font& font, int32_t color,
                        uint32_t flags) = 0;
  // The dotted frame drawn by exclusive-or.
  virtual void focusRect(const Rect& area) = 0;
  // A block of the background picture copied to (x, y).
  virtual void copyBackground(int32_t x, int32_t y, int32_t width, int32_t height, int32_t fromX, int32_t fromY) = 0;
};

class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual int32_t textWidth(const std::string& text, const Font& font) = 0;
  virtual int32_t textHeight(const std::string& text, const Font& font) = 0;
};

class ImageLists {
 public:
  virtual ~ImageLists() = default;
  // False when the handle names no image list.
  virtual bool iconSize(int32_t imageList, int32_t& width, int32_t& height) = 0;
  // The list of the four default page icons, made on first use.
  virtual int32_t defaultImageList() = 0;
};

// Fills (x, y, width, height) with copies of a tile whose grid is fixed by the origin.
struct TilePiece {
  int32_t x, y, width, height, fromX, fromY;
  bool operator==(const TilePiece&) const = default;
};
std::vector<TilePiece> TileBitmap(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tileWidth,
                                  int32_t tileHeight, int32_t originX, int32_t originY);

}  // namespace graphview
