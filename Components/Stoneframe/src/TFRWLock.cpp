/*
 * Wraps one kessvc read-write lock that is created and destroyed with the object. The lock and
 * unlock calls pass their library result through granted(), so they share one rule for errors and
 * refusals.
 */
#include "TFRWLock.h"

#include "EFRaise.h"
#include "platform/kessvc.h"

namespace ks = platform::kessvc;

namespace {
// A negative result is raised, 0 gives true, and a positive one gives false without an error.
bool granted(int32_t result, const char* text, int32_t line) {
  if (result < 0) efRaise(text, 0, "TFRWLock", line);
  return result == 0;
}
}  // namespace

TFRWLock::TFRWLock() {
  if (ks::kesRWLockCreate(&handle_, 0) < 0) efRaise("TFRWLock::TFRWLock", 0, "TFRWLock", 47);
}

TFRWLock::~TFRWLock() {
  if (ks::kesRWLockDestroy(handle_) < 0) efReport("TFRWLock::~TFRWLock", 0, "TFRWLock", 63);
}

// Neither argument is used, so no limit that a caller passes shortens the wait.
bool TFRWLock::readLock(long, long) { return granted(ks::kesRWLockReadLock(handle_), "TFRWLock::readLock", 81); }

bool TFRWLock::tryReadLock() {
  return granted(ks::kesRWLockTryReadLock(handle_), "TFRWLock::tryReadLock", 97);
}

bool TFRWLock::writeLock(long, long) {
  return granted(ks::kesRWLockWriteLock(handle_), "TFRWLock::writeLock", 113);
}

bool TFRWLock::tryWriteLock() {
  return granted(ks::kesRWLockTryWriteLock(handle_), "TFRWLock::tryWriteLock", 129);
}

bool TFRWLock::unlock() { return granted(ks::kesRWLockUnlock(handle_), "TFRWLock::unlock", 148); }
