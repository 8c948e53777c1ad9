#pragma once
// Failed automation calls as exceptions: the designer's handlers show what() as the failure's
// description.
#include <stdexcept>

#include "platform/com/hresult.h"

namespace modComError {

// Throws std::runtime_error with the description the server left for the failed call, else the
// system's text for the code.
[[noreturn]] void Fail(HRESULT result);

inline void Check(HRESULT result) {
  if (FAILED(result)) Fail(result);
}

}  // namespace modComError
