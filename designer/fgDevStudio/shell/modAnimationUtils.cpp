/*
 * Opens a clip by sending ACM_OPEN to the control, picking the message's last parameter from the
 * variant's type: the number itself, or a pointer made from the text.
 */
#include "shell/modAnimationUtils.h"

#include "forms/controls/Animation.h"
#include "platform/com/bstr.h"
#include "platform/messagetext.h"

namespace modAnimationUtils {

bool OpenAnimation(platform::WindowHandle hWnd, const VARIANT& vSource, int32_t hInstance) {
  const uint32_t instance = static_cast<uint32_t>(hInstance);
  switch (vSource.vt) {
    case VT_UI1: return platform::sendMessage(hWnd, ACM_OPEN, instance, vSource.bVal) != 0;
    case VT_I2: return platform::sendMessage(hWnd, ACM_OPEN, instance, vSource.iVal) != 0;
    case VT_I4: return platform::sendMessage(hWnd, ACM_OPEN, instance, vSource.lVal) != 0;
    case VT_BSTR: {
      // The converted name stays in a local, so its buffer is still there while the control
      // handles the message.
      const platform::MessageText fileName(platform::fromBstr(vSource.bstrVal));
      return platform::sendMessage(hWnd, ACM_OPEN, instance, fileName.lParam()) != 0;
    }
    default: return false;
  }
}

}  // namespace modAnimationUtils
