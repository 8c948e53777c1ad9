/*
 * Saves and loads whole files with POSIX calls, and reports any failure as false. Saving resolves
 * a symbolic link, writes and flushes a temporary file in the target's folder, and only then
 * renames it over the target. Loading takes the size first, reads that many bytes, and sets the
 * caller's string only on success.
 */
#include "fileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

namespace {

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A path that is not a link, or a link that cannot be resolved, comes back unchanged.
std::string resolvedTarget(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out = real;
  std::free(real);
  return out;
}

}  // namespace

bool saveFileText(const std::string& name, const std::string& text) {
  if (name.empty()) return false;
  const std::string path = resolvedTarget(name);
  const size_t slash = path.rfind('/');
  // The temporary file shares the target's folder because rename cannot cross file systems.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat old {};
  const bool replacing = ::stat(path.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode)) return false;

  std::random_device seed;
  std::string temporary;
  int fd = -1;
  // O_EXCL refuses an existing name, so a clash draws a new number; any other error ends the save.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = folder + "." + base + "." + std::to_string(seed()) + ".tmp";
    // The umask applies to a new file as it would to the file itself.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = writeAll(fd, text);
  // The umask has already reduced the mode given to open, so the old bits are set explicitly.
  if (ok && replacing) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
  // The data must reach the disk before the rename makes it the only copy.
  if (ok) ok = ::fsync(fd) == 0;
  // close comes first in the expression so that it also runs after an earlier failure.
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = ::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

bool readFileText(const std::string& path, std::string& text) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || status.st_size < 0) {
    ::close(fd);
    return false;
  }
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat; the length check below then fails.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  if (done != bytes.size()) return false;
  const size_t nul = bytes.find('\0');
  if (nul != std::string::npos) bytes.resize(nul);
  text = std::move(bytes);
  return true;
}
