#pragma once
// A counting semaphore. A named one is shared by the processes that use the name and keeps the
// maximum count it was created with; an unnamed one has no maximum.
#include <string>

class TFSemaphore {
 public:
  TFSemaphore(long initialCount, long maximumCount, const char* name);
  TFSemaphore(const TFSemaphore&) = delete;
  TFSemaphore& operator=(const TFSemaphore&) = delete;
  ~TFSemaphore();

  // True when a count was taken within ms.
  bool timedWait(unsigned long ms);
  bool Lock(unsigned long ms);
  bool wait();
  // Adds count; false when that would pass a named semaphore's maximum, or a post failed.
  bool post(long count);
  bool Unlock(long count);

 private:
  void* handle_ = nullptr;
  std::string name_;
};
