#include "UCOMemory.h"

#include <atomic>

#include "CCOMemoryException.h"

namespace {
const CCOMemoryException gMemoryException;
// 0 means off. Meant for single-threaded fault-injection runs; atomic only to stay well defined.
std::atomic<uint32_t> gAllocFailureCountdown{0};
}  // namespace

const ICOMemoryException* UCOMemory::getMemoryException() { return &gMemoryException; }

void UCOMemory::setAllocFailure(uint32_t count) { gAllocFailureCountdown.store(count); }

bool UCOMemory::failAlloc() {
  uint32_t current = gAllocFailureCountdown.load();
  while (current != 0) {
    if (gAllocFailureCountdown.compare_exchange_weak(current, current - 1)) return current == 1;
  }
  return false;
}
