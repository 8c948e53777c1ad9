// The designer from a new application to its run in the browser, driven as a developer drives it:
// the real program started offscreen as its main does, the new application dialog typed into, a
// page inserted with the drawing tool and named by typing, links drawn with the link tool, the
// entry page's direct link to the exit page deleted in its properties, the report put beside the
// model, the application saved and F5 pressed. The launch page the desktop is asked to open is
// recorded (nothing opens it here) and named in FG_E2E_ARTIFACTS/designer-run.txt; the driver
// then waits for a line or the end of its standard input, closes the designer and checks what
// the close left behind.
//
// Its input comes from the environment, as the designer reads its command line for a model:
//   FG_E2E_ARTIFACTS    folder for the screenshots, the trace and designer-run.txt
//   FG_E2E_REPORT_FROM  folder holding the report the new application runs (sample.rep, sample.cat)
// The installation (FIELDGATE_REGISTRY_DIR, with the designer's servers registered) and a fresh
// user hive (XDG_CONFIG_HOME) wired to the host come from the caller. Exit status 0 when every
// check passed.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../recording_shell.h"
#include "../workspace_input.h"
#include "FGAUTOMODELLib.h"
#include "GraphViewLib.h"
#include "editors/pages/frmPageProperties.h"
#include "forms/controls/TabStrip.h"
#include "forms/controls/Toolbar.h"
#include "forms/frmMain.h"
#include "forms/frmMainBinding.h"
#include "forms/frmNewApp.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/msgbox.h"
#include "platform/shellexec.h"
#include "shell/Application.h"
#include "shell/IMainWindow.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modDebug.h"
#include "shell/modGlobal.h"
#include "shell/modMain.h"
#include "shell/modResources.h"

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;
using platform::ComPtr;

constexpr const char* kApplicationName = "Orders";
constexpr const char* kInsertedPage = "Details";
constexpr const char* kReport = "sample.rep";
const char* const kReportFiles[] = {"sample.rep", "sample.cat"};
constexpr int kStepMilliseconds = 15000;
// The browser's walk happens while the designer waits.
constexpr int kWalkMilliseconds = 150000;

int failures = 0;
fs::path artifacts;

void fail(const std::string& what) {
  std::fprintf(stderr, "FAILED: %s\n", what.c_str());
  std::fflush(stderr);
  ++failures;
}

bool check(bool condition, const std::string& what) {
  if (!condition) fail(what);
  return condition;
}

bool waitUntil(const std::function<bool()>& condition, int milliseconds = kStepMilliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(10);
  }
  return true;
}

void shot(QWidget& widget, const std::string& name) {
  QCoreApplication::processEvents();
  const std::string file = (artifacts / (name + ".png")).string();
  if (!widget.grab().save(QString::fromStdString(file))) fail("cannot save the screenshot " + file);
}

std::string res(int32_t id) { return modResources::LoadResString(id); }

// Message boxes are not what this drives: any that comes is a failure, answered with its
// cancelling button. Forms run modally for real; each expected one is acted on from a
// single-shot timer inside its modal loop, any other one is a failure and rejected.
class DriverUser final : public mb::MessageBoxBackend {
 public:
  using FormAction = std::function<void(QDialog&)>;
  std::deque<FormAction> forms;

  int32_t messageBox(const mb::Request& request) override {
    fail("unexpected message box \"" + request.caption + "\": " + request.text);
    return mb::cancelAnswerOf(request.style);
  }
  int32_t runModal(QDialog& form) override {
    FormAction action;
    if (!forms.empty()) {
      action = std::move(forms.front());
      forms.pop_front();
    } else {
      action = [](QDialog& unexpected) {
        std::string text;
        if (auto* label = unexpected.findChild<QLabel*>(QStringLiteral("lblError")))
          text += label->text().toStdString();
        if (auto* details = unexpected.findChild<QTextEdit*>(QStringLiteral("rtfDetails")))
          text += " / " + details->toPlainText().toStdString();
        fail("unexpected window \"" + unexpected.windowTitle().toStdString() + "\" " + text);
        shot(unexpected, "designer-unexpected-window");
        unexpected.reject();
      };
    }
    QTimer::singleShot(0, &form, [&form, action] {
      if (!QTest::qWaitForWindowExposed(&form)) fail("the window " + form.windowTitle().toStdString() + " is not shown");
      action(form);
      // A form its action left open would hold the driver.
      if (form.isVisible()) {
        fail("the window " + form.windowTitle().toStdString() + " stayed open");
        form.reject();
      }
    });
    return mb::QtMessageBoxes().runModal(form);
  }
  void messageBeep(uint32_t) override {}
};

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// ---- the main window as the developer sees it

