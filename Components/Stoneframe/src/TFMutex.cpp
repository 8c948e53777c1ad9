/*
 * Offers one mutex interface over two kinds of handle: a kessvc mutex made by the object itself,
 * or a named one opened through sfnamed. handle_ is untyped and named_ decides which cast and
 * which calls apply, so the two must change together. Failures to open, lock or unlock are raised,
 * while tryLock() answers them with false.
 */
#include "TFMutex.h"

#include <cerrno>

#include "EFMessageSet.h"
#include "EFRaise.h"
#include "SFNamedObjects.h"
#include "platform/kessvc.h"
#include "platform/syserr.h"

namespace ks = platform::kessvc;

namespace {
ks::KesMutex* library(void* handle) { return static_cast<ks::KesMutex*>(handle); }
sfnamed::NamedMutex* system(void* handle) { return static_cast<sfnamed::NamedMutex*>(handle); }
}  // namespace

TFMutex::TFMutex(bool kindFlag) : kindFlag_(kindFlag) {
  ks::KesMutex* created = nullptr;
  const int32_t result = kindFlag ? ks::kesMutexCreate(&created, 0) : ks::kesMutexCreate(&created, 6, 0);
  if (result < 0) {
    if (kindFlag) efRaise("TFMutex::TFMutex(true)", 0, "tfmutex", 66);
    efRaise("TFMutex::TFMutex(false)", 0, "tfmutex", 53);
  }
  handle_ = created;
}

TFMutex::TFMutex(const std::string& name, bool kindFlag) : kindFlag_(kindFlag) { *this = name; }

TFMutex::~TFMutex() { close(); }

// Leaves handle_ null, so a second call does nothing. A failing destroy is reported and not
// raised, because the destructor ends here too.
void TFMutex::close() noexcept {
  if (handle_ == nullptr) return;
  if (named_) {
    sfnamed::closeMutex(system(handle_));
  } else if (ks::kesMutexDestroy(library(handle_)) < 0) {
    efReport("TFMutex::~TFMutex", 0, "tfmutex", 105);
  }
  handle_ = nullptr;
}

TFMutex& TFMutex::operator=(const std::string& name) {
  // The old handle is closed while named_ still tells its kind; setting named_ first would send a
  // library mutex to the wrong close call.
  close();
  named_ = true;
  handle_ = sfnamed::openMutex(name);
  if (handle_ == nullptr) {
    platform::setLastErrorFromErrno();
    efRaise(EFMessageSet::systemError(), 0, "tfmutex", 209);
  }
  return *this;
}

void TFMutex::lock() {
  if (named_) {
    // Abandoned by its last holder, the mutex is still acquired.
    const int32_t result = sfnamed::lockMutex(system(handle_), true);
    if (result != sfnamed::kAcquired && result != sfnamed::kAbandoned) {
      // A failing named lock returns a negated error code, so the sign is turned back: -22 is
      // stored as 22.
      platform::setLastError(-result);
      efRaise("Lock Failed.", -result, "tfmutex", 122);
    }
    return;
  }
  const int32_t result = ks::kesMutexLock_(library(handle_), "tfmutex", 130);
  if (result < 0) efRaise("Lock Failed.", result, "tfmutex", 134);
}

bool TFMutex::tryLock() {
  // A failed open leaves the handle null, which counts as not acquired.
  if (handle_ == nullptr) return false;
  if (named_) {
    const int32_t result = sfnamed::lockMutex(system(handle_), false);
    return result == sfnamed::kAcquired || result == sfnamed::kAbandoned;
  }
  return ks::kesMutexTryLock_(library(handle_), "tfmutex", 150) == 0;
}

void TFMutex::unlock() {
  if (named_) {
    if (sfnamed::unlockMutex(system(handle_)) != 0) efRaise("TFMutex::unLock", 0, "tfmutex", 173);
    return;
  }
  if (ks::kesMutexUnlock_(library(handle_), "tfmutex", 180) != 0) efRaise("TFMutex::unLock", 0, "tfmutex", 183);
}
