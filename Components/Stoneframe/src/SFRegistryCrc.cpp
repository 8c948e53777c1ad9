#include "SFRegistryCrc.h"

// Interim: bitwise CRC-32 until the framework's table-driven one is in this tree.
uint32_t sfRegistryCrc32(uint32_t crc, const unsigned char* data, unsigned length) {
  if (!data) return 0;
  uint32_t c = ~crc;
  for (unsigned i = 0; i < length; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}
