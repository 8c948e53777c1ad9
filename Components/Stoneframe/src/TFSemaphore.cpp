/*
 * Counts through a kessvc semaphore or, when a name is given, through a named one from sfnamed.
 * name_ is set at construction and decides the kind in every method that touches the untyped
 * handle_; a null name and an empty one both mean the library kind. Failed creation is raised,
 * failed destruction is reported, and waits and posts answer with false.
 */
#include "TFSemaphore.h"

#include "EFRaise.h"
#include "SFNamedObjects.h"
#include "platform/kessvc.h"
#include "platform/syserr.h"

namespace ks = platform::kessvc;

namespace {
ks::KesSemaphore* library(void* handle) { return static_cast<ks::KesSemaphore*>(handle); }
sfnamed::NamedSemaphore* system(void* handle) { return static_cast<sfnamed::NamedSemaphore*>(handle); }
}  // namespace

TFSemaphore::TFSemaphore(long initialCount, long maximumCount, const char* name)
    : name_(name == nullptr ? "" : name) {
  if (!name_.empty()) {
    handle_ = sfnamed::openSemaphore(name_, initialCount, maximumCount);
    if (handle_ == nullptr) {
      const int32_t code = platform::setLastErrorFromErrno();
      efRaise("TFSemaphore: ::CreateSemaphore failed", code, "tfsemaphore", 66);
    }
    return;
  }
  ks::KesSemaphore* created = nullptr;
  // Clamped, because a plain cast would wrap: 4294967297 would turn into 1, but becomes 0x7FFFFFFF
  // here, and -5 becomes -1. maximumCount is used by the named kind only.
  const int32_t initial = initialCount < 0 ? -1 : initialCount > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(initialCount);
  if (ks::kesSemaphoreCreate(&created, initial, 0) != 0) {
    efRaise("TFSemaphore: kesSemaphoreCreate failed", 0, "tfsemaphore", 60);
  }
  handle_ = created;
}

TFSemaphore::~TFSemaphore() {
  if (handle_ == nullptr) return;
  if (!name_.empty()) {
    if (!sfnamed::closeSemaphore(system(handle_))) {
      const int32_t code = platform::setLastErrorFromErrno();
      efReport("TFSemaphore: ::CloseHandle failed", code, "tfsemaphore", 91);
    }
  } else if (ks::kesSemaphoreDestroy(library(handle_)) != 0) {
    efReport("TFSemaphore: kesSemaphoreDestroy failed", 0, "tfsemaphore", 84);
  }
  handle_ = nullptr;
}

bool TFSemaphore::timedWait(unsigned long ms) {
  if (!name_.empty()) return sfnamed::waitSemaphore(system(handle_), static_cast<int64_t>(ms));
  // Zero is passed on as it is, unlike in TFEvent::timedWait(); the thread pool empties its count
  // with timedWait(0).
  const uint32_t limit = ms > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<uint32_t>(ms);
  return ks::kesSemaphoreTimedWait(library(handle_), limit) == 0;
}

bool TFSemaphore::Lock(unsigned long ms) { return timedWait(ms); }

bool TFSemaphore::wait() {
  if (!name_.empty()) return sfnamed::waitSemaphore(system(handle_), -1);
  return ks::kesSemaphoreWait(library(handle_)) == 0;
}

bool TFSemaphore::post(long count) {
  if (!name_.empty()) return sfnamed::postSemaphore(system(handle_), count);
  // The library adds one per call, so a failure part way leaves the earlier ones posted: false
  // from post(5) can mean that up to four went in. A count of zero or less posts nothing and gives
  // true.
  for (long i = 0; i < count; ++i) {
    if (ks::kesSemaphorePost(library(handle_)) != 0) return false;
  }
  return true;
}

bool TFSemaphore::Unlock(long count) { return post(count); }
