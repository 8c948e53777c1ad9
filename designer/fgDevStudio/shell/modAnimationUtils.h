#pragma once
// Opening a clip in an animation control through the control's open message.
#include <cstdint>

#include "platform/com/variant.h"
#include "platform/window.h"

namespace modAnimationUtils {

// A whole number (8, 16 or 32 bits) is a clip resource of the module instance, a text a file
// name; any other value sends nothing and gives False. True when the control took the clip.
bool OpenAnimation(platform::WindowHandle hWnd, const VARIANT& vSource, int32_t hInstance);

}  // namespace modAnimationUtils
