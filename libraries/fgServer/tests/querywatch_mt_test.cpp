// The one thread that cancels overrunning statements: a call still running when its deadline
// passes is cancelled once; a watch that has ended, or that is between calls, is never cancelled,
// however the threads interleave.
#include "CFSQueryWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

enum class Outcome { cancelled, firedBefore, neither };

// A call that runs until the watch cancels it, as a driver's statement does. A watch that fired
// before the call began will not cancel it; the cancel runs under the lock that hasFired takes,
// so a watch seen fired has cancelled already if it ever will.
Outcome callUntilCancelled(CFSQueryWatch& watch, std::promise<void>& cancelled, const std::atomic<int>& calls) {
  std::future<void> done = cancelled.get_future();
  return watch.during([&] {
    if (watch.hasFired()) return calls.load() == 1 ? Outcome::cancelled : Outcome::firedBefore;
    return done.wait_for(10s) == std::future_status::ready ? Outcome::cancelled : Outcome::neither;
  });
}

}  // namespace

TEST(QueryWatch, RunningCallsPastTheirDeadlineAreCancelledOnceAndEndedWatchesNever) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 50;
  std::atomic<int> lateCancels{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const auto now = std::chrono::steady_clock::now();
        if ((t + round) % 2 == 0) {
          std::promise<void> cancelled;
          std::atomic<int> calls{0};
          CFSQueryWatch watch(now + std::chrono::milliseconds(round % 3), [&] {
            ++calls;
            cancelled.set_value();
          });
          const Outcome outcome = callUntilCancelled(watch, cancelled, calls);
          const int expected = outcome == Outcome::cancelled ? 1 : 0;
          if (outcome == Outcome::neither || !watch.hasFired() || calls.load() != expected) ++failures;
        } else {
          // Ends long before its deadline, in the middle of a call: its cancel must never run.
          CFSQueryWatch watch(now + 1h, [&lateCancels] { ++lateCancels; });
          watch.during([] { return 0; });
          if (watch.hasFired()) ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  CFSQueryWatch::stopWatching();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(lateCancels.load(), 0);
}

// A cancel between two calls could close what the next one uses: the watch fires, nothing runs.
TEST(QueryWatch, ADeadlineBetweenCallsFiresWithoutCancelling) {
  std::atomic<int> cancels{0};
  CFSQueryWatch watch(std::chrono::steady_clock::now(), [&cancels] { ++cancels; });
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!watch.hasFired() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  EXPECT_TRUE(watch.hasFired());
  EXPECT_EQ(watch.during([] { return 5; }), 5);
  EXPECT_EQ(cancels.load(), 0);
}

TEST(QueryWatch, TheWatchingThreadStartsAgainAfterItWasStopped) {
  for (int start = 0; start < 2; ++start) {
    CFSQueryWatch watch(std::chrono::steady_clock::now(), [] {});
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!watch.hasFired() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    EXPECT_TRUE(watch.hasFired()) << start;
    CFSQueryWatch::stopWatching();
  }
}
