/*
 * Takes and drops whole-file locks through fcntl, starting the call again when a signal interrupts
 * it.
 */
#include "EFFileLock.h"

#include <fcntl.h>

#include <cerrno>

namespace eflock {

namespace {
bool setLock(int fd, short type, int command) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  // The open-file-description commands demand a zero l_pid; the kernel answers EINVAL otherwise.
  lock.l_pid = 0;
  while (fcntl(fd, command, &lock) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}
}  // namespace

bool lockWrite(int fd) { return setLock(fd, F_WRLCK, F_OFD_SETLKW); }

bool unlock(int fd) { return setLock(fd, F_UNLCK, F_OFD_SETLK); }

}  // namespace eflock
