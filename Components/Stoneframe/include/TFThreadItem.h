#pragma once
// One thread's place in a TFThreadQueue.
#include <atomic>

#include "TFEvent.h"

class TFThreadQueue;

class TFThreadItem {
 public:
  explicit TFThreadItem(void* data);
  TFThreadItem(const TFThreadItem&) = delete;
  TFThreadItem& operator=(const TFThreadItem&) = delete;
  ~TFThreadItem();

  // Waits in queue until signalled; false at once when the item already waits or the queue is
  // full. The waker's pointer is then in getData.
  bool wait(TFThreadQueue& queue);
  void* getData() const { return data; }
  // True while the item is in a queue's line.
  bool isWaiting() const { return inLine; }

 private:
  friend class TFThreadQueue;
  void* data;
  TFEvent event{true, false};
  std::atomic<TFThreadQueue*> queue{nullptr};
  std::atomic<bool> inLine{false};
};
