/*
 * Holds a mutex for a scope, with locked_ turning a repeated lock or unlock into a no-op.
 */
#include "TFGuard.h"

#include "EFRaise.h"
#include "ExGeneric.h"
#include "TFMutex.h"

TFGuard::TFGuard(TFMutex& mutex) : mutex_(mutex) {
  mutex_.lock();
  locked_ = true;
}

TFGuard::~TFGuard() {
  try {
    unlock();
  } catch (ExGeneric* e) {
    efStop(e, "TFGuard", __LINE__, "TFGuard::~TFGuard");
  }
}

void TFGuard::lock() {
  if (locked_) return;
  mutex_.lock();
  locked_ = true;
}

void TFGuard::unlock() {
  if (!locked_) return;
  // Cleared first, so that the destructor does not try again after a mutex unlock that threw.
  locked_ = false;
  mutex_.unlock();
}
