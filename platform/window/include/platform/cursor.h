#pragma once
// Mouse pointers and the cursor's confinement. Pointers are the form run time's numbers: a window
// has one of its own, and the application's pointer, while it is not the default, stands over
// every window (an hourglass during a long command). User-interface thread only.
#include <cstdint>

#include "platform/window.h"

class QCursor;
class QImage;

namespace platform {

namespace mousepointer {
constexpr int32_t kDefault = 0;
constexpr int32_t kArrow = 1;
constexpr int32_t kCross = 2;
constexpr int32_t kIBeam = 3;
constexpr int32_t kIcon = 4;
constexpr int32_t kSize = 5;
constexpr int32_t kSizeNESW = 6;
constexpr int32_t kSizeNS = 7;
constexpr int32_t kSizeNWSE = 8;
constexpr int32_t kSizeWE = 9;
constexpr int32_t kUpArrow = 10;
constexpr int32_t kHourglass = 11;
constexpr int32_t kNoDrop = 12;
constexpr int32_t kArrowHourglass = 13;
constexpr int32_t kArrowQuestion = 14;
constexpr int32_t kSizeAll = 15;
constexpr int32_t kCustom = 99;
}  // namespace mousepointer

// The Qt cursor of a pointer number; custom (99) takes the icon, whose hot spot is its centre, or
// the arrow without one. False for a number the run time does not know.
bool cursorOfPointer(int32_t pointer, const QImage* icon, QCursor* out);

// The window's own pointer; false when it is no window or the number is unknown (then nothing
// changes).
bool setWindowMousePointer(WindowHandle window, int32_t pointer, const QImage* icon = nullptr);
int32_t windowMousePointer(WindowHandle window);

// The application's pointer; 0 gives every window its own pointer back.
bool setScreenMousePointer(int32_t pointer, const QImage* icon = nullptr);
int32_t screenMousePointer();

// Keeps the cursor inside the rectangle (screen pixels, right and bottom outside) while the mouse
// moves over the application's windows; null frees it. False, with nothing confined, where the
// window system does not let an application move the cursor.
bool clipCursor(const Rect* screenArea);
// The rectangle in force, empty when the cursor is free.
Rect cursorClip();

}  // namespace platform
