/*
 * Lets threads wait for an event that either stays set from signal until reset, or is pulsed by
 * signalThenReset for the threads waiting at that moment. The state lives in a heap-allocated
 * Handle and changes under its mutex; waiters are notified after the mutex is released. Failures
 * surface as CCOLogicException.
 */
#include "CCOEvent.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>

#include "CCOLogicException.h"
#include "platform/syserr.h"

// A pulse bumps the generation: a waiter that saw an older generation was waiting at the time of
// the pulse and is released, while threads that start waiting afterwards are not.
struct CCOEvent::Handle {
  std::mutex lock;
  std::condition_variable changed;
  bool signalled = false;
  uint64_t generation = 0;
};

namespace {
// The code is stored first because the exception's constructor builds its text from the last
// error.
[[noreturn]] void fail(int32_t code, int line) {
  platform::setLastError(code);
  throw CCOLogicException("CCOEvent", line);
}
}  // namespace

// A failed allocation does not throw here; the null handle makes the first later call fail with
// ENOMEM.
CCOEvent::CCOEvent() : handle_(new (std::nothrow) Handle) {}

CCOEvent::~CCOEvent() { delete handle_; }

void CCOEvent::signal() {
  if (handle_ == nullptr) fail(ENOMEM, __LINE__);
  try {
    std::lock_guard<std::mutex> guard(handle_->lock);
    handle_->signalled = true;
  } catch (const std::system_error& e) {
    fail(e.code().value(), __LINE__);
  }
  handle_->changed.notify_all();
}

void CCOEvent::reset() {
  if (handle_ == nullptr) fail(ENOMEM, __LINE__);
  try {
    std::lock_guard<std::mutex> guard(handle_->lock);
    handle_->signalled = false;
  } catch (const std::system_error& e) {
    fail(e.code().value(), __LINE__);
  }
}

void CCOEvent::signalThenReset() {
  if (handle_ == nullptr) fail(ENOMEM, __LINE__);
  try {
    std::lock_guard<std::mutex> guard(handle_->lock);
    ++handle_->generation;
    handle_->signalled = false;
  } catch (const std::system_error& e) {
    fail(e.code().value(), __LINE__);
  }
  handle_->changed.notify_all();
}

bool CCOEvent::wait(int milliseconds) {
  if (handle_ == nullptr) fail(ENOMEM, __LINE__);
  try {
    std::unique_lock<std::mutex> guard(handle_->lock);
    // Read under the lock, so a pulse cannot slip in between: a waiter that saw 4 is released once
    // the generation is 5, although signalled is false again.
    const uint64_t generation = handle_->generation;
    const auto released = [this, generation] {
      return handle_->signalled || handle_->generation != generation;
    };
    // A negative time waits without limit; 0 tests the state and returns at once.
    if (milliseconds < 0) {
      handle_->changed.wait(guard, released);
      return true;
    }
    return handle_->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), released);
  } catch (const std::system_error& e) {
    fail(e.code().value(), __LINE__);
  }
}
