// The one thread that cancels overrunning statements: a watch whose deadline passes is cancelled
// once, and a watch that has ended is never cancelled, however the threads interleave.
#include "CFSQueryWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

TEST(QueryWatch, PassedDeadlinesAreCancelledOnceAndEndedWatchesNever) {
  constexpr int kThreads = 16;
  constexpr int kRounds = 50;
  std::atomic<int> lateCancels{0};
  std::atomic<int> unfired{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        const auto now = std::chrono::steady_clock::now();
        if ((t + round) % 2 == 0) {
          std::promise<void> cancelled;
          std::atomic<int> calls{0};
          CFSQueryWatch watch(now, [&] {
            ++calls;
            cancelled.set_value();
          });
          if (cancelled.get_future().wait_for(10s) != std::future_status::ready || !watch.hasFired()) ++unfired;
          if (calls.load() != 1) ++unfired;
        } else {
          // Ends long before its deadline: its cancel must never run.
          CFSQueryWatch watch(now + 1h, [&lateCancels] { ++lateCancels; });
          EXPECT_FALSE(watch.hasFired());
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  CFSQueryWatch::stopWatching();
  EXPECT_EQ(unfired.load(), 0);
  EXPECT_EQ(lateCancels.load(), 0);
}

TEST(QueryWatch, DeadlinesAreKeptInTheirOrderAndTheThreadStartsAgain) {
  for (int start = 0; start < 2; ++start) {
    std::promise<void> second;
    std::atomic<int> order{0};
    std::atomic<int> firstAt{0};
    std::atomic<int> secondAt{0};
    const auto now = std::chrono::steady_clock::now();
    CFSQueryWatch later(now + 60ms, [&] {
      secondAt = ++order;
      second.set_value();
    });
    CFSQueryWatch sooner(now + 20ms, [&] { firstAt = ++order; });
    ASSERT_EQ(second.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(firstAt.load(), 1);
    EXPECT_EQ(secondAt.load(), 2);
    EXPECT_GE(std::chrono::steady_clock::now(), now + 60ms);
    CFSQueryWatch::stopWatching();
  }
}
