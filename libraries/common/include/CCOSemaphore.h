#pragma once

// A counting semaphore with a maximum. Broken arguments and system refusals throw
// CCOLogicException; a wait that times out is an ordinary result.
class CCOSemaphore {
 public:
  // Initial and maximum count both count; count must be above 0.
  explicit CCOSemaphore(int count);
  // Requires maximum > 0 and 0 <= initial <= maximum.
  CCOSemaphore(int initial, int maximum);
  ~CCOSemaphore();
  CCOSemaphore(const CCOSemaphore&) = delete;
  CCOSemaphore& operator=(const CCOSemaphore&) = delete;

  // Takes one unit; false when none came free within milliseconds. A negative time waits
  // without limit.
  bool acquire(int milliseconds);
  // Returns count units; throws when count is not positive or the maximum would be exceeded.
  void release(int count);

 private:
  struct Handle;
  Handle* handle_;
};
