#pragma once
// The base of a framework thread with its own sleep event: a subclass supplies routine, the base
// starts, stops, joins and wakes the thread. Each thread holds a share of the services library.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "TFEvent.h"

namespace platform::kessvc {
struct KesThread;
}

class TFThread {
 public:
  // The first flag has no effect.
  TFThread(bool flag, bool detached);
  TFThread(const TFThread&) = delete;
  TFThread& operator=(const TFThread&) = delete;
  // The owner stops or joins a started thread before deleting it.
  virtual ~TFThread();

  // Raises when started.
  void start();
  // Bit 0 makes the thread detached first.
  void start(int flags);
  // Asks the body to end, wakes it with code 1 and waits for it. The argument has no effect.
  void stop(int32_t seconds = 0);
  // Waits until the thread has ended; its entry's result (0, or 1 when the body raised).
  bool join(int32_t* result = nullptr);
  // Sleeps up to ms (0: until woken); the wake code, or 0 after a time-out. A wake-up is never
  // lost: one that comes while the body is awake ends its next sleep at once.
  unsigned int lightSleep(unsigned long ms);
  void wakeUp(unsigned int code);
  // Raises when not started.
  bool adjustPriority(int priority);
  uint32_t getThreadId() const { return threadId; }
  bool isStarted() const { return started; }

  static uint32_t getCurrentThreadId();
  static void init() {}
  static void terminate() {}

 protected:
  virtual void routine() = 0;

  unsigned int wakeCode = 0;
  std::atomic<bool> stopRequested{false};

 private:
  void createThread();
  static int32_t entry(void* argument);

  platform::kessvc::KesThread* handle = nullptr;
  bool started = false;
  TFEvent sleepEvent{true, false};
  bool detached;
  uint32_t threadId = 0;
  std::mutex wakeMutex;
  bool wakePending = false;
};
