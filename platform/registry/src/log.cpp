/*
 * Builds and checks the bytes of a hive's log: the writing functions return strings for the caller
 * to store, and the reading ones take a view and report how far they got, so a caller steps
 * through a log by offset.
 */
#include "log.h"

#include <cstdio>

namespace platform::hivelog {

namespace {

constexpr std::string_view kHeader = "# Fieldgate registry log, generation ";
constexpr size_t kPrefix = 18;  // "llllllll cccccccc "

// FNV-1a: enough to tell a torn or zero-filled record from a written one.
uint32_t checksum(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

bool hex8(std::string_view text, uint32_t& value) {
  value = 0;
  for (char c : text.substr(0, 8)) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  // Shorter text passes the loop with a partial value, so the length decides here.
  return text.size() >= 8;
}

}  // namespace

std::string header(uint64_t generation) {
  return std::string(kHeader) + std::to_string(generation) +
         ". Changes to the hive of that generation, in order: length, checksum, change.\n";
}

bool readHeader(std::string_view bytes, uint64_t& generation, size_t& end) {
  const size_t lineEnd = bytes.find('\n');
  if (lineEnd == std::string_view::npos || bytes.substr(0, kHeader.size()) != kHeader) return false;
  generation = 0;
  size_t at = kHeader.size();
  // Nineteen digits at most: 9999999999999999999 still fits in 64 bits, so the sum cannot wrap.
  for (; at < lineEnd && bytes[at] >= '0' && bytes[at] <= '9' && at < kHeader.size() + 19; ++at)
    generation = generation * 10 + static_cast<uint64_t>(bytes[at] - '0');
  if (at == kHeader.size()) return false;
  end = lineEnd + 1;
  return true;
}

std::string record(std::string_view text) {
  char prefix[kPrefix + 1];
  std::snprintf(prefix, sizeof prefix, "%08x %08x ", static_cast<unsigned>(text.size()),
                static_cast<unsigned>(checksum(text)));
  // Leaves out the terminating NUL that snprintf wrote.
  std::string out(prefix, kPrefix);
  out.append(text);
  out += '\n';
  return out;
}

bool readRecord(std::string_view bytes, std::string_view& text, size_t& size) {
  uint32_t length = 0;
  uint32_t sum = 0;
  // The size test comes first, as the fixed offsets after it need all 18 bytes.
  if (bytes.size() < kPrefix || !hex8(bytes, length) || bytes[8] != ' ' || !hex8(bytes.substr(9), sum) ||
      bytes[17] != ' ')
    return false;
  // Widened before adding, since ffffffff + 1 would wrap to 0 in 32 bits.
  if (bytes.size() - kPrefix < size_t{length} + 1 || bytes[kPrefix + length] != '\n') return false;
  // A view into bytes, valid only as long as the caller's buffer.
  text = bytes.substr(kPrefix, length);
  if (checksum(text) != sum) return false;
  size = kPrefix + length + 1;
  return true;
}

}  // namespace platform::hivelog
