#include "CFSQueryWatch.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

struct CFSQueryWatch::Entry {
  std::chrono::steady_clock::time_point deadline;
  std::function<void()> cancel;
  bool fired = false;  // guarded by the watcher's lock
  // Held by the owner only to mark a call begun or ended, and by the watcher while it cancels:
  // the owner starts no other call while a cancel runs.
  std::mutex callLock;
  bool inCall = false;
};

namespace {

using Clock = std::chrono::steady_clock;

// The watches by deadline, and the thread that cancels each when its deadline passes. Cancels
// run under the lock, so a watch that ends takes its entry out before anything it refers to goes.
class Watcher {
 public:
  ~Watcher() { stop(); }

  void add(CFSQueryWatch::Entry* entry) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!thread_.joinable()) {
      stopping_ = false;
      thread_ = std::thread([this] { run(); });
    }
    entries_.emplace(entry->deadline, entry);
    changed_.notify_one();
  }

  void remove(CFSQueryWatch::Entry* entry) {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = entries_.lower_bound(entry->deadline); it != entries_.end() && it->first == entry->deadline; ++it) {
      if (it->second != entry) continue;
      entries_.erase(it);
      return;
    }
  }

  bool fired(const CFSQueryWatch::Entry* entry) {
    std::lock_guard<std::mutex> guard(lock_);
    return entry->fired;
  }

  void stop() {
    std::thread ending;
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
      changed_.notify_one();
      ending.swap(thread_);
    }
    if (ending.joinable()) ending.join();
  }

 private:
  void run() {
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
      if (entries_.empty()) {
        changed_.wait(guard);
        continue;
      }
      const auto first = entries_.begin();
      // A copy: the entry may end while this waits.
      const Clock::time_point due = first->first;
      if (Clock::now() < due) {
        changed_.wait_until(guard, due);
        continue;
      }
      CFSQueryWatch::Entry* entry = first->second;
      entries_.erase(first);
      entry->fired = true;
      std::lock_guard<std::mutex> call(entry->callLock);
      if (!entry->inCall) continue;
      try {
        entry->cancel();
      } catch (...) {
      }
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, CFSQueryWatch::Entry*> entries_;
  bool stopping_ = false;
  std::thread thread_;
};

Watcher& watcher() {
  static Watcher theWatcher;
  return theWatcher;
}

}  // namespace

CFSQueryWatch::CFSQueryWatch(std::chrono::steady_clock::time_point deadline, std::function<void()> cancel)
    : entry_(std::make_unique<Entry>()) {
  entry_->deadline = deadline;
  entry_->cancel = std::move(cancel);
  watcher().add(entry_.get());
}

CFSQueryWatch::~CFSQueryWatch() { watcher().remove(entry_.get()); }

bool CFSQueryWatch::hasFired() const { return watcher().fired(entry_.get()); }

void CFSQueryWatch::setInCall(bool inCall) {
  std::lock_guard<std::mutex> guard(entry_->callLock);
  entry_->inCall = inCall;
}

void CFSQueryWatch::stopWatching() { watcher().stop(); }
