#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "TFMutex.h"

namespace {

// A named mutex whose holder is killed counts as acquired, for a waiter that was already blocked
// and for every later user, in this process and in others.
TEST(TFMutexAbandoned, AKilledHoldersMutexIsTakenOver) {
  const std::string name = "fg-sf2-abandoned-" + std::to_string(getpid());
  TFMutex mutex(name, false);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    TFMutex inChild(name, false);
    inChild.lock();
    (void)!write(ready[1], "h", 1);
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_FALSE(mutex.tryLock()) << "held by the child";

  std::atomic<bool> acquired{false};
  std::thread waiter([&] {
    mutex.lock();
    acquired = true;
    mutex.unlock();
  });
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFSIGNALED(status));
  waiter.join();
  EXPECT_TRUE(acquired);

  pid_t later = fork();
  ASSERT_GE(later, 0);
  if (later == 0) {
    TFMutex inChild(name, false);
    bool taken = inChild.tryLock();
    if (taken) inChild.unlock();
    _exit(taken ? 0 : 1);
  }
  ASSERT_EQ(waitpid(later, &status, 0), later);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process takes it afterwards";
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
