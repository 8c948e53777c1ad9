#pragma once
// The failure convention of automation members: the whole body runs guarded, every exception is
// caught and becomes the thread's error information with one of five texts, and the member
// returns E_FAIL. Nothing crosses the interface.
#include <string>

#include "platform/com/guid.h"

namespace platform {

// The error text for the exception being handled; call only inside a catch block. In order:
// "CCOLogicException: <file> line: <n>.", "Unhandled runtime_error exception: <what>",
// "Unhandled standard exception: <what>", "Unhandled exception in compiler COM support class:
// <message>" for ComError, else "Unrecognized exception.".
std::string currentExceptionText() noexcept;

// Reports the exception being handled as error information of the class and interface and
// returns E_FAIL; call only inside a catch block.
HRESULT reportCurrentException(const CLSID& clsid, const IID& iid) noexcept;

// Runs body (which returns an HRESULT) under the convention.
template <class Body>
HRESULT automationCall(const CLSID& clsid, const IID& iid, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return reportCurrentException(clsid, iid);
  }
}

}  // namespace platform
