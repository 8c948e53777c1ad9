#pragma once
// A reader/writer lock inside the process. The two arguments of the waits are not used.
namespace platform::kessvc {
struct KesRWLock;
}

class TFRWLock {
 public:
  TFRWLock();
  TFRWLock(const TFRWLock&) = delete;
  TFRWLock& operator=(const TFRWLock&) = delete;
  ~TFRWLock();

  bool readLock(long, long);
  bool writeLock(long, long);
  bool tryReadLock();
  bool tryWriteLock();
  bool unlock();

 private:
  platform::kessvc::KesRWLock* handle_ = nullptr;
};
