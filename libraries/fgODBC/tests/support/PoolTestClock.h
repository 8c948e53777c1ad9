#pragma once

#include <atomic>
#include <ctime>

// A clock for pool tests: whole seconds that only move when the test says so.
class PoolTestClock {
 public:
  std::time_t operator()() const { return now_.load(); }
  void advance(std::time_t seconds) { now_ += seconds; }

 private:
  std::atomic<std::time_t> now_{1000000};
};
