#include "CFGOutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

namespace {
// The longest chain of symbolic links followed, as the kernel allows.
constexpr int kMaxLinks = 40;

// The file that a write to path replaces: the end of the chain of symbolic links that path starts,
// also when that end does not exist yet (the write then creates it); empty for a chain that loops.
std::string replacedFile(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof target) return {};
    const std::string text(target, static_cast<size_t>(length));
    const size_t slash = current.rfind('/');
    // A relative link names a path from the folder that holds the link.
    current = text.front() == '/' || slash == std::string::npos ? text : current.substr(0, slash + 1) + text;
  }
  return {};
}

// A hidden name beside target, short enough for any target name the folder accepts.
std::string temporaryName(const std::string& target, unsigned attempt) {
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1, 64);
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const size_t thread = std::hash<std::thread::id>()(std::this_thread::get_id());
  char suffix[96];
  std::snprintf(suffix, sizeof suffix, ".%x-%zx-%llx-%u.tmp", static_cast<unsigned>(::getpid()),
                thread, static_cast<unsigned long long>(now), attempt);
  return folder + "." + base + suffix;
}
}  // namespace

CFGOutputFile::~CFGOutputFile() { discard(); }

void CFGOutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool CFGOutputFile::create(const std::string& target) {
  target_ = replacedFile(target);
  if (target_.empty()) return false;
  struct stat old {};
  const bool replacing = ::stat(target_.c_str(), &old) == 0;
  // Something that is not a file, such as a folder, cannot be written as one.
  if (replacing && !S_ISREG(old.st_mode)) return false;
  // Renaming over a file needs only the folder's permission; the file's own says whether this
  // caller may replace it, as opening it for writing would.
  if (replacing && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return false;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temporaryName(target_, attempt);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    fd_ = fd;
    temporary_ = name;
    // The new file takes the old one's permissions, as rewriting it in place would keep them.
    if (replacing) (void)::fchmod(fd_, old.st_mode & 07777);
    return true;
  }
  return false;
}

bool CFGOutputFile::flush() {
  size_t done = 0;
  while (done < used_) {
    const ssize_t wrote = ::write(fd_, buffer_ + done, used_ - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  used_ = 0;
  return true;
}

bool CFGOutputFile::writeSlow(const char* data, size_t count) {
  if (failed_ || fd_ < 0) return false;
  while (count > 0) {
    if (used_ == kBufferSize && !flush()) return false;
    const size_t chunk = std::min(count, kBufferSize - used_);
    std::memcpy(buffer_ + used_, data, chunk);
    used_ += chunk;
    data += chunk;
    count -= chunk;
  }
  return true;
}

bool CFGOutputFile::commit() {
  if (failed_ || fd_ < 0) return false;
  if (!flush() || ::fsync(fd_) != 0) {
    failed_ = true;
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    failed_ = true;
    return false;
  }
  temporary_.clear();
  return true;
}
