#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// A buffered binary input file that knows how many of its bytes are still unread, so that a
// length read from the file can be checked before anything is allocated for it.
class CFGInputStream {
 public:
  CFGInputStream() = default;
  CFGInputStream(const CFGInputStream&) = delete;
  CFGInputStream& operator=(const CFGInputStream&) = delete;
  ~CFGInputStream();

  bool open(const std::string& path);
  // Reads up to count bytes into out; fewer only at the end of the file or on a read error.
  size_t read(char* out, size_t count) {
    if (fd_ < 0 || end_ - position_ < count) return readSlow(out, count);
    std::memcpy(out, buffer_ + position_, count);
    position_ += count;
    remaining_ -= count;
    return count;
  }
  // Bytes between the read position and the end of the file as it was when opened.
  uint64_t remaining() const { return remaining_; }

 private:
  size_t readSlow(char* out, size_t count);
  bool fill();

  static constexpr size_t kBufferSize = 16 * 1024;
  int fd_ = -1;
  char buffer_[kBufferSize];
  size_t position_ = 0;
  size_t end_ = 0;
  uint64_t remaining_ = 0;
};
