// System colours and screen units.
#include "window_state.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace platform {

using namespace windowing;

namespace {

// A twip is 1/1440 inch, so the result is 1440 divided by the logical dpi: 96 dpi gives 15. The
// same 15 is the answer when there is no GUI application, no screen or no usable dpi.
int32_t twipsPerPixel(bool horizontal) {
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  if (screen == nullptr) return 15;
  const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
  if (dpi <= 0) return 15;
  // Rounding goes to the nearest whole twip, so 144 dpi gives 10 and 168 dpi gives 9 (from 8.57).
  // The lower bound of 1 keeps a very dense screen from yielding 0, which a caller could not
  // divide by.
  return std::max(1, static_cast<int32_t>(std::lround(1440.0 / dpi)));
}

}  // namespace

namespace windowing {

// Red goes in the lowest byte and blue in the third, the reverse of the usual RRGGBB order: red
// 255, green 128, blue 0 becomes 0x0080FF. Alpha is dropped and the top byte stays 0.
uint32_t colorRef(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

}  // namespace windowing

// Index 25 is a gap inside the range 0 to 30. The classic table below still holds an entry there
// so that later indexes line up.
bool isSysColorIndex(int32_t index) { return index >= 0 && index <= 30 && index != 25; }

// An index that names no colour gives 0, which is also black. A caller that must tell the two
// apart checks isSysColorIndex first, as translateColor does.
uint32_t sysColor(int32_t index) {
  if (!isSysColorIndex(index)) return 0;
  if (QCoreApplication::instance() == nullptr || qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    // Without a GUI application the classic light scheme stands in.
    static const uint32_t classic[31] = {0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464,
                                         0x000000, 0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xFF9933,
                                         0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF,
                                         0x696969, 0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9,
                                         0xF2E4D7, 0xFF9933, 0xF0F0F0};
    return classic[index];
  }
  // The palette is fetched on each call and not cached, so a theme change shows in the next
  // answer.
  const QPalette palette = QGuiApplication::palette();
  using R = QPalette::ColorRole;
  auto active = [&](R role) { return colorRef(palette.color(QPalette::Active, role)); };
  auto inactive = [&](R role) { return colorRef(palette.color(QPalette::Inactive, role)); };
  switch (index) {
    case 0: return active(R::Mid);              // scroll bar
    case 1: return active(R::Dark);             // desktop
    case 2: return active(R::Highlight);        // active caption
    case 3: return inactive(R::Highlight);      // inactive caption
    case 4: return active(R::Window);           // menu
    case 5: return active(R::Base);             // window
    case 6: return active(R::Shadow);           // window frame
    case 7: return active(R::WindowText);       // menu text
    case 8: return active(R::Text);             // window text
    case 9: return active(R::HighlightedText);  // caption text
    case 10: return active(R::Window);          // active border
    case 11: return inactive(R::Window);        // inactive border
    case 12: return active(R::Dark);            // application workspace
    case 13: return active(R::Highlight);
    case 14: return active(R::HighlightedText);
    case 15: return active(R::Button);
    case 16: return active(R::Dark);
    // Grey text is the one entry taken from the Disabled group; the rest use Active or Inactive.
    case 17: return colorRef(palette.color(QPalette::Disabled, R::Text));
    case 18: return active(R::ButtonText);
    case 19: return inactive(R::HighlightedText);
    case 20: return active(R::Light);
    case 21: return active(R::Shadow);
    case 22: return active(R::Midlight);
    case 23: return active(R::ToolTipText);
    case 24: return active(R::ToolTipBase);
    case 26: return active(R::Link);
    case 27: return active(R::Highlight);
    case 28: return inactive(R::Highlight);
    case 29: return active(R::Highlight);
    default: return active(R::Window);  // 30, menu bar
  }
}

// The top byte picks the form. 0x00 is a plain colour and comes back unchanged; 0x80 carries a
// system colour index, so 0x80000005 becomes sysColor(5); 0x02 keeps its low three bytes, so
// 0x02112233 becomes 0x112233. Other forms give -1, which cannot be mistaken for a colour because
// the results stay within 0xFFFFFF.
int32_t translateColor(uint32_t color) {
  const uint32_t kind = color >> 24;
  if (kind == 0x00) return static_cast<int32_t>(color);
  if (kind == 0x80) {
    const uint32_t index = color & 0xFFFFFFu;
    // The gap at 25 must be refused here, since sysColor would answer it with black instead of an
    // error.
    if (index > 30 || !isSysColorIndex(static_cast<int32_t>(index))) return -1;
    return static_cast<int32_t>(sysColor(static_cast<int32_t>(index)));
  }
  if (kind == 0x02) return static_cast<int32_t>(color & 0xFFFFFFu);
  return -1;
}

int32_t twipsPerPixelX() { return twipsPerPixel(true); }
int32_t twipsPerPixelY() { return twipsPerPixel(false); }

}  // namespace platform
