/*
 * Keeps a chain of nested call deadlines for each thread, innermost first, so the objects must be
 * destroyed on their own thread in reverse order of construction.
 */
#include "platform/com/calldeadline.h"

#include <algorithm>

namespace platform {

namespace {

thread_local CallDeadline* innermost = nullptr;

}  // namespace

// A nested deadline can only tighten the outer one: 5 s inside 2 s stays at 2 s.
CallDeadline::CallDeadline(std::chrono::steady_clock::time_point deadline)
    : deadline_(innermost != nullptr ? std::min(deadline, innermost->deadline_) : deadline), outer_(innermost) {
  innermost = this;
}

CallDeadline::~CallDeadline() {
  innermost = outer_;
  // Passes an expiry outward, one level as each scope ends.
  if (expired_ && outer_ != nullptr) outer_->expired_ = true;
}

std::chrono::steady_clock::time_point CallDeadline::current() {
  return innermost != nullptr ? innermost->deadline_ : std::chrono::steady_clock::time_point::max();
}

void CallDeadline::noteExpired() {
  if (innermost != nullptr) innermost->expired_ = true;
}

}  // namespace platform
