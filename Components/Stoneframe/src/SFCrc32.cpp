/*
 * Computes the reflected CRC-32 of a buffer one byte at a time, using a table built at compile
 * time from the polynomial 0xEDB88320.
 */
#include "SFCrc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> makeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = makeTable();

}  // namespace

uint32_t SFCrc32::crc32(uint32_t crc, const unsigned char* buffer, unsigned int length) {
  if (buffer == nullptr) return 0;
  // Undoing the final inversion lets an earlier result continue over the next piece.
  uint32_t c = ~crc;
  for (unsigned int i = 0; i < length; ++i) c = kTable[(c ^ buffer[i]) & 0xFF] ^ (c >> 8);
  return ~c;
}
