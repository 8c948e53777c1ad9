/*
 * Checks the error texts and that a code set in one thread stays out of another.
 */
#include "platform/syserr.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(SysErr, SuccessHasItsOwnText) {
  EXPECT_EQ(platform::errorText(0), "The operation completed successfully.");
}

TEST(SysErr, TextOfAnErrnoValue) {
  EXPECT_EQ(platform::errorText(ENOENT), "No such file or directory");
  // The wording for an unknown code depends on the C library, so it is enough that there is some.
  EXPECT_FALSE(platform::errorText(99999).empty());
}

TEST(SysErr, CodeIsPerThread) {
  platform::setLastError(EACCES);
  int32_t other = -1;
  // Joined at once, so other is written before it is read.
  std::thread([&] { other = platform::lastError(); }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(platform::lastError(), EACCES);
  errno = ENOENT;
  EXPECT_EQ(platform::setLastErrorFromErrno(), ENOENT);
  EXPECT_EQ(platform::lastError(), ENOENT);
}
