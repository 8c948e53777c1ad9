#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

// The text of a numbered application message, formatted with the arguments as the servers
// report it.
std::string fcAppMessageV(uint32_t id, va_list arguments);
// A user string as a request without language preferences gets it.
std::string fcUserString(uint32_t id);
