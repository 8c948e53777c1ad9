/*
 * Lets threads wait in line and wakes them one at a time, oldest first. TFThreadItem::wait() puts
 * the item at the back of a queue and blocks on the item's own event; TFThreadQueue::signal()
 * takes the front item, stores the data in it and then signals that event.
 */
#include "TFThreadQueue.h"

#include "TFGuard.h"
#include "TFThreadItem.h"

TFThreadQueue::TFThreadQueue(int limit) : maxWaiters(limit) {}

TFThreadQueue::~TFThreadQueue() = default;

bool TFThreadQueue::enqueue(TFThreadItem* item) {
  if (!item) return false;
  TFGuard hold(mutex);
  // A limit of zero or less means no limit.
  if (maxWaiters > 0 && waiters.size() >= static_cast<size_t>(maxWaiters)) return false;
  waiters.push_back(item);
  return true;
}

bool TFThreadQueue::signal(void* data) {
  TFThreadItem* item = nullptr;
  {
    TFGuard hold(mutex);
    if (waiters.empty()) return false;
    item = waiters.front();
    waiters.pop_front();
  }
  item->data = data;
  item->event.signal();
  return true;
}

TFThreadItem::TFThreadItem(void* value) : data(value) {}

TFThreadItem::~TFThreadItem() = default;

bool TFThreadItem::wait(TFThreadQueue& target) {
  TFThreadQueue* expected = nullptr;
  if (!queue.compare_exchange_strong(expected, &target)) return false;
  // Must come before enqueue(): from then on signal() may set the event, and a later reset would
  // wipe out that wake-up.
  event.reset();
  if (!target.enqueue(this)) {
    queue = nullptr;
    return false;
  }
  inLine = true;
  event.wait();
  inLine = false;
  queue = nullptr;
  return true;
}
