#pragma once
// The one place where the classes of this folder raise: a registered exception with one
// back-trace entry, thrown as a pointer.
#include <cstdint>
#include <string>

namespace sfraise {

[[noreturn]] void generic(const std::string& text, int32_t errorCode, const char* source, int32_t line);
[[noreturn]] void file(const std::string& text, int32_t errorCode, const char* source, int32_t line);
// The system's text for the calling thread's last error.
std::string systemText();

}  // namespace sfraise
