#pragma once
// The standard CRC-32 (ISO 3309, reflected polynomial 0xEDB88320); start with 0 and pass each
// result on to continue over joined data.
#include <cstdint>

class SFCrc32 {
 public:
  // A null buffer gives 0.
  static uint32_t crc32(uint32_t crc, const unsigned char* buffer, unsigned int length);
};
