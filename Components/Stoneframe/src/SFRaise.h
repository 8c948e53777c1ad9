#pragma once
// The one place where the classes of this folder raise: a registered exception with one
// back-trace entry, thrown as a pointer (the framework's raise path).
#include <cstdint>
#include <string>

class ExGeneric;

namespace sfraise {

[[noreturn]] void generic(const std::string& text, int32_t errorCode, const char* source, int32_t line);
[[noreturn]] void file(const std::string& text, int32_t errorCode, const char* source, int32_t line);
// For destructors: the same record, reported through the error handler instead of thrown.
void report(const std::string& text, int32_t errorCode, const char* source, int32_t line) noexcept;
// Ends a caught exception's way: the site's entry, reported and removed.
void stop(ExGeneric* e, const char* source, int32_t line, const char* operation) noexcept;
// The system's text for errno, which becomes the thread's last error.
std::string systemText();

}  // namespace sfraise
