#include "SFRaise.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace sfraise {

// Interim form until the framework's exceptions are in this tree.
void generic(const std::string& text, int32_t, const char*, int32_t) { throw std::runtime_error(text); }
void file(const std::string& text, int32_t, const char*, int32_t) { throw std::runtime_error(text); }
std::string systemText() { return std::strerror(errno); }

}  // namespace sfraise
