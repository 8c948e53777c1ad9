#include "platform/qtapplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// Threads of this process that Qt's global thread pool started (the raster engine draws large
// areas on them).
int pooledThreads() {
  int count = 0;
  std::error_code failed;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "Thread (pooled)") ++count;
  }
  return count;
}

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    // The application's end stops the pool's threads, which are detached: each frees its thread
    // data only as it exits. A leak check at the process's exit that overtook one would report
    // that data as lost, so the threads are let go first.
    delete app_;
    app_ = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pooledThreads() > 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 private:
  int argc_ = 1;
  char name_[16] = "fieldgate-test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

const bool registered = (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

}  // namespace

namespace platform::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  (void)registered;
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > deadline.count()) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void processEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::string artifactFolder() {
  const QString folder = QStringLiteral(FG_TEST_ARTIFACTS);
  QDir().mkpath(folder);
  return folder.toStdString();
}

}  // namespace platform::test
