#pragma once
// The portable registry's index sum: the standard CRC-32.
#include <cstdint>

uint32_t sfRegistryCrc32(uint32_t crc, const unsigned char* data, unsigned length);
