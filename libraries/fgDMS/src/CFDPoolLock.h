#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The DMS pool's lock: re-entrant for the thread that holds it (each lock needs its unlock), and
// with a timed wait for the others. Built on a plain mutex and a condition so that every wait
// is one the thread checkers know.
class CFDPoolLock {
 public:
  void lock() { tryLockFor(-1); }
  // Waits without limit when milliseconds is negative; false when the time ran out first.
  bool tryLockFor(int milliseconds) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(mutex_);
    if (depth_ > 0 && owner_ == self) {
      ++depth_;
      return true;
    }
    const auto free = [this] { return depth_ == 0; };
    if (milliseconds < 0) {
      freed_.wait(guard, free);
    } else if (!freed_.wait_for(guard, std::chrono::milliseconds(milliseconds), free)) {
      return false;
    }
    owner_ = self;
    depth_ = 1;
    return true;
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;
      if (--depth_ > 0) return;
      owner_ = std::thread::id();
    }
    freed_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  std::thread::id owner_;
  int depth_ = 0;
};
