#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// A new file beside a target path, written through a buffer, that replaces the target only on
// commit. Whatever was not committed is removed when the object goes.
class CFGOutputFile {
 public:
  CFGOutputFile() = default;
  CFGOutputFile(const CFGOutputFile&) = delete;
  CFGOutputFile& operator=(const CFGOutputFile&) = delete;
  ~CFGOutputFile();

  // Creates the temporary file in the folder of target (the file a symbolic link names).
  bool create(const std::string& target);
  // False once any write has failed.
  bool write(const char* data, size_t count) {
    if (failed_ || fd_ < 0 || kBufferSize - used_ < count) return writeSlow(data, count);
    std::memcpy(buffer_ + used_, data, count);
    used_ += count;
    return true;
  }
  // Flushes, syncs, closes and renames over the target; false when any step fails.
  bool commit();

 private:
  bool writeSlow(const char* data, size_t count);
  bool flush();
  void discard();

  static constexpr size_t kBufferSize = 16 * 1024;
  int fd_ = -1;
  bool failed_ = false;
  std::string target_;
  std::string temporary_;
  char buffer_[kBufferSize];
  size_t used_ = 0;
};
