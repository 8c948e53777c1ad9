#include "shell/clsModelLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

struct flock wholeFile(short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

std::string clsModelLock::LockFilePath(const std::string& modelPath) {
  const size_t cut = modelPath.rfind('/');
  const std::string folder = cut == std::string::npos ? std::string() : modelPath.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? modelPath : modelPath.substr(cut + 1);
  return folder + "." + name + ".lock";
}

bool clsModelLock::IsHeldElsewhere(const std::string& modelPath) {
  const int fd = open(LockFilePath(modelPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock probe = wholeFile(F_WRLCK);
  const bool held = fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
  close(fd);
  return held;
}

bool clsModelLock::Acquire(const std::string& modelPath) {
  Release();
  const std::string path = LockFilePath(modelPath);
  // A holder that was closing may have removed the file between our open and our lock: the lock
  // then sits on a file nobody else finds, so take it again on the file the path names now.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // A folder that takes no lock file (read-only, or gone) cannot be shared through it either.
    if (fd < 0) return true;
    struct flock lock = wholeFile(F_WRLCK);
    if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      close(fd);
      return false;
    }
    struct stat held = {};
    struct stat named = {};
    if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      fd_ = fd;
      lockPath_ = path;
      return true;
    }
    close(fd);
  }
  return false;
}

void clsModelLock::Release() {
  if (fd_ < 0) return;
  // Removed while still held, so no other designer can lock the file we are about to remove.
  unlink(lockPath_.c_str());
  close(fd_);
  fd_ = -1;
  lockPath_.clear();
}