class Designer {
 public:
  explicit Designer(frmMain& window)
      : window_(window), workspace_(window.findChild<QWidget*>(QStringLiteral("gvWorkspace"))) {}

  frmMain& window() { return window_; }
  QWidget* workspace() { return workspace_; }

  void clickTool(int32_t index) {
    Toolbar& tools = window_.tlbDrawing();
    QWidget* button = tools.widgetForAction(tools.Buttons()(index).action());
    if (!check(button != nullptr, "drawing tool " + std::to_string(index) + " has a button")) return;
    QTest::mouseClick(button, Qt::LeftButton);
  }

  ComPtr<GraphNode> node(const std::string& key) {
    ComPtr<Nodes> nodes;
    modAutomation::Check(window_.gvWorkspace()->get_Nodes(nodes.put()));
    VARIANT k;
    VariantInit(&k);
    k.vt = VT_BSTR;
    k.bstrVal = platform::toBstr(key);
    ComPtr<GraphNode> found;
    nodes->get_Item(k, found.put());
    VariantClear(&k);
    return found;
  }
  // The centre of a page's icon, in the main window's pixels.
  QPoint centreOf(const std::string& key) {
    ComPtr<GraphNode> n = node(key);
    if (!n) {
      fail("no page " + key + " in the graph");
      return {};
    }
    return workspace_->mapTo(&window_, designertest::centreOf(n.get()).toPoint());
  }
  QPoint inWindow(QPoint workspacePoint) { return workspace_->mapTo(&window_, workspacePoint); }

