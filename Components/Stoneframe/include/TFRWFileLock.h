#pragma once
// A shared or exclusive lock on a whole open file that excludes other processes and other
// descriptors of the same file, also within one process (open file description locks). On a
// descriptor both kinds are exclusive. None of the operations raises.
#include <cstdio>

class SFFile;

class TFRWFileLock {
 public:
  explicit TFRWFileLock(SFFile* file) : file(file) {}
  explicit TFRWFileLock(FILE* stream) : fd(stream ? fileno(stream) : -1) {}
  explicit TFRWFileLock(int fd) : fd(fd) {}
  // Does not unlock.
  ~TFRWFileLock() {}

  // Wait for the lock: on a file object without limit, on a descriptor for up to timeoutMs
  // (0: without limit).
  bool lockRead(int timeoutMs);
  bool lockWrite(int timeoutMs);
  bool tryLockRead();
  bool tryLockWrite();
  bool unlock();

 private:
  bool lockFile(bool shared, bool wait, int timeoutMs);

  int fd = -1;
  SFFile* file = nullptr;
};
