/*
 * Runs an object's routine() on a kessvc thread and lets it be joined, woken or stopped. Control
 * goes from start() through createThread() to the static entry(), which calls routine() on the
 * object passed as its argument. stop() does not end the thread by force: it sets stopRequested,
 * wakes a sleeper and waits until routine() returns by itself. wakeMutex guards wakePending and
 * wakeCode, and sleepEvent cuts a sleep short.
 */
#include "TFThread.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "ExGeneric.h"
#include "SFInit.h"
#include "SFRaise.h"
#include "platform/kessvc.h"

namespace kes = platform::kessvc;

namespace {
constexpr const char* kSource = "tfthread";
}

TFThread::TFThread(bool, bool isDetached) : detached(isDetached) { SFInit::initKesServices(); }

TFThread::~TFThread() {
  // A joined thread's handle is given back too, so that nothing of it stays behind.
  if (!detached && handle) kes::kesThreadDestroy(handle);
  handle = nullptr;
  try {
    SFInit::termKesServices();
  } catch (ExGeneric* e) {
    sfraise::stop(e, kSource, __LINE__, "TFThread::~TFThread");
  } catch (...) {
  }
}

void TFThread::start() {
  if (started) sfraise::generic("TFThread::start", 0, kSource, 75);
  createThread();
}

void TFThread::start(int flags) {
  // Only bit 0 is read. Once detached is set, stop() returns at once and the destructor leaves the
  // handle alone.
  if (flags & 1) detached = true;
  start();
}

void TFThread::createThread() {
  stopRequested = false;
  int32_t result = detached ? kes::kesThreadCreate(&TFThread::entry, this, &handle, 8, 0)
                            : kes::kesThreadCreate(&TFThread::entry, this, &handle, 0);
  if (result != 0) {
    handle = nullptr;
    sfraise::generic("TFThread::createThread", 0, kSource, 194);
  }
  threadId = kes::kesThreadId(handle);
  started = true;
}

int32_t TFThread::entry(void* argument) {
  // No exception may pass into the library's thread code; one that gets this far becomes the
  // result 1, against 0 for a normal return.
  try {
    static_cast<TFThread*>(argument)->routine();
    return 0;
  } catch (...) {
    return 1;
  }
}

void TFThread::stop(int32_t) {
  if (detached || !started) return;
  // Set before the wake-up, so that a routine woken from lightSleep() already finds the flag.
  stopRequested = true;
  wakeUp(1);
  if (handle) kes::kesThreadJoin(handle, nullptr);
  started = false;
}

bool TFThread::join(int32_t* result) { return handle && kes::kesThreadJoin(handle, result) == 0; }

// Returns the code of a wake-up, or 0 when the time ran out. A wake-up that came before the call
// is not lost, because wakePending makes the call return at once. Several of them merge and the
// last code wins: wakeUp(1) and then wakeUp(7) give a single 7.
unsigned int TFThread::lightSleep(unsigned long ms) {
  {
    std::lock_guard<std::mutex> hold(wakeMutex);
    if (wakePending) {
      wakePending = false;
      sleepEvent.reset();
      return wakeCode;
    }
  }
  sleepEvent.timedWait(ms);
  std::lock_guard<std::mutex> hold(wakeMutex);
  sleepEvent.reset();
  if (!wakePending) return 0;
  wakePending = false;
  return wakeCode;
}

void TFThread::wakeUp(unsigned int code) {
  std::lock_guard<std::mutex> hold(wakeMutex);
  wakeCode = code;
  wakePending = true;
  sleepEvent.signal();
}

bool TFThread::adjustPriority(int priority) {
  if (!started) sfraise::generic("TFThread::adjustPriority", 0, kSource, 148);
  int32_t result = kes::kesThreadAdjustPriority(handle, priority);
  return result == 0 || result == -3;
}

uint32_t TFThread::getCurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }
