#pragma once
// Window style bits. A window keeps the bits it was given; the bits that mean something for the
// Qt widget behind it change the widget at once: the numbers-only style of a text box (a
// QLineEdit then takes digits alone) and the button style of a column header (a QHeaderView's
// sections then answer clicks). Style bits of one class mean nothing to another. User-interface
// thread only.
#include <cstdint>

#include "platform/window.h"

namespace platform {

constexpr uint32_t ES_NUMBER = 0x2000;  // text box: digits only
constexpr uint32_t HDS_BUTTONS = 0x0002;  // column header: sections act as buttons

// The window's style; for a widget never given one, the bits its present state stands for. 0
// when it is no window.
uint32_t windowStyle(WindowHandle window);
// The previous style; 0 (and nothing changes) when it is no window.
uint32_t setWindowStyle(WindowHandle window, uint32_t style);

}  // namespace platform
