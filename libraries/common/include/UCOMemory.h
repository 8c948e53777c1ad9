#pragma once

#include <cstdint>

class ICOMemoryException;

// The process-wide memory exception and an allocation-failure countdown for fault injection.
class UCOMemory {
 public:
  UCOMemory() = delete;

  // The same object on every call; it lives as long as the library is loaded.
  static const ICOMemoryException* getMemoryException();
  // Arms the countdown: the count-th following failAlloc call reports a failure. 0 disarms it.
  static void setAllocFailure(uint32_t count);
  // True exactly when the armed countdown has just run out.
  static bool failAlloc();
};
