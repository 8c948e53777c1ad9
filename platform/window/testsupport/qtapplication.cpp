/*
 * Registers one googletest environment that creates the QApplication before the tests and deletes
 * it after them, and gives tests helpers to pump its events and find their screenshot folder.
 */
#include "platform/qtapplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>

#include "platform/window.h"

namespace {

class QtEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
    platform::awaitPooledThreadsEnded();
  }

 private:
  // These are members because QApplication keeps references to argc and argv as long as it lives.
  int argc_ = 1;
  char name_[16] = "fieldgate-test";
  char* argv_[2] = {name_, nullptr};
  QApplication* app_ = nullptr;
};

// googletest takes ownership of the environment and deletes it.
const bool registered = (::testing::AddGlobalTestEnvironment(new QtEnvironment), true);

}  // namespace

namespace platform::test {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  (void)registered;
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    // The condition is asked once more here, so one that came true during the last round of events
    // still counts.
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
