#include "UFSQueryTimeout.h"

#include <algorithm>
#include <limits>

#include "UFCProductKey.h"
#include "platform/registry.h"

namespace {

constexpr uint32_t kDefaultSeconds = 30;
// Far beyond any sensible wait, and small enough for every count of milliseconds below.
constexpr uint32_t kLongestSeconds = 24 * 60 * 60;

}  // namespace

uint32_t UFSQueryTimeout::getSeconds() {
  using platform::Registry;
  uint32_t seconds = 0;
  if (Registry::queryDword(Registry::Hive::LocalMachine, UFCProductKey::getPath(), "Query Timeout Seconds",
                           seconds) != Registry::Success) {
    return kDefaultSeconds;
  }
  return std::min(seconds, kLongestSeconds);
}

CFSQueryDeadline::CFSQueryDeadline() : CFSQueryDeadline(UFSQueryTimeout::getSeconds()) {}

CFSQueryDeadline::CFSQueryDeadline(uint32_t seconds)
    : seconds_(std::min(seconds, kLongestSeconds)),
      end_(std::chrono::steady_clock::now() + std::chrono::seconds(seconds_)) {}

bool CFSQueryDeadline::hasPassed() const { return isLimited() && std::chrono::steady_clock::now() >= end_; }

int CFSQueryDeadline::remainingMilliseconds() const {
  if (!isLimited()) return -1;
  // Rounded up, so that a wait of this long ends with the deadline passed.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

uint32_t CFSQueryDeadline::remainingSeconds() const {
  if (!isLimited()) return 0;
  const int milliseconds = remainingMilliseconds();
  // Rounded up: a statement started with time left must not be refused a wait at once.
  return std::max<uint32_t>(1, static_cast<uint32_t>((milliseconds + 999) / 1000));
}
