#include "SFTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "SFEncryptedString.h"
#include "SFTime.h"

namespace {

TEST(SFTimerTest, MeasuresElapsedMilliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
  };
  // Each reading of the timer is bounded by clock readings taken around it: a thread preempted
  // between two of them widens the bounds instead of breaking them.
  SFTimer timer;
  const auto beforeStart = Clock::now();
  timer.start();
  const uint32_t atOnce = timer.elapsedTime();
  EXPECT_LE(atOnce, ms(Clock::now() - beforeStart) + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const uint32_t elapsed = timer.elapsedTime();
  const auto afterRead = Clock::now();
  EXPECT_GE(elapsed, 150u);
  EXPECT_LE(elapsed, ms(afterRead - beforeStart) + 1);
}

TEST(SFTimeTest, IsTheCurrentInstant) {
  // Read on the system clock itself: time() reads a coarser copy that may not have reached the
  // next second yet.
  const auto seconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  int64_t before = seconds();
  int64_t now = SFTime::getCurrentTime().seconds();
  EXPECT_GE(now, before);
  EXPECT_LE(now, seconds());
}

TEST(SFEncryptedStringTest, TokensVerifyAndTamperingShows) {
  SFEncryptedString* marker = SFEncryptedString::getInstance();
  EXPECT_EQ(marker, SFEncryptedString::getInstance());
  std::string token = marker->createEncryptedString();
  ASSERT_EQ(token.size(), 272u);
  for (size_t group = 0; group < 34; ++group) {
    std::string head = token.substr(8 * group, 6);
    EXPECT_TRUE(head == "000000" || head == "ffffff") << group << ": " << head;
  }
  EXPECT_TRUE(marker->verifyEncryptedString(token));

  std::string tampered = token;
  char& last = tampered[8 * 20 + 7];
  last = last == '0' ? '1' : '0';
  EXPECT_FALSE(marker->verifyEncryptedString(tampered));
  std::string unread = token;
  unread[8 * 20] = unread[8 * 20] == '0' ? 'f' : '0';
  EXPECT_TRUE(marker->verifyEncryptedString(unread)) << "the first six digits of a group are not read";

  EXPECT_FALSE(marker->verifyEncryptedString(""));
  EXPECT_FALSE(marker->verifyEncryptedString(token.substr(0, 271)));
  EXPECT_FALSE(marker->verifyEncryptedString(token + "0"));
  EXPECT_FALSE(marker->verifyEncryptedString(std::string(272, '0')));
}

}  // namespace
