#pragma once
// Device contexts of windows: a window's own device context is a 32-bit handle of its own kind,
// never a window handle, and the same on every call while the window lives. User-interface
// thread only.
#include <cstdint>

#include "platform/window.h"

namespace platform {

using DeviceContextHandle = int32_t;  // 0 names none

// The window's own device context; 0 when it is no window.
DeviceContextHandle windowDC(WindowHandle window);
// The window whose device context it is; 0 once that window is gone, and for any other number.
WindowHandle windowFromDC(DeviceContextHandle dc);

}  // namespace platform