  // Real input: through the window, as the platform delivers it.
  void press(QPoint at) { QTest::mousePress(window_.windowHandle(), Qt::LeftButton, Qt::NoModifier, at); }
  void move(QPoint at) { QTest::mouseMove(window_.windowHandle(), at); }
  void release(QPoint at) { QTest::mouseRelease(window_.windowHandle(), Qt::LeftButton, Qt::NoModifier, at); }
  // A press on a page that may be dragged waits for the pointer's next move or release, as the
  // system's drag detection does: the release comes while it waits.
  void click(QPoint at) {
    QTimer::singleShot(0, [this, at] { release(at); });
    press(at);
  }
  void doubleClick(QPoint at) {
    click(at);
    // The workspace's double click asks the pointer for its position; the second click of the
    // pair reaches the workspace as the double click event.
    QCursor::setPos(window_.mapToGlobal(at));
    const QPointF local = workspace_->mapFrom(&window_, at);
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, workspace_->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(workspace_, &twice);
    QMouseEvent up(QEvent::MouseButtonRelease, local, workspace_->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(workspace_, &up);
  }

  void drawLink(const std::string& from, const std::string& to) {
    clickTool(5);
    const QPoint start = centreOf(from);
    const QPoint end = centreOf(to);
    press(start);
    check(window_.LinkDragging(), "a link drag starts on " + from);
    move((start + end) / 2);
    move(end);
    release(end);
  }

 private:
  frmMain& window_;
  QWidget* workspace_;
};

ComPtr<IFAModel> model() { return modGlobal::gApplication().Model(); }

bool hasLink(IFAModel* from, const std::string& a, const std::string& b) {
  ComPtr<IFALinkCollection> links;
  modAutomation::Check(from->get_Links(links.put()));
  BSTR x = platform::toBstr(a);
  BSTR y = platform::toBstr(b);
  ComPtr<IFALink> link;
  const HRESULT hr = links->Item(x, y, link.put());
  SysFreeString(x);
  SysFreeString(y);
  return SUCCEEDED(hr) && link;
}

int32_t countOf(IFAModel* from, bool pages) {
  int32_t count = -1;
  if (pages) {
    ComPtr<IFAPageCollection> collection;
    modAutomation::Check(from->get_Pages(collection.put()));
    collection->get_Count(&count);
  } else {
    ComPtr<IFALinkCollection> collection;
    modAutomation::Check(from->get_Links(collection.put()));
    collection->get_Count(&count);
  }
  return count;
}

std::string htmlFileOf(IFAModel* from, const std::string& page) {
  ComPtr<IFAPageCollection> pages;
  modAutomation::Check(from->get_Pages(pages.put()));
  BSTR name = platform::toBstr(page);
  ComPtr<IFAPage> found;
  const HRESULT hr = pages->Item(name, found.put());
  SysFreeString(name);
  if (FAILED(hr) || !found) return {};
  return modAutomation::ReadText(found.get(), &IFAPage::get_HtmlFile);
}

// ---- the steps

void newApplication(DriverUser& user, frmMain& window, const fs::path& appsFolder) {
  Application& application = modGlobal::gApplication();
  const std::string folder = (appsFolder / kApplicationName).string();
  user.forms.push_back([&](QDialog& dialog) {
    auto* form = dynamic_cast<frmNewApp*>(&dialog);
    if (!check(form != nullptr, "the new application dialog opens")) return;
    form->activateWindow();
    form->txtAppName->setFocus();
    // The offered name is selected: typing replaces it, and the folder follows the name.
    QTest::keyClicks(form->txtAppName, kApplicationName);
    check(form->txtAppName->text().toStdString() == kApplicationName, "the typed name replaces the offered one");
    check(form->txtAppFolder->text().toStdString() == folder,
          "the folder follows the name in the default application folder (" + form->txtAppFolder->text().toStdString() +
              ")");
    QTest::mouseClick(form->txtReportToRun, Qt::LeftButton);
    QTest::keyClicks(form->txtReportToRun, kReport);
    shot(*form, "designer-1-new-application");
    QTest::mouseClick(form->cmdDone[0], Qt::LeftButton);
  });
  // File New's key: its dialog runs inside the key press.
  QTest::keyClick(window.windowHandle(), Qt::Key_N, Qt::ControlModifier);
  check(user.forms.empty(), "the new application dialog was shown");
  check(application.IsModelOpen(), "the new application is open");
  check(application.ModelFilePath() == folder + "/" + kApplicationName + ".fgm",
        "the model file is in the application's folder (" + application.ModelFilePath() + ")");
}

void insertPage(Designer& designer) {
  designer.clickTool(4);
  check(designer.window().CurrentTool() == frmMainState::kInsertPage, "the insert tool is chosen");
  const QPoint at = designer.inWindow({330, 300});
  designer.press(at);
  designer.release(at);
  auto* box = designer.workspace()->findChild<QLineEdit*>(QStringLiteral("m_txtEditBox"));
  if (!check(box != nullptr && waitUntil([&] { return box->isVisible(); }),
             "the new page's name is open for typing"))
    return;
  QTest::keyClicks(box, kInsertedPage);
  shot(designer.window(), "designer-3-naming-page");
  QTest::keyClick(box, Qt::Key_Return);
  check(waitUntil([&] { return !box->isVisible(); }), "Enter ends the typing");
  check(!htmlFileOf(model().get(), kInsertedPage).empty(), std::string("the page is named ") + kInsertedPage);
}

// The default link from the entry page to the exit page goes, so the walk passes the new page.
void deleteDirectLink(DriverUser& user, Designer& designer, const std::string& entry, const std::string& exitPage) {
  designer.clickTool(1);
  user.forms.push_back([&](QDialog& dialog) {
    auto* form = dynamic_cast<frmPageProperties*>(&dialog);
    if (!check(form != nullptr, "the entry page's properties open")) return;
    QTabBar* tabs = form->tabMain->findChild<QTabBar*>();
    if (!check(tabs != nullptr && tabs->count() > 1, "the properties have a links tab")) return;
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
    int row = -1;
    for (int r = 0; r < form->flxLinks->rowCount(); ++r) {
      const QTableWidgetItem* target = form->flxLinks->item(r, 1);
      if (target != nullptr && target->text().toStdString() == exitPage) row = r;
    }
    if (!check(row >= 0, "the links list the exit page")) return;
    const QRect cell = form->flxLinks->visualRect(form->flxLinks->model()->index(row, 0));
    QTest::mouseClick(form->flxLinks->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    shot(*form, "designer-5-entry-page-links");
    QTest::mouseClick(form->cmdTools[frmPageProperties::kDelete], Qt::LeftButton);
    QTest::mouseClick(form->cmdDone[frmPageProperties::kOK], Qt::LeftButton);
  });
  designer.doubleClick(designer.centreOf(entry));
  check(user.forms.empty(), "a double click on the entry page opens its properties");
}

bool writeRunFile(const std::string& launchPage, const std::string& report) {
  Application& application = modGlobal::gApplication();
  std::ofstream out(artifacts / "designer-run.txt.part", std::ios::binary);
  out << "launch=" << launchPage << "\n"
      << "model=" << application.ModelFilePath() << "\n"
      << "report=" << report << "\n"
      << "errorlog=" << application.Settings().ScriptErrorFileName() << "\n"
      << "appserver=" << application.Settings().AppServerURL() << "\n"
      << "repserver=" << application.Settings().RepServerURL() << "\n";
  out.close();
  std::error_code ec;
  // Whole or not at all: the caller waits for the name.
  fs::rename(artifacts / "designer-run.txt.part", artifacts / "designer-run.txt", ec);
  return check(out.good() && !ec, "designer-run.txt is written");
}

// Returns when a line or the end arrives on standard input, or the deadline passes.
void waitForTheWalk() {
  bool told = false;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0 || std::string(buffer, static_cast<size_t>(got)).find('\n') != std::string::npos) told = true;
    if (got <= 0) input.setEnabled(false);
  });
  if (!waitUntil([&] { return told; }, kWalkMilliseconds)) fail("nobody said the walk was over");
}

