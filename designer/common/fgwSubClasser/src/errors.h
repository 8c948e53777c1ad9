#pragma once
// The component's error convention: 0x80040000 plus the error's number, the source
// "fgwSubClasser.WindowProc" and the error's text.
#include <string>

#include "platform/com/guid.h"

namespace subclasser {

HRESULT raiseError(const IID& iid, int32_t number, const std::string& description);

}  // namespace subclasser
