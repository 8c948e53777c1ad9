// The host program's temporary registry folder goes however the program ends, and without a
// display the program says so instead of aborting.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/clienttest.h"

namespace {

namespace fs = std::filesystem;

// Polls every 20 ms and tests the condition before the deadline, so it is checked at least once,
// and once more after the last sleep. The steady clock keeps the limit right when the system time
// is changed.
bool waitFor(const std::function<bool()>& condition, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Runs the real host as a child process whose temporary, runtime and home folders lie under root_,
// so what it leaves behind can be counted there without touching the user's own.
class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::comtest::makeScratchRegistry("fg_hosttest");
    ASSERT_FALSE(root_.empty());
    unsetenv("FIELDGATE_REGISTRY_DIR");  // the host makes its own folder
    fs::create_directories(root_ / "tmp");
  }
  void TearDown() override { platform::comtest::removeScratchRegistry(root_); }

  // Starts the host with the environment given (and a temporary folder of the test's own).
  pid_t start(std::vector<std::string> environment) {
    environment.push_back("TMPDIR=" + (root_ / "tmp").string());
    environment.push_back("XDG_RUNTIME_DIR=" + root_.string());
    environment.push_back("HOME=" + root_.string());
    // The child gets only the listed variables, not the whole environment. DISPLAY is left out on
    // purpose of the no-display test, which would otherwise find the developer's screen.
    for (const char* passed : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LD_LIBRARY_PATH"}) {
      if (const char* value = std::getenv(passed)) environment.push_back(std::string(passed) + "=" + value);
    }
    std::vector<char*> envp;
    // These pointers borrow the strings' buffers, so environment must not grow or change from here
    // until the spawn is done.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = FG_GRAPHVIEW_HOST;
    char* argv[] = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = (root_ / "stderr.txt").string();
    // Truncating means errors() shows only the latest start, which matters where one test starts
    // the host several times.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly; callers see the failure as pid 0 and must
    // stop before kill, since kill with 0 would signal the test's own process group.
    EXPECT_EQ(failed, 0);
    return failed == 0 ? pid : 0;
  }
  // The host's temporary folders left in the test's temporary folder.
  int leftFolders() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(root_ / "tmp"))
      if (entry.path().filename().string().rfind("fg_graphhost_", 0) == 0) ++count;
    return count;
  }
  // The class file's existence is the sign that the host has set up its folder and there is
  // something to clean away.
  bool registered() const {
    for (const auto& entry : fs::directory_iterator(root_ / "tmp"))
      if (fs::exists(entry.path() / "registry" / "classes.reg")) return true;
    return false;
  }
  std::string errors() const {
    std::ifstream in(root_ / "stderr.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
};

TEST_F(HostTest, TheTemporaryRegistryGoesHoweverTheHostEnds) {
  // SIGKILL cannot be caught, so for it no handler or exit code in the killed process can do the
  // removal.
  for (int number : {SIGTERM, SIGINT, SIGABRT, SIGKILL}) {
    SCOPED_TRACE(strsignal(number));
    const pid_t host = start({"QT_QPA_PLATFORM=offscreen"});
    ASSERT_NE(host, 0);
    ASSERT_TRUE(waitFor([&] { return registered(); }, std::chrono::seconds(30))) << errors();
    ASSERT_EQ(kill(host, number), 0);
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    // The host must still die by the signal; cleaning up and then exiting normally would fail
    // here.
    EXPECT_TRUE(WIFSIGNALED(status));
    // Polled, because the folder may go only after the host itself has ended.
    EXPECT_TRUE(waitFor([&] { return leftFolders() == 0; }, std::chrono::seconds(10)));
  }
}

TEST_F(HostTest, WithoutADisplayItSaysSoAndEndsWithStatusThree) {
  // The first case names no display at all; the second names one and forces the xcb platform, with
  // number 97 expected to have no server.
  const std::vector<std::vector<std::string>> cases = {{}, {"DISPLAY=:97", "QT_QPA_PLATFORM=xcb"}};
  for (const std::vector<std::string>& environment : cases) {
    const pid_t host = start(environment);
    ASSERT_NE(host, 0);
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    // Checked before the status is read, since WEXITSTATUS means something only after a normal
    // exit; an abort would end by signal instead.
    ASSERT_TRUE(WIFEXITED(status)) << "no abort: " << errors();
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(errors().find("fgwGraphViewHost: no display"), std::string::npos) << errors();
    EXPECT_TRUE(waitFor([&] { return leftFolders() == 0; }, std::chrono::seconds(10)));
  }
}

}  // namespace
