#pragma once
// The masks of the form run time's mouse and key events: buttons 1 left, 2 right, 4 middle;
// shift 1 Shift, 2 Ctrl, 4 Alt.
#include <cstdint>

#include <Qt>

#include "platform/window.h"

namespace controls {

inline int32_t ButtonMask(Qt::MouseButtons buttons) {
  int32_t mask = 0;
  if (buttons & Qt::LeftButton) mask |= 1;
  if (buttons & Qt::RightButton) mask |= 2;
  if (buttons & Qt::MiddleButton) mask |= 4;
  return mask;
}

inline int32_t ShiftMask(Qt::KeyboardModifiers modifiers) {
  int32_t mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= 1;
  if (modifiers & Qt::ControlModifier) mask |= 2;
  if (modifiers & Qt::AltModifier) mask |= 4;
  return mask;
}

// The shift mask of the key message being handled.
inline int32_t KeyShiftMask() {
  int32_t mask = 0;
  if (platform::keyState(platform::VK_SHIFT) & 0x8000) mask |= 1;
  if (platform::keyState(platform::VK_CONTROL) & 0x8000) mask |= 2;
  if (platform::keyState(platform::VK_MENU) & 0x8000) mask |= 4;
  return mask;
}

}  // namespace controls
