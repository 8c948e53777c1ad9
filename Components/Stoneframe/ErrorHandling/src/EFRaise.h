#pragma once
// The framework's raise path: a new exception with its text, code and first back-trace entry,
// registered with the exception manager and thrown as a pointer. When memory runs out the
// preallocated ExMemory is thrown instead.
#include <cstdint>
#include <string>

class ExGeneric;

[[noreturn]] void efRaise(const std::string& text, int32_t errorCode, const char* file, int32_t line);
// The same with an ExFile (values 0 and 0), for the file classes.
[[noreturn]] void efRaiseFile(const std::string& text, int32_t errorCode, const char* file, int32_t line);
// For destructors and other places that must not throw: the same record, reported through the
// error handler and deleted.
void efReport(const std::string& text, int32_t errorCode, const char* file, int32_t line) noexcept;
// Ends the propagation of a caught exception: adds the site's entry, reports it and removes it.
// ExMemory is only reported.
void efStop(ExGeneric* e, const char* file, int32_t line, const char* operation) noexcept;
