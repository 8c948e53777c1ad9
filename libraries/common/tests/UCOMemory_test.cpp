/*
 * Checks a countdown that simulates allocation failure and the one memory exception object that
 * UCOMemory hands out. The countdown is state shared by all callers, so each test arms it before
 * counting and must not leave it running.
 */
#include "UCOMemory.h"

#include <gtest/gtest.h>

#include <vector>

#include "CCOMemoryException.h"

namespace {

// The calls of failAlloc after arming the countdown with count, and what each returns.
std::vector<bool> run(uint32_t count, int calls) {
  UCOMemory::setAllocFailure(count);
  std::vector<bool> results;
  for (int i = 0; i < calls; ++i) results.push_back(UCOMemory::failAlloc());
  return results;
}

TEST(UCOMemory, CountdownTable) {
  // Armed with n, the nth call of failAlloc returns true once and later calls return false; 0
  // never fires.
  EXPECT_EQ(run(0, 3), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(run(1, 3), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(run(3, 5), (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(run(0xFFFFFFFFu, 2), (std::vector<bool>{false, false}));
  // The row before leaves a huge count armed, which would otherwise stay active for later tests.
  UCOMemory::setAllocFailure(0);
}

TEST(UCOMemory, RearmingRestartsTheCountdown) {
  UCOMemory::setAllocFailure(2);
  EXPECT_FALSE(UCOMemory::failAlloc());
  // One call was left before the failure; arming again with 2 makes the next call return false
  // once more.
  UCOMemory::setAllocFailure(2);
  EXPECT_FALSE(UCOMemory::failAlloc());
  EXPECT_TRUE(UCOMemory::failAlloc());
  EXPECT_FALSE(UCOMemory::failAlloc());
}

TEST(UCOMemory, OneMemoryException) {
  const ICOMemoryException* first = UCOMemory::getMemoryException();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(UCOMemory::getMemoryException(), first);
  EXPECT_NE(dynamic_cast<const CCOMemoryException*>(first), nullptr);
  first->fluff();
}

TEST(CCOMemoryException, ThrownAndCaughtThroughItsInterface) {
  try {
    throw CCOMemoryException();
  } catch (const ICOMemoryException& e) {
    e.fluff();
    SUCCEED();
    return;
  }
  FAIL();
}

}  // namespace
