/*
 * Keeps one error code per thread, apart from errno, so that library calls in between do not
 * change it, and turns codes into text.
 */
#include "platform/syserr.h"

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
thread_local int32_t tLastError = 0;

// strerror_r comes in two flavours; both overloads pick the text out.
[[maybe_unused]] const char* pickText(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
// The GNU form returns the text itself, which may lie outside the buffer.
[[maybe_unused]] const char* pickText(const char* result, const char*) { return result; }
}  // namespace

int32_t lastError() { return tLastError; }

void setLastError(int32_t code) { tLastError = code; }

int32_t setLastErrorFromErrno() {
  tLastError = errno;
  return tLastError;
}

std::string errorText(int32_t code) {
  if (code == 0) return "The operation completed successfully.";
  char buffer[256] = {};
  // The return type of strerror_r selects the overload at compile time.
  const char* text = pickText(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(code) + ".";
  return text;
}

}  // namespace platform
