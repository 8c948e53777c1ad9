#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Cancels a statement that outlives its dynamo's limit. Drivers that keep no query time-out of
// their own still end a statement that another thread cancels; one thread watches every running
// statement of the process.
class CFSQueryWatch {
 public:
  // cancel runs at most once, on the watching thread, once deadline has passed, and only while a
  // call made through during() is running: a cancel between calls could close what the next call
  // uses. The watch fires at the deadline either way.
  CFSQueryWatch(std::chrono::steady_clock::time_point deadline, std::function<void()> cancel);
  // Ends the watch; a cancel that is running is waited for, so what it uses may go afterwards.
  ~CFSQueryWatch();
  CFSQueryWatch(const CFSQueryWatch&) = delete;
  CFSQueryWatch& operator=(const CFSQueryWatch&) = delete;

  // The deadline has passed while the watch lived (the cancel has run if a call was running).
  bool hasFired() const;

  // Runs call as one that the cancel may end.
  template <class Call>
  auto during(Call call) {
    setInCall(true);
    struct Leave {
      CFSQueryWatch* watch;
      ~Leave() { watch->setInCall(false); }
    } leave{this};
    return call();
  }

  // Ends the watching thread (it starts again with the next watch); no watch may be alive.
  static void stopWatching();

  struct Entry;

 private:
  void setInCall(bool inCall);

  std::unique_ptr<Entry> entry_;
};
