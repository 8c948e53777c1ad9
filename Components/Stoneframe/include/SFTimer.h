#pragma once
// Elapsed milliseconds since start.
#include <cstdint>

class SFTimer {
 public:
  SFTimer() {}
  ~SFTimer() {}
  void start();
  // Meaningful only after start.
  uint32_t elapsedTime() const;

 private:
  int64_t startTime;  // 100-nanosecond units
};
