/*
 * Takes and drops a lock on either a file object or a bare descriptor, the file object winning
 * when both are set. The locks belong to the open file description, not to a thread or process. A
 * file object's lock may be shared and is waited for without limit or not at all; only the
 * descriptor path uses the timeout.
 */
#include "TFRWFileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "SFFile.h"
#include "SFTimer.h"

namespace {

// A descriptor's range is the first 2,147,483,647 bytes; a file object's is the whole file.
constexpr off_t kDescriptorRange = 0x7FFFFFFF;

bool setLock(int fd, short type, off_t length, bool wait) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  // A length of 0 means up to the end of the file, however far it grows.
  range.l_len = length;
  int result;
  do result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range);
  while (result != 0 && errno == EINTR);
  return result == 0;
}

}  // namespace

bool TFRWFileLock::lockRead(int timeoutMs) { return lockFile(true, true, timeoutMs); }
bool TFRWFileLock::lockWrite(int timeoutMs) { return lockFile(false, true, timeoutMs); }
bool TFRWFileLock::tryLockRead() { return lockFile(true, false, 0); }
bool TFRWFileLock::tryLockWrite() { return lockFile(false, false, 0); }

bool TFRWFileLock::lockFile(bool shared, bool wait, int timeoutMs) {
  if (file) {
    int handle = file->getHandle();
    return handle >= 0 && setLock(handle, shared ? F_RDLCK : F_WRLCK, 0, wait);
  }
  if (fd < 0) return false;
  // Descriptor locks are exclusive; a wait with a limit retries until the limit has passed.
  if (setLock(fd, F_WRLCK, kDescriptorRange, false)) return true;
  // Only the try calls stop here. lockRead(0), or a negative timeout, goes on to the unlimited
  // wait, while lockRead(250) retries about every millisecond until the timer reaches 250.
  if (!wait && timeoutMs == 0) return false;
  if (timeoutMs <= 0) return setLock(fd, F_WRLCK, kDescriptorRange, true);
  SFTimer timer;
  timer.start();
  while (timer.elapsedTime() < static_cast<uint32_t>(timeoutMs)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (setLock(fd, F_WRLCK, kDescriptorRange, false)) return true;
  }
  return false;
}

bool TFRWFileLock::unlock() {
  if (file) {
    int handle = file->getHandle();
    return handle >= 0 && setLock(handle, F_UNLCK, 0, false);
  }
  return fd >= 0 && setLock(fd, F_UNLCK, kDescriptorRange, false);
}
