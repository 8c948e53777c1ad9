#include "SFTimer.h"

#include <chrono>

namespace {

// A steady clock: elapsed time must not jump when the wall clock is set.
int64_t now100ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         100;
}

}  // namespace

void SFTimer::start() { startTime = now100ns(); }

uint32_t SFTimer::elapsedTime() const { return static_cast<uint32_t>((now100ns() - startTime) / 10000); }
