// Named mutexes and semaphores whose users end without closing them: the next holder is told the
// mutex was abandoned, and the last user that closes a name removes its files from /dev/shm.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "SFNamedObjects.h"

namespace {

std::string uniqueName(const char* what) {
  static std::mt19937_64 random(std::random_device{}());
  return std::string("sfnamed.") + what + "." + std::to_string(getpid()) + "." + std::to_string(random());
}

bool shmFileExists(const std::string& file) { return access(("/dev/shm/" + file).c_str(), F_OK) == 0; }
bool mutexFileExists(const std::string& name) { return shmFileExists(sfnamed::systemName(name, "mutex").substr(1)); }

// Runs body in a child process and returns its exit status (-1 when it did not exit).
template <typename Body>
int inChild(Body body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A child that opens the name, takes the mutex and ends holding it, never closing it.
int holdAndEnd(const std::string& name) {
  sfnamed::NamedMutex* mutex = sfnamed::openMutex(name);
  return mutex != nullptr && sfnamed::lockMutex(mutex, true) == sfnamed::kAcquired ? 0 : 1;
}

TEST(NamedMutex, AHolderThatEndedIsReportedOnceAndTheLastCloserRemovesTheName) {
  const std::string name = uniqueName("abandoned");
  sfnamed::NamedMutex* mutex = sfnamed::openMutex(name);
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(inChild([&] { return holdAndEnd(name); }), 0);
  EXPECT_EQ(sfnamed::lockMutex(mutex, false), sfnamed::kAbandoned);
  EXPECT_EQ(sfnamed::unlockMutex(mutex), 0);
  EXPECT_EQ(sfnamed::lockMutex(mutex, false), sfnamed::kAcquired) << "the abandonment is told once";
  EXPECT_EQ(sfnamed::unlockMutex(mutex), 0);
  EXPECT_TRUE(mutexFileExists(name));
  sfnamed::closeMutex(mutex);
  EXPECT_FALSE(mutexFileExists(name)) << "the child that never closed does not count";
}

TEST(NamedMutex, ANameLeftByUsersThatAllEndedIsTakenOverAndRemoved) {
  const std::string name = uniqueName("stale");
  ASSERT_EQ(inChild([&] { return holdAndEnd(name); }), 0);
  ASSERT_TRUE(mutexFileExists(name));
  sfnamed::NamedMutex* mutex = sfnamed::openMutex(name);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(sfnamed::lockMutex(mutex, true), sfnamed::kAbandoned);
  EXPECT_EQ(sfnamed::unlockMutex(mutex), 0);
  sfnamed::closeMutex(mutex);
  EXPECT_FALSE(mutexFileExists(name));
}

TEST(NamedMutex, AForkedChildClosingItsCopyLeavesTheNameToItsUser) {
  const std::string name = uniqueName("forked");
  sfnamed::NamedMutex* mutex = sfnamed::openMutex(name);
  ASSERT_NE(mutex, nullptr);
  ASSERT_EQ(inChild([&] {
              sfnamed::closeMutex(mutex);
              return 0;
            }),
            0);
  ASSERT_TRUE(mutexFileExists(name));
  ASSERT_EQ(sfnamed::lockMutex(mutex, true), sfnamed::kAcquired);
  // Another process still finds the same mutex under the name.
  EXPECT_EQ(inChild([&] {
              sfnamed::NamedMutex* other = sfnamed::openMutex(name);
              const int32_t result = other == nullptr ? -1 : sfnamed::lockMutex(other, false);
              sfnamed::closeMutex(other);
              return result == sfnamed::kBusy ? 0 : 1;
            }),
            0);
  EXPECT_EQ(sfnamed::unlockMutex(mutex), 0);
  sfnamed::closeMutex(mutex);
  EXPECT_FALSE(mutexFileExists(name));
}

// Threads open and close the name all the time, each open its own user: an opener never ends up
// with a mutex of its own beside the others', and nothing is left at the end.
TEST(NamedMutex, OpenersAndClosersRacingShareOneMutex) {
  const std::string name = uniqueName("race");
  std::atomic<bool> inside{false};
  std::atomic<int> overlaps{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < 200; ++round) {
        sfnamed::NamedMutex* mutex = sfnamed::openMutex(name);
        if (mutex == nullptr || sfnamed::lockMutex(mutex, true) != sfnamed::kAcquired) {
          ++failures;
          sfnamed::closeMutex(mutex);
          continue;
        }
        if (inside.exchange(true)) ++overlaps;
        std::this_thread::yield();
        inside = false;
        sfnamed::unlockMutex(mutex);
        sfnamed::closeMutex(mutex);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_FALSE(mutexFileExists(name));
}

TEST(NamedSemaphore, CountsOfUsersThatAllEndedStartAfreshAndTheLastCloserRemovesBoth) {
  const std::string name = uniqueName("semaphore");
  const std::string countFile = "sem." + sfnamed::systemName(name, "sem").substr(1);
  const std::string maximumFile = sfnamed::systemName(name, "semmax").substr(1);
  // The child takes the only count and ends without giving it back or closing.
  ASSERT_EQ(inChild([&] {
              sfnamed::NamedSemaphore* semaphore = sfnamed::openSemaphore(name, 1, 1);
              return semaphore != nullptr && sfnamed::waitSemaphore(semaphore, 0) ? 0 : 1;
            }),
            0);
  ASSERT_TRUE(shmFileExists(countFile));
  ASSERT_TRUE(shmFileExists(maximumFile));
  sfnamed::NamedSemaphore* semaphore = sfnamed::openSemaphore(name, 1, 2);
  ASSERT_NE(semaphore, nullptr);
  EXPECT_TRUE(sfnamed::postSemaphore(semaphore, 1)) << "the maximum is the new user's";
  EXPECT_FALSE(sfnamed::postSemaphore(semaphore, 1));
  EXPECT_TRUE(sfnamed::waitSemaphore(semaphore, 0)) << "the dead user's count is not kept";
  EXPECT_TRUE(sfnamed::waitSemaphore(semaphore, 0));
  // A second user shares the counts.
  sfnamed::NamedSemaphore* second = sfnamed::openSemaphore(name, 1, 2);
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(sfnamed::waitSemaphore(second, 0));
  EXPECT_TRUE(sfnamed::postSemaphore(second, 1));
  EXPECT_TRUE(sfnamed::closeSemaphore(second));
  EXPECT_TRUE(shmFileExists(countFile));
  EXPECT_TRUE(sfnamed::waitSemaphore(semaphore, 0));
  EXPECT_TRUE(sfnamed::closeSemaphore(semaphore));
  EXPECT_FALSE(shmFileExists(countFile));
  EXPECT_FALSE(shmFileExists(maximumFile));
}

}  // namespace
