// The keyed byte cipher: a keystream drawn from the context, chained over the enciphered bytes so
// that one changed byte changes every byte after it.
#include <cstring>

#include "platform/kessvc.h"

namespace platform::kessvc {

namespace {
constexpr int kTableSize = cipherContextSize - 4;

uint32_t step(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}
}  // namespace

int32_t deInitialize(uint32_t initialValue, uint8_t* context) {
  if (context == nullptr) return -1;
  uint32_t x = initialValue != 0 ? initialValue : 0x9E3779B9u;
  for (int i = 0; i < kTableSize; ++i) {
    x = step(x);
    context[i] = static_cast<uint8_t>(x >> 24);
  }
  std::memcpy(context + kTableSize, &x, sizeof x);
  return 0;
}

int32_t deTranslate(uint8_t* context, int32_t mode, uint8_t* buffer, uint32_t length) {
  if (context == nullptr || (mode != cipherEncipher && mode != cipherDecipher)) return -1;
  if (buffer == nullptr && length > 0) return -1;
  uint32_t x = 0;
  std::memcpy(&x, context + kTableSize, sizeof x);
  uint8_t previous = 0;
  for (uint32_t i = 0; i < length; ++i) {
    x = step(x);
    const uint8_t key = static_cast<uint8_t>(context[(x >> 8) % kTableSize] ^ (x & 0xFF));
    const uint8_t in = buffer[i];
    if (mode == cipherEncipher) {
      buffer[i] = static_cast<uint8_t>((in ^ key) + previous);
      previous = buffer[i];
    } else {
      buffer[i] = static_cast<uint8_t>((in - previous) ^ key);
      previous = in;
    }
  }
  std::memcpy(context + kTableSize, &x, sizeof x);
  return 0;
}

}  // namespace platform::kessvc
