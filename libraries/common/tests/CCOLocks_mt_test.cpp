#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CCOEvent.h"
#include "CCOMutex.h"
#include "CCOSemaphore.h"

namespace {

using namespace std::chrono_literals;

// Polls condition until it holds or a generous deadline passes.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// True while the thread tid of this process sleeps in the kernel, as one blocked on a lock does.
bool isBlocked(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const size_t end = line.rfind(')');
  return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

TEST(CCOMutexMt, NestedHoldersExcludeEachOther) {
  CCOMutex m;
  int counter = 0;  // guarded by m only: a race here is what TSan would report
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        m.acquire();
        m.acquire();
        ++counter;
        m.release();
        ++counter;
        m.release();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 8000);
}

TEST(CCOMutexMt, StillHeldAfterTheFirstOfTwoReleases) {
  CCOMutex m;
  m.acquire();
  m.acquire();
  m.release();
  std::atomic<bool> entered{false};
  std::atomic<pid_t> otherTid{0};
  std::thread other([&] {
    otherTid = gettid();
    m.acquire();
    entered = true;
    m.release();
  });
  // Not a pause that hopes the other thread got there: it has asked for the lock and sleeps.
  EXPECT_TRUE(eventually([&] { return otherTid.load() != 0 && isBlocked(otherTid.load()); }));
  EXPECT_FALSE(entered.load());
  m.release();
  other.join();
  EXPECT_TRUE(entered.load());
}

TEST(CCOSemaphoreMt, NeverMoreHoldersThanTheCount) {
  CCOSemaphore s(2);
  std::atomic<int> holders{0};
  std::atomic<int> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(s.acquire(-1));
        const int now = ++holders;
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(1ms);
        --holders;
        s.release(1);
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_LE(most.load(), 2);
  EXPECT_GE(most.load(), 1);
  EXPECT_TRUE(s.acquire(0));
  EXPECT_TRUE(s.acquire(0));
  EXPECT_FALSE(s.acquire(0));
}

TEST(CCOSemaphoreMt, ReleaseWakesATimedWaiter) {
  CCOSemaphore s(0, 1);
  std::atomic<bool> got{false};
  std::atomic<pid_t> waiterTid{0};
  const auto before = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    waiterTid = gettid();
    got = s.acquire(10000);
  });
  EXPECT_TRUE(eventually([&] { return waiterTid.load() != 0 && isBlocked(waiterTid.load()); }));
  s.release(1);
  waiter.join();
  EXPECT_TRUE(got.load());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(CCOSemaphoreMt, WaitersTimeOutWhileExhausted) {
  CCOSemaphore s(1);
  ASSERT_TRUE(s.acquire(0));
  std::vector<std::thread> threads;
  std::atomic<int> timedOut{0};
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      if (!s.acquire(20)) ++timedOut;
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(timedOut.load(), 3);
  s.release(1);
}

TEST(CCOEventMt, SignalReleasesEveryWaiter) {
  CCOEvent e;
  std::atomic<int> released{0};
  std::atomic<pid_t> tids[4] = {0, 0, 0, 0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      tids[t] = gettid();
      if (e.wait(-1)) ++released;
    });
  // Every waiter is in its wait before the signal, so the signal is what releases them.
  EXPECT_TRUE(eventually([&] {
    return std::all_of(std::begin(tids), std::end(tids),
                       [](const std::atomic<pid_t>& tid) { return tid.load() != 0 && isBlocked(tid.load()); });
  }));
  EXPECT_EQ(released.load(), 0);
  e.signal();
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(released.load(), 4);
  EXPECT_TRUE(e.wait(0));  // still signalled
}

TEST(CCOEventMt, PulseReleasesOnlyTheCurrentWaiters) {
  CCOEvent e;
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&] {
      if (e.wait(-1)) ++released;
    });
  // A pulse releases whoever waits at that moment; pulse until every waiter has been caught.
  EXPECT_TRUE(eventually([&] {
    e.signalThenReset();
    return released.load() == 3;
  }));
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(e.wait(0));

  // A thread that starts waiting after a pulse is not released by it.
  std::atomic<bool> lateReleased{true};
  e.signalThenReset();
  std::thread late([&] { lateReleased = e.wait(50); });
  late.join();
  EXPECT_FALSE(lateReleased.load());
}

TEST(CCOEventMt, PulsedWaiterWithTimeoutReturnsTrueEarly) {
  CCOEvent e;
  std::atomic<bool> result{false};
  std::atomic<bool> done{false};
  const auto before = std::chrono::steady_clock::now();
  std::thread waiter([&] {
    result = e.wait(10000);
    done = true;
  });
  EXPECT_TRUE(eventually([&] {
    e.signalThenReset();
    return done.load();
  }));
  waiter.join();
  EXPECT_TRUE(result.load());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_FALSE(e.wait(0));
}

}  // namespace
