#pragma once

#include <pthread.h>

#include <atomic>

// A lock that its owning thread may take again; each acquire needs its release.
// System refusals throw CCOLogicException.
class CCOMutex {
 public:
  CCOMutex();
  ~CCOMutex();
  CCOMutex(const CCOMutex&) = delete;
  CCOMutex& operator=(const CCOMutex&) = delete;

  void acquire();
  // Throws when the calling thread does not hold the lock.
  void release();
  // A hint for diagnostics, meaningful to the holder only: the first release of a nested
  // acquisition already clears it.
  bool isAcquired() const;

 private:
  std::atomic<bool> acquired_;
  pthread_mutex_t mutex_;
};
