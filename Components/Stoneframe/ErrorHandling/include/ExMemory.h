#pragma once
// The out-of-memory exception: one static instance, built when the library loads, thrown where
// nothing can be allocated; never registered and never deleted.
#include <cstddef>
#include <string>

#include "ExGeneric.h"

class ExMemory : public ExGeneric {
 public:
  static ExMemory* instance();
  static void destroyInstance();

  std::string getExceptionName() override;

  // No other instance can be made on the heap.
  static void* operator new(std::size_t) noexcept { return nullptr; }
  static void operator delete(void*) noexcept {}

  ExMemory(const ExMemory& other) = default;
  ExMemory& operator=(const ExMemory& other) = default;
  ~ExMemory() override = default;

 private:
  ExMemory() = default;
};
