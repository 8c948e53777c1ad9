#pragma once
// Threads waiting in line, woken one at a time, oldest first, each receiving a pointer from the
// thread that wakes it.
#include <deque>

#include "TFMutex.h"

class TFThreadItem;

class TFThreadQueue {
 public:
  // maxWaiters 0 or less: no limit.
  explicit TFThreadQueue(int maxWaiters);
  TFThreadQueue(const TFThreadQueue&) = delete;
  TFThreadQueue& operator=(const TFThreadQueue&) = delete;
  ~TFThreadQueue();

  bool enqueue(TFThreadItem* item);
  // Wakes the oldest waiter with data; false when none waits.
  bool signal(void* data);

 private:
  std::deque<TFThreadItem*> waiters;
  TFMutex mutex{true};
  int maxWaiters;
};
