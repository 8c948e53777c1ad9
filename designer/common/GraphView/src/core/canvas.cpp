// The font and tiling procedures of the canvas.
#include "graphcore.h"

#include <algorithm>

namespace graphview {

using namespace platform;

// Weight is not compared, so fonts that differ only in weight count as equal. Sizes are compared
// exactly.
bool FontsDiffer(const Font& a, const Font& b) {
  return a.bold != b.bold || a.italic != b.italic || a.name != b.name || a.size != b.size ||
         a.strikethrough != b.strikethrough || a.underline != b.underline;
}

// The target keeps its own weight, in line with FontsDiffer, which finds no difference after the
// copy.
void CopyFont(Font& target, const Font& source) {
  target.bold = source.bold;
  target.italic = source.italic;
  target.name = source.name;
  target.size = source.size;
  target.strikethrough = source.strikethrough;
  target.underline = source.underline;
}

std::vector<TilePiece> TileBitmap(int32_t x, int32_t y, int32_t width, int32_t height, int32_t tileWidth,
                                  int32_t tileHeight, int32_t originX, int32_t originY) {
  std::vector<TilePiece> pieces;
  if (tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0) return pieces;
  // The first piece starts inside a tile and later ones at its edge. With x 0, width 25, originX 3
  // and tiles 10 wide, the columns are 7 pixels from 3, then 10 and 8 from 0.
  const int32_t xs = (x + originX) % tileWidth;
  const int32_t ys = (y + originY) % tileHeight;
  for (int32_t top = y, fromY = ys; top < y + height; fromY = 0) {
    const int32_t bandHeight = std::min(tileHeight - fromY, y + height - top);
    for (int32_t left = x, fromX = xs; left < x + width; fromX = 0) {
      const int32_t columnWidth = std::min(tileWidth - fromX, x + width - left);
      pieces.push_back(TilePiece{left, top, columnWidth, bandHeight, fromX, fromY});
      left += columnWidth;
    }
    top += bandHeight;
  }
  return pieces;
}

}  // namespace graphview
