/*
 * Checks the semaphore, the mutex and the event from a single thread, where a wait either succeeds
 * at once or runs into its time limit. thrownBy() turns an expected exception into a value, whose
 * file name and text tell which class refused the call and why. A successful acquire(0) on a
 * semaphore also takes one from the count, so the number and order of these probes matter.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "CCOEvent.h"
#include "CCOLogicException.h"
#include "CCOMutex.h"
#include "CCOSemaphore.h"
#include "platform/syserr.h"

namespace {

// Runs action and returns the exception it threw; fails the test when it threw none.
CCOLogicException thrownBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const CCOLogicException& e) {
    return e;
  }
  // ADD_FAILURE marks the test as failed without leaving the function, so a value still has to be
  // returned.
  ADD_FAILURE() << "no CCOLogicException";
  return CCOLogicException("none", 0);
}

TEST(CCOSemaphore, BadCountsThrow) {
  struct Case {
    int initial;
    int maximum;
  };
  // The maximum must be at least 1 and the initial count between 0 and the maximum; {3, 2} breaks
  // only the upper limit.
  const Case cases[] = {{0, 0}, {-1, -1}, {3, 2}, {-1, 1}, {0, -5}, {1, 0}};
  for (const Case& c : cases) {
    const CCOLogicException e = thrownBy([&] { CCOSemaphore s(c.initial, c.maximum); });
    EXPECT_STREQ(e.getFileName(), "CCOSemaphore") << c.initial << "/" << c.maximum;
  }
  EXPECT_STREQ(thrownBy([] { CCOSemaphore s(0); }).getFileName(), "CCOSemaphore");
  EXPECT_STREQ(thrownBy([] { CCOSemaphore s(-3); }).getFileName(), "CCOSemaphore");
}

TEST(CCOSemaphore, StartsExhaustedWithInitialZero) {
  CCOSemaphore s(0, 1);
  EXPECT_FALSE(s.acquire(0));
  s.release(1);
  EXPECT_TRUE(s.acquire(0));
}

TEST(CCOSemaphore, CountOfTwo) {
  CCOSemaphore s(2);
  EXPECT_TRUE(s.acquire(0));
  EXPECT_TRUE(s.acquire(-1));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.acquire(10));
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_GE(waited, std::chrono::milliseconds(9));
  EXPECT_LT(waited, std::chrono::seconds(2));
  s.release(1);
  EXPECT_TRUE(s.acquire(0));
  EXPECT_FALSE(s.acquire(0));
  s.release(2);
}

TEST(CCOSemaphore, OverReleaseThrowsAndChangesNothing) {
  CCOSemaphore s(1, 2);
  // One of two is free, so releasing two would make 3 and is refused with the count still at 1.
  // The next release makes it 2, which is why exactly two acquires succeed at the end.
  const CCOLogicException tooMany = thrownBy([&] { s.release(2); });
  EXPECT_STREQ(tooMany.getFileName(), "CCOSemaphore");
  EXPECT_EQ(std::string(tooMany.what()), platform::errorText(EOVERFLOW) + "\r\n");
  s.release(1);
  EXPECT_STREQ(thrownBy([&] { s.release(1); }).getFileName(), "CCOSemaphore");
  EXPECT_STREQ(thrownBy([&] { s.release(0); }).getFileName(), "CCOSemaphore");
  EXPECT_STREQ(thrownBy([&] { s.release(-1); }).getFileName(), "CCOSemaphore");
  EXPECT_TRUE(s.acquire(0));
  EXPECT_TRUE(s.acquire(0));
  EXPECT_FALSE(s.acquire(0));
}

TEST(CCOMutex, NestedAcquireAndTheFlag) {
  CCOMutex m;
  EXPECT_FALSE(m.isAcquired());
  m.acquire();
  m.acquire();
  EXPECT_TRUE(m.isAcquired());
  m.release();
  EXPECT_FALSE(m.isAcquired());  // although the lock is still held once
  m.release();
  EXPECT_FALSE(m.isAcquired());
}

TEST(CCOMutex, ReleaseWithoutAcquireThrows) {
  CCOMutex m;
  const CCOLogicException e = thrownBy([&] { m.release(); });
  EXPECT_STREQ(e.getFileName(), "CCOMutex");
  EXPECT_EQ(std::string(e.what()), platform::errorText(EPERM) + "\r\n");
  // The refused release must leave the mutex usable.
  m.acquire();
  m.release();
}

// A successful wait does not use up the signal, and signals are not counted: one reset undoes
// both.
TEST(CCOEvent, ManualReset) {
  CCOEvent e;
  EXPECT_FALSE(e.wait(0));
  e.signal();
  EXPECT_TRUE(e.wait(0));
  EXPECT_TRUE(e.wait(10));
  EXPECT_TRUE(e.wait(-1));
  e.signal();
  EXPECT_TRUE(e.wait(0));
  e.reset();
  EXPECT_FALSE(e.wait(0));
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.wait(10));
  EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(9));
}

TEST(CCOEvent, PulseWithoutWaitersLeavesItReset) {
  CCOEvent e;
  e.signalThenReset();
  EXPECT_FALSE(e.wait(0));
  e.signal();
  e.signalThenReset();
  EXPECT_FALSE(e.wait(0));
}

}  // namespace
