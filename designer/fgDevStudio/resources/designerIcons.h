#pragma once
// The program's icons, drawn by the program itself rather than shipped as bitmaps.
#include <cstdint>

class QPixmap;

namespace designerIcons {

// The error dialog's message-type pictures.
constexpr int32_t kInformation = 142;  // speech bubble with a blue lower-case i
constexpr int32_t kWarning = 144;      // yellow triangle with an exclamation mark
constexpr int32_t kError = 145;        // red disc with a white cross
// The metadata tree's pictures.
constexpr int32_t kTable = 151;    // a framed box with vertical bars
constexpr int32_t kColumn = 152;   // an empty framed box
constexpr int32_t kSchema = 153;   // a database cylinder with a blue band
constexpr int32_t kCatalog = 154;  // the cylinder with a red band

// The icon at size x size pixels on a transparent ground; a null pixmap for an unknown id.
QPixmap Draw(int32_t id, int32_t size);

}  // namespace designerIcons
