#include "EFMutexes.h"

#include "TFMutex.h"

TFMutex& efManagerMutex() {
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

TFMutex& efHandlerSingletonMutex() {
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

TFMutex& efProtocolSingletonMutex() {
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

TFMutex& efInternalIdMutex() {
  static TFMutex* mutex = new TFMutex(false);
  return *mutex;
}

namespace {
// Built at load, before any thread of the program can race to make them.
const bool kBuilt = (efManagerMutex(), efHandlerSingletonMutex(), efProtocolSingletonMutex(),
                     efInternalIdMutex(), true);
}  // namespace
