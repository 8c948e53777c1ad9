/*
 * Wraps a recursive pthread mutex, turns its error codes into CCOLogicException and keeps a flag
 * that isAcquired reads without locking.
 */
#include "CCOMutex.h"

#include "CCOLogicException.h"
#include "platform/syserr.h"

CCOMutex::CCOMutex() : acquired_(false) {
  pthread_mutexattr_t attributes;
  int result = pthread_mutexattr_init(&attributes);
  if (result == 0) {
    result = pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (result == 0) result = pthread_mutex_init(&mutex_, &attributes);
    // The attributes are needed just for the initialization and are released whether it worked or
    // not; result keeps the first error.
    pthread_mutexattr_destroy(&attributes);
  }
  if (result != 0) {
    platform::setLastError(result);
    throw CCOLogicException("CCOMutex", __LINE__);
  }
}

CCOMutex::~CCOMutex() { pthread_mutex_destroy(&mutex_); }

void CCOMutex::acquire() {
  const int result = pthread_mutex_lock(&mutex_);
  if (result != 0) {
    platform::setLastError(result);
    throw CCOLogicException("CCOMutex", __LINE__);
  }
  acquired_.store(true, std::memory_order_relaxed);
}

void CCOMutex::release() {
  // Cleared while the mutex is still held: after the unlock another thread may acquire it at once,
  // and a later clear would wipe out that thread's flag.
  const bool wasAcquired = acquired_.exchange(false, std::memory_order_relaxed);
  const int result = pthread_mutex_unlock(&mutex_);
  if (result != 0) {
    acquired_.store(wasAcquired, std::memory_order_relaxed);
    platform::setLastError(result);
    throw CCOLogicException("CCOMutex", __LINE__);
  }
}

bool CCOMutex::isAcquired() const { return acquired_.load(std::memory_order_relaxed); }