int drive() {
  artifacts = env("FG_E2E_ARTIFACTS");
  const fs::path reportFrom = env("FG_E2E_REPORT_FROM");
  if (artifacts.empty() || reportFrom.empty()) {
    std::fprintf(stderr, "fgwDevStudio_e2e_driver: FG_E2E_ARTIFACTS and FG_E2E_REPORT_FROM must name folders\n");
    return 2;
  }
  fs::create_directories(artifacts);
  // The program's string table, in the programs folder this driver is not in.
  modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt");
  std::ofstream trace(artifacts / "designer-trace.log", std::ios::binary);
  std::vector<std::string> traced;
  modDebug::SetTraceSink([&](const std::string& line) {
    trace << line << std::flush;
    traced.push_back(line);
  });

  auto user = std::make_shared<DriverUser>();
  mb::setBackend(user);
  designertest::RecordingShell shell;
  platform::ShellExec::setBackend(&shell);

  std::unique_ptr<IMainWindow> window;
  modMain::StartDesigner(window);
  auto* binding = dynamic_cast<frmMainBinding*>(window.get());
  if (!check(binding != nullptr, "the real main window is made")) return 1;
  frmMain& form = binding->form();
  form.resize(760, 520);
  form.activateWindow();
  if (!check(QTest::qWaitForWindowActive(&form), "the main window is active")) return 1;
  Designer designer(form);
  Application& application = modGlobal::gApplication();
  clsSettings& settings = application.Settings();
  shot(form, "designer-0-started");

  newApplication(*user, form, settings.DefaultAppFolder());
  if (!application.IsModelOpen()) return 1;
  form.activateWindow();
  check(QTest::qWaitForWindowActive(&form), "the main window is active again");
  shot(form, "designer-2-new-application");
  const std::string entry = res(4);
  const std::string exitPage = res(5);

  insertPage(designer);
  designer.drawLink(entry, kInsertedPage);
  designer.drawLink(kInsertedPage, exitPage);
  check(hasLink(model().get(), entry, kInsertedPage), "the link tool drew the link from the entry page");
  check(hasLink(model().get(), kInsertedPage, exitPage), "the link tool drew the link to the exit page");
  shot(form, "designer-4-links");
  deleteDirectLink(*user, designer, entry, exitPage);
  check(!hasLink(model().get(), entry, exitPage), "the entry page no longer links to the exit page");

  // The exit page's report: the developer's report file beside the model, which the new
  // application dialog named.
  for (const char* file : kReportFiles) {
    std::error_code ec;
    fs::copy_file(reportFrom / file, fs::path(application.ModelFolder()) / file, ec);
    check(!ec, std::string("the report file ") + file + " is put beside the model");
  }
  // File Save's key.
  form.activateWindow();
  QTest::keyClick(form.windowHandle(), Qt::Key_S, Qt::ControlModifier);
  check(!application.Modified(), "nothing is left to save");
  shot(form, "designer-6-saved");
  const std::string backupFolder = application.BackupFolderPath();
  check(fs::is_directory(backupFolder), "the open application has its backup folder");

  // F5, as the developer presses it.
  const size_t tracedBefore = traced.size();
  form.activateWindow();
  QTest::keyClick(form.windowHandle(), Qt::Key_F5);
  waitUntil([&] { return !shell.requests.empty(); }, 5000);
  if (!check(shell.requests.size() == 1, "Run asks the desktop to open one launch page")) return 1;
  const platform::ShellExec::Request& opened = shell.requests.front();
  check(opened.verb == "open", "the launch page is opened with the open verb");
  check(!opened.file.empty() && fs::path(opened.file).is_absolute() && fs::exists(opened.file),
        "the launch page is a file that exists (" + opened.file + ")");
  check(user->forms.empty(), "Run shows no window");
  bool webHostChecked = false;
  bool webHostAsked = false;
  for (size_t i = tracedBefore; i < traced.size(); ++i) {
    if (traced[i].find("Web host: Configuration found: ") != std::string::npos) webHostChecked = true;
    if (traced[i].find("Web host: Cannot") != std::string::npos) webHostAsked = true;
  }
  check(webHostChecked && !webHostAsked, "the web host check reads the demo's configuration and finds all it needs");
  check(settings.IISVDirsChecked(), "the web host check is done once");
  shot(form, "designer-7-run");
  const std::string report = application.ModelFolder() + "/" + kReport;
  if (!writeRunFile(opened.file, report)) return 1;
  std::printf("designer: launch page %s\n", opened.file.c_str());
  std::fflush(stdout);

  waitForTheWalk();

  const std::string modelFile = application.ModelFilePath();
  form.close();
  check(waitUntil([&] { return !form.isVisible(); }), "the designer closes");
  check(!application.IsModelOpen(), "closing closes the application");
  check(!fs::exists(opened.file), "the launch page goes with the designer");

  ComPtr<IFAModel> readBack;
  modAutomation::Check(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                                        reinterpret_cast<void**>(readBack.put())));
  BSTR path = platform::toBstr(modelFile);
  const HRESULT loaded = readBack->Load(path);
  SysFreeString(path);
  if (check(SUCCEEDED(loaded), "the model file reads back")) {
    check(countOf(readBack.get(), true) == 4, "the model holds four pages");
    check(countOf(readBack.get(), false) == 2, "the model holds two links");
    check(hasLink(readBack.get(), entry, kInsertedPage) && hasLink(readBack.get(), kInsertedPage, exitPage) &&
              !hasLink(readBack.get(), entry, exitPage),
          "the stored links lead from the entry page through the new page to the exit page");
    check(modAutomation::ReadText(readBack.get(), &IFAModel::get_ReportToRun) == kReport,
          "the model names its report");
    for (const std::string& page : {entry, exitPage, res(6), std::string(kInsertedPage)}) {
      const std::string file = htmlFileOf(readBack.get(), page);
      check(!file.empty() && fs::exists(fs::path(modelFile).parent_path() / file), "the page file of " + page + " exists");
    }
  }
  const fs::path savedOver = fs::path(modelFile).replace_extension(".~fg");
  check(fs::exists(savedOver), "the saved-over copy " + savedOver.string() + " exists");
  check(!fs::exists(backupFolder), "the backup folder is gone");
  clsMRUFileList recent;
  clsSettings().LoadMRUList(recent);
  check(recent.FileCount() >= 1 && recent.File(1) == modelFile, "the recent files list names the model first");
  return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int status = 1;
  try {
    status = drive();
  } catch (const std::exception& failure) {
    fail(std::string("the drive failed: ") + failure.what());
  }
  std::printf("designer: %s\n", status == 0 ? "every check passed" : "checks failed");
  std::fflush(nullptr);
  // The designer's objects end with the process, as the program's do.
  std::_Exit(status);
}
