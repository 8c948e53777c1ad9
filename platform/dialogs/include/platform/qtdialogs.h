#pragma once
// The designer's dialog backend on Qt 6. Qt's own dialog widgets are used, not the desktop's
// native ones, so that they behave alike everywhere, can be owned by a window-layer window and
// can be driven offscreen.
#include <memory>

#include "platform/dialogs.h"

namespace platform::dialogs {

std::shared_ptr<DialogBackend> makeQtDialogs();

}  // namespace platform::dialogs
