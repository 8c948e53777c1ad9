#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Cancels a statement that outlives its dynamo's limit. Drivers that keep no query time-out of
// their own still end a statement that another thread cancels; one thread watches every running
// statement of the process.
class CFSQueryWatch {
 public:
  // cancel runs at most once, on the watching thread, once deadline has passed, unless the watch
  // has ended before.
  CFSQueryWatch(std::chrono::steady_clock::time_point deadline, std::function<void()> cancel);
  // Ends the watch; a cancel that is running is waited for, so what it uses may go afterwards.
  ~CFSQueryWatch();
  CFSQueryWatch(const CFSQueryWatch&) = delete;
  CFSQueryWatch& operator=(const CFSQueryWatch&) = delete;

  // The cancel has run.
  bool hasFired() const;

  // Ends the watching thread (it starts again with the next watch); no watch may be alive.
  static void stopWatching();

  struct Entry;

 private:
  std::unique_ptr<Entry> entry_;
};
