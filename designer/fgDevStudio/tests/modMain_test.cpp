#include "shell/modMain.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "model_fixture.h"
#include "platform/com/clienttest.h"
#include "shell/modResources.h"

namespace {

// The programs started here find the servers in a registry of the test's own and keep their
// settings and folders in a scratch home.
class ProgramEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    root_ = platform::comtest::makeScratchRegistry("fg_devstudio_main");
    ASSERT_FALSE(root_.empty());
    for (const char* server : {FG_AUTOUTILITY_SERVER, FG_AUTOMODEL_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override { platform::comtest::removeScratchRegistry(root_); }

 private:
  std::filesystem::path root_;
};
const bool kProgramEnvironment = (::testing::AddGlobalTestEnvironment(new ProgramEnvironment), true);

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(30);

// The child's exit status once it has ended, within the deadline; kills it when it does not.
bool waitForEnd(pid_t child, int& status) {
  const auto deadline = Clock::now() + kDeadline;
  while (Clock::now() < deadline) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) return true;
    if (ended < 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return false;
}

// Reads the stream until a line holds text or the deadline passes; everything read.
std::string readUntil(int fd, const std::string& text) {
  std::string seen;
  const auto deadline = Clock::now() + kDeadline;
  while (seen.find(text) == std::string::npos && Clock::now() < deadline) {
    pollfd ready{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    seen.append(buffer, static_cast<size_t>(got));
  }
  return seen;
}

// Starts the program offscreen with its standard error, where its trace goes, on a pipe whose
// reading end comes back in traceEnd; the child's id, or -1.
pid_t startOffscreen(const std::string& program, int& traceEnd, const std::string& argument = "") {
  int trace[2];
  if (pipe(trace) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(trace[1], STDERR_FILENO);
    close(trace[0]);
    close(trace[1]);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argument.empty()) {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), argument.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  close(trace[1]);
  traceEnd = trace[0];
  return child;
}

// The real program, started offscreen: it traces its banner and the loading of its main window,
// then ends with exit code 0 on SIGTERM.
TEST(DesignerProgram, StartsOffscreenAndEndsCleanlyOnSigterm) {
  (void)kProgramEnvironment;
  int traceEnd = -1;
  const pid_t child = startOffscreen(FG_DEVSTUDIO_PROGRAM, traceEnd);
  ASSERT_GE(child, 0);
  const std::string seen = readUntil(traceEnd, "frmMain loaded.");
  EXPECT_NE(seen.find("fgwDevStudio-->   fgwDevStudio Debug Mode Started\r\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("fgwDevStudio-->  Loading frmMain...\r\n"), std::string::npos) << seen;
  const bool loaded = seen.find("fgwDevStudio-->  frmMain loaded.\r\n") != std::string::npos;
  EXPECT_TRUE(loaded) << seen;
  if (loaded) kill(child, SIGTERM);
  int status = 0;
  ASSERT_TRUE(waitForEnd(child, status)) << "the program did not end";
  close(traceEnd);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A model file named on the command line is opened at start-up.
TEST(DesignerProgram, OpensTheModelFileNamedOnTheCommandLine) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fgdevstudio-open-" + std::to_string(getpid()));
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  const std::string model = (folder / "app" / "Orders.fgm").string();
  {
    modeltest::App app(folder / "app");
    app.complete();
    modAutomation::Check(app.model()->Store(modeltest::Bstr(model)));
  }
  CoUninitialize();
  int traceEnd = -1;
  const pid_t child = startOffscreen(FG_DEVSTUDIO_PROGRAM, traceEnd, model);
  ASSERT_GE(child, 0);
  const std::string seen = readUntil(traceEnd, "[" + model + "] loaded.");
  kill(child, SIGTERM);
  int status = 0;
  const bool ended = waitForEnd(child, status);
  close(traceEnd);
  std::filesystem::remove_all(folder);
  EXPECT_NE(seen.find("Loading file [" + model + "] from command-line..."), std::string::npos) << seen;
  EXPECT_NE(seen.find("[" + model + "] loaded."), std::string::npos) << seen;
  ASSERT_TRUE(ended) << "the program did not end";
}

// A program without its string table cannot even show the error dialog: it traces why and ends
// with a failure at once.
TEST(DesignerProgram, WithoutItsStringTableEndsWithAFailureAndSaysWhy) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fgdevstudio-bare-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path program = folder / "fgwDevStudio";
  std::filesystem::copy_file(FG_DEVSTUDIO_PROGRAM, program);
  int traceEnd = -1;
  const pid_t child = startOffscreen(program.string(), traceEnd);
  ASSERT_GE(child, 0);
  const std::string seen = readUntil(traceEnd, "Unknown exception during startup");
  int status = 0;
  const bool ended = waitForEnd(child, status);
  close(traceEnd);
  std::filesystem::remove_all(folder);
  ASSERT_TRUE(ended) << "the program did not end";
  EXPECT_NE(seen.find("Unknown exception during startup: The designer's string table cannot be read"), std::string::npos)
      << seen;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

// Closes the main window as soon as it shows; made with the program's application object.
void closeTheMainWindowWhenShown() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, [timer] {
    // The test program's own arguments reach the start-up as a model file that does not exist:
    // its message goes like any other.
    if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr) {
      modal->close();
      return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (!window->isVisible() || window->objectName() != "frmMain") continue;
      timer->stop();
      window->close();
      return;
    }
  });
  timer->start(10);
}

// In a child of the test, which gives up the test's own application object first: closing the
// window ends the program with exit code 0.
TEST(DesignerProgram, EndsCleanlyWhenItsWindowIsClosed) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    delete QCoreApplication::instance();
    modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt");
    qAddPreRoutine(closeTheMainWindowWhenShown);
    char name[] = "fgwDevStudio";
    char* argv[] = {name, nullptr};
    _exit(modMain::Main(1, argv));
  }
  int status = 0;
  ASSERT_TRUE(waitForEnd(child, status)) << "the program did not end";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
