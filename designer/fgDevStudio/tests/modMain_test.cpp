#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

// The program starts offscreen and ends cleanly when it is asked to stop.
TEST(DesignerProgram, StartsOffscreenAndEndsOnRequest) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    execl(FG_DEVSTUDIO_PROGRAM, FG_DEVSTUDIO_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  // Still running after start-up: it did not fail on its way in.
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < deadline) {
    ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "the program ended on its own";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(child, SIGTERM);
  ASSERT_EQ(waitpid(child, &status, 0), child);
}
