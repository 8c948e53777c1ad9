#include <cstring>

#include "EFMessageSet.h"
#include "platform/syserr.h"

namespace {
// strerror_r comes in two flavours; both overloads pick the text out.
[[maybe_unused]] const char* pickText(int result, const char* buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char* pickText(const char* result, const char*) { return result; }
}  // namespace

std::string EFMessageSet::systemError() {
  const int32_t code = platform::lastError();
  char buffer[256] = {};
  const char* text = pickText(strerror_r(code, buffer, sizeof buffer), buffer);
  // The system's stand-in text for a code it does not know is no text of that code.
  if (text == nullptr || *text == '\0' || std::strncmp(text, "Unknown error", 13) == 0) return "";
  return std::string(text) + "\n";
}
