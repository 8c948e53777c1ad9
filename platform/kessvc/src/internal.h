#pragma once
// Shared inside the services library.
#include <cstdint>
#include <string>

namespace platform::kessvc {

// Queues a text on the calling thread's message set.
void queueThreadText(const std::string& text);
uint32_t crc32(uint32_t crc, const unsigned char* data, size_t length);

}  // namespace platform::kessvc
