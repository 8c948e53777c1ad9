#pragma once
// A time limit for this thread's calls into local servers. While a CallDeadline lives, a call
// (creation included) that is still waiting when the deadline passes ends the server's process
// and fails with RPC_E_TIMEOUT; every later call on that server fails at once. Scopes nest: the
// earlier deadline holds.
#include <chrono>

namespace platform {

class CallDeadline {
 public:
  explicit CallDeadline(std::chrono::steady_clock::time_point deadline);
  ~CallDeadline();
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;

  // Whether a call of this thread ran out of time while this scope lived.
  bool expired() const { return expired_; }

  // For the proxies: the deadline in force on this thread (time_point::max() when none), and the
  // note that a call ran out of time.
  static std::chrono::steady_clock::time_point current();
  static void noteExpired();

 private:
  std::chrono::steady_clock::time_point deadline_;
  CallDeadline* outer_;
  bool expired_ = false;
};

}  // namespace platform
