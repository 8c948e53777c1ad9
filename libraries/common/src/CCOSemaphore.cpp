/*
 * Counts free places that threads take with acquire and give back with release. The count lives in
 * a Handle under a mutex and stays between 0 and maximum; a thread that finds it at 0 waits on the
 * condition variable. Invalid arguments and system errors become CCOLogicException.
 */
#include "CCOSemaphore.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>

#include "CCOLogicException.h"
#include "platform/syserr.h"

struct CCOSemaphore::Handle {
  std::mutex lock;
  std::condition_variable freed;
  int count;
  int maximum;
};

namespace {
[[noreturn]] void fail(int32_t code, int line) {
  platform::setLastError(code);
  throw CCOLogicException("CCOSemaphore", line);
}
}  // namespace

CCOSemaphore::CCOSemaphore(int count) : CCOSemaphore(count, count) {}

CCOSemaphore::CCOSemaphore(int initial, int maximum) : handle_(nullptr) {
  if (maximum <= 0 || initial < 0 || initial > maximum) fail(EINVAL, __LINE__);
  handle_ = new (std::nothrow) Handle{{}, {}, initial, maximum};
  // Throwing here means no object exists without a handle, so the methods need no null check.
  if (handle_ == nullptr) fail(ENOMEM, __LINE__);
}

CCOSemaphore::~CCOSemaphore() { delete handle_; }

bool CCOSemaphore::acquire(int milliseconds) {
  try {
    std::unique_lock<std::mutex> guard(handle_->lock);
    const auto available = [this] { return handle_->count > 0; };
    // A negative time waits without limit; on a timeout the count is left unchanged.
    if (milliseconds < 0) {
      handle_->freed.wait(guard, available);
    } else if (!handle_->freed.wait_for(guard, std::chrono::milliseconds(milliseconds), available)) {
      return false;
    }
    --handle_->count;
    return true;
  } catch (const std::system_error& e) {
    fail(e.code().value(), __LINE__);
  }
}

void CCOSemaphore::release(int count) {
  if (count <= 0) fail(EINVAL, __LINE__);
  try {
    std::lock_guard<std::mutex> guard(handle_->lock);
    // Subtracting avoids the overflow that adding could cause. With 3 of 5 free, release(3) fails
    // and adds nothing.
    if (count > handle_->maximum - handle_->count) fail(EOVERFLOW, __LINE__);
    handle_->count += count;
  } catch (const std::system_error& e) {
    fail(e.code().value(), __LINE__);
  }
  if (count == 1)
    handle_->freed.notify_one();
  else
    handle_->freed.notify_all();
}
