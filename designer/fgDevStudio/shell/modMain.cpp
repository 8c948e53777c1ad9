#include "shell/modMain.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QSocketNotifier>
#include <exception>

#include "editors/clsDesignerEditors.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "shell/modDebug.h"
#include "shell/modResources.h"

namespace modMain {

namespace {

// SIGTERM ends the designer as closing its window does: the handler only wakes the loop.
int stopPipe[2] = {-1, -1};

void onStopSignal(int) {
  const char wake = 1;
  [[maybe_unused]] const ssize_t written = write(stopPipe[1], &wake, 1);
}

class StopOnSignal {
 public:
  StopOnSignal() {
    if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_, &QSocketNotifier::activated, [] {
      char drained[16];
      while (read(stopPipe[0], drained, sizeof drained) > 0) {
      }
      QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previous_);
  }
  ~StopOnSignal() {
    if (notifier_ == nullptr) return;
    sigaction(SIGTERM, &previous_, nullptr);
    delete notifier_;
    close(stopPipe[0]);
    close(stopPipe[1]);
    stopPipe[0] = stopPipe[1] = -1;
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previous_ = {};
};

// The error dialog needs the string table too: when even it fails, the trace is the report.
void ReportStartupFailure(const std::string& description) {
  try {
    frmError::DisplayNoResource(1, "Unknown exception during startup", description);
  } catch (const std::exception& dialogFailure) {
    modDebug::DebugTrace("Unknown exception during startup: " + description + " (" + dialogFailure.what() + ")");
  }
}

}  // namespace

int Main(int argc, char** argv) {
  QApplication application(argc, argv);
  // Questions are asked through Qt's boxes while the application lives.
  struct QtQuestions {
    QtQuestions() { platform::msgbox::setBackend(std::make_shared<platform::msgbox::QtMessageBoxes>()); }
    ~QtQuestions() { platform::msgbox::setBackend(nullptr); }
  } questions;
  StopOnSignal stopOnSignal;
  try {
    modDebug::DebugStart();
    clsDesignerEditors::Install();
    const QString title = QString::fromStdString(modResources::LoadResString(1));
    modDebug::DebugTrace("Loading frmMain...");
    // Stands in for the main window until it is built.
    QMainWindow window;
    window.setWindowTitle(title);
    window.resize(800, 600);
    modDebug::DebugTrace("frmMain loaded.");
    window.show();
    return application.exec();
  } catch (const std::exception& failure) {
    ReportStartupFailure(failure.what());
  } catch (...) {
    ReportStartupFailure("");
  }
  return 1;
}

}  // namespace modMain
