/*
 * Runs the designer from process start to exit code. Main builds the Qt application, the message
 * box backend, the SIGTERM watcher and the apartment, then calls StartDesigner and enters the
 * event loop. StartDesigner depends on its order: the main window is made and named before
 * gApplication is first used, the application object is handed to the editors before a model is
 * opened, and the tool windows come after the model. An exception during the start is reported and
 * ends the process, while a model that cannot be found or opened leaves the designer running
 * without it.
 */
#include "shell/modMain.h"

#include "forms/frmMainBinding.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "editors/clsDesignerEditors.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/scripts/frmScriptManager.h"
#include "forms/frmError.h"
#include "forms/frmNewApp.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "shell/modDebug.h"
#include "shell/Application.h"
#include "shell/IMainWindow.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"
#include "shell/clsWaitCursor.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"
#include "platform/com/activation.h"

namespace modMain {

namespace {

// SIGTERM ends the designer as closing its window does: the handler only wakes the loop.
int stopPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions; write is one, Qt's calls are not.
// The pipe is at namespace scope because the handler receives nothing but the signal number.
void onStopSignal(int) {
  const char wake = 1;
  [[maybe_unused]] const ssize_t written = write(stopPipe[1], &wake, 1);
}

// Must be made after the QApplication and destroyed before it, since it owns a QSocketNotifier. A
// signal that arrives before an event loop runs waits in the pipe as a byte until a loop reads it.
class StopOnSignal {
 public:
  StopOnSignal() {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the drain loop below
    // stops when the pipe is empty. If the pipe cannot be made, notifier_ stays null, SIGTERM
    // keeps its earlier action and the destructor has nothing to undo.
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
    // The old action comes back first, so that no signal can write to a descriptor that is already
    // closed.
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

// With "demo" the program folder is put in front; "sub/demo" holds a slash, so it is looked up
// from the current folder. An empty first argument counts as none and shows no message.
std::string ModelPathFromArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  std::string path = arguments.front();
  if (path.empty()) return {};
  // A bare name is a file of the program's folder, not of the current one.
  if (modFileSystem::IsBareName(path)) path = modFileSystem::ProgramFolder() + path;
  // Absolute: the close makes the program folder the current one before it removes the backup.
  if (modFileSystem::FileExists(path)) return modFileSystem::GetFullPath(modFileSystem::GetLongPath(path));
  frmError::DisplayNoResource(1, modUtility::FormatResString(1041, path), "");
  return {};
}

void CreateDefaultAppFolder() {
  clsSettings& settings = modGlobal::gApplication().Settings();
  if (!settings.DefaultAppFolder().empty()) return;
  modDebug::DebugTrace("No DefaultAppFolder specified");
  const std::string folder = modFileSystem::DefaultApplicationFolder();
  // The existence test comes first because CreateFolder also answers false for a folder that is
  // already there. On failure the setting stays empty, so the next start tries again.
  if (modFileSystem::DirectoryExists(folder) || modFileSystem::CreateFolder(folder)) {
    settings.DefaultAppFolder(folder);
  } else {
    modDebug::DebugTrace("Failed to create default app folder: [" + folder + "]");
  }
}

void ConnectToolWindowButtons() {
  auto release = [](int32_t button) {
    // Only the button number is captured. The window is looked up when the tool window closes, and
    // nothing happens if none is set then.
    return [button] {
      if (IMainWindow* window = modGlobal::MainWindow()) window->tlbMain_ButtonValue(button, 0);
    };
  };
  frmDynamoManager::SetToolbarRelease(release(12));
  frmScriptManager::SetClosedHandler(release(13));
}

namespace {

std::string CommandLineModel() {
  std::vector<std::string> arguments;
  modFileSystem::GetCommandLineArgs(arguments);
  return ModelPathFromArguments(arguments);
}

}  // namespace

void StartDesigner(std::unique_ptr<IMainWindow>& window) {
  // Installed twice: here without an application, before the main window is made, and again below
  // once the application object exists.
  clsDesignerEditors::Install();
  frmMainBinding::Register();
  modDebug::DebugStart();
  clsWaitCursor wait;
  QApplication::setApplicationDisplayName(QString::fromStdString(modResources::LoadResString(1)));
  modDebug::DebugTrace("Loading frmMain...");
  window = MakeMainWindow();
  modGlobal::SetMainWindow(window.get());
  modDebug::DebugTrace("frmMain loaded.");
  Application& application = modGlobal::gApplication();
  frmMainBinding::InstallDialogs(application);
  ConnectToolWindowButtons();
  // The editors reach the application object from now on; it lives to the end of the run.
  clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(&application, [](IEditorsApplication*) {}));
  application.SetNewAppDisplay(&frmNewApp::Display);
  application.Visible(true);
  const std::string path = CommandLineModel();
  CreateDefaultAppFolder();
  // The path is also empty when the named file was missing, so after that message the last model
  // may still be loaded.
  if (path.empty()) {
    if (application.Settings().ReloadLastModel()) {
      clsMRUFileList& recent = application.RecentFiles();
      if (recent.FileCount() > 0) {
        // The list counts from 1. A model that has since been moved or deleted is passed over
        // without a message.
        const std::string last = recent.File(1);
        if (modFileSystem::FileExists(last)) application.FileOpen(last);
      }
    }
  } else {
    modDebug::DebugTrace("Loading file [" + path + "] from command-line...");
    if (application.FileOpen(path)) {
      modDebug::DebugTrace("[" + path + "] loaded.");
    } else {
      modDebug::DebugTrace("Could not load file from command line: [" + path + "]");
    }
  }
  // Reached without a model when nothing was named or remembered, or when FileOpen did not open
  // one.
  if (!application.IsModelOpen()) application.FileClose(true);
  if (application.Settings().DynamoManagerIsVisible()) application.ToolsDynamoManager();
  if (application.Settings().ScriptManagerIsVisible()) application.ToolsScriptManager();
  // Set last, so a common-dialog object made earlier in the start keeps the help file found beside
  // the program.
  modGlobal::SetHelpFile(modUtility::AddBackslash(application.Settings().DocumentationDir()) +
                         modResources::LoadResString(7));
}

int Main(int argc, char** argv) {
  int result = 0;
  {
    QApplication application(argc, argv);
    // Questions are asked through Qt's boxes while the application lives.
    struct QtQuestions {
      QtQuestions() { platform::msgbox::setBackend(std::make_shared<platform::msgbox::QtMessageBoxes>()); }
      ~QtQuestions() { platform::msgbox::setBackend(nullptr); }
    } questions;
    StopOnSignal stopOnSignal;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::unique_ptr<IMainWindow> window;
    try {
      StartDesigner(window);
    } catch (const std::exception& failure) {
      ReportStartupFailure(failure.what());
      // Leaves without unwinding, so a half-built window is not destroyed; the flush saves the
      // buffered trace.
      std::fflush(nullptr);
      std::_Exit(1);
    } catch (...) {
      ReportStartupFailure("");
      std::fflush(nullptr);
      std::_Exit(1);
    }
    result = application.exec();
  }
  platform::awaitPooledThreadsEnded();
  return result;
}

}  // namespace modMain
