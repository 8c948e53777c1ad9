#pragma once
// The calling thread's last system error code, as the stand-ins leave it, and its text.
#include <cstdint>
#include <string>

namespace platform {

// Codes are errno values; 0 means success.
int32_t lastError();
void setLastError(int32_t code);
// Copies errno into the last-error code and returns it.
int32_t setLastErrorFromErrno();
// The system's text for a code; 0 gives the text for success.
std::string errorText(int32_t code);

}  // namespace platform
