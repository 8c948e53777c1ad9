#pragma once

#include "CCOMutex.h"

// Holds a CCOMutex for one scope.
class CFCMutexLock {
 public:
  explicit CFCMutexLock(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  ~CFCMutexLock() {
    try {
      mutex_.release();
    } catch (...) {
      // Only a lock that this thread does not hold refuses; nothing to undo then.
    }
  }
  CFCMutexLock(const CFCMutexLock&) = delete;
  CFCMutexLock& operator=(const CFCMutexLock&) = delete;

 private:
  CCOMutex& mutex_;
};
