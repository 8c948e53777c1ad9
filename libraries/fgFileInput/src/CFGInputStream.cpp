#include "CFGInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

CFGInputStream::~CFGInputStream() {
  if (fd_ >= 0) ::close(fd_);
}

bool CFGInputStream::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  remaining_ = static_cast<uint64_t>(status.st_size);
  return true;
}

bool CFGInputStream::fill() {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_, kBufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    position_ = 0;
    end_ = static_cast<size_t>(got);
    return true;
  }
}

size_t CFGInputStream::readSlow(char* out, size_t count) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  while (done < count) {
    if (position_ == end_ && !fill()) break;
    const size_t chunk = std::min(count - done, end_ - position_);
    std::memcpy(out + done, buffer_ + position_, chunk);
    position_ += chunk;
    done += chunk;
  }
  remaining_ = remaining_ > done ? remaining_ - done : 0;
  return done;
}
