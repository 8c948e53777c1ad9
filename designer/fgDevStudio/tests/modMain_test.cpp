#include "shell/modMain.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "GraphViewLib.h"
#include "forms/controls/Toolbar.h"
#include "forms/frmMain.h"
#include "model_fixture.h"
#include "platform/com/clienttest.h"
#include "platform/qtapplication.h"
#include "shell/Application.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "workspace_input.h"

namespace {

// Set in the child program of a session: where it writes what it saw.
constexpr const char* kSessionLog = "FG_SESSION_LOG";
constexpr const char* kSessionMode = "FG_SESSION_MODE";
constexpr const char* kSessionAnswers = "FG_SESSION_ANSWERS";

// The programs started here find the servers in a registry of the test's own and keep their
// settings and folders in a scratch home.
class ProgramEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    // A session's child program uses the registry and the home of the test that started it.
    if (std::getenv(kSessionLog) != nullptr) return;
    root_ = platform::comtest::makeScratchRegistry("fg_devstudio_main");
    ASSERT_FALSE(root_.empty());
    for (const char* server : {FG_AUTOUTILITY_SERVER, FG_AUTOMODEL_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  void TearDown() override {
    if (!root_.empty()) platform::comtest::removeScratchRegistry(root_);
  }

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


// ---- A whole session: the sample application edited by input events, saved, and reopened in a
// new process ----

namespace fs = std::filesystem;
using platform::ComPtr;

// Every item of one of the graph's collections.
template <class Item, class Collection>
std::vector<ComPtr<Item>> itemsOf(Collection* collection, const IID& iid) {
  std::vector<ComPtr<Item>> items;
  ComPtr<IUnknown> enumeratorObject;
  collection->get_NewEnum(enumeratorObject.put());
  ComPtr<IEnumVARIANT> enumerator;
  if (!enumeratorObject ||
      FAILED(enumeratorObject->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.put()))))
    return items;
  for (;;) {
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    if (enumerator->Next(1, &item, &fetched) != S_OK || fetched == 0) break;
    ComPtr<Item> object;
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr)
      item.pdispVal->QueryInterface(iid, reinterpret_cast<void**>(object.put()));
    VariantClear(&item);
    if (object) items.push_back(object);
  }
  return items;
}

// The graph as sorted lines: every node with its position, every edge with its label.
std::vector<std::string> graphLines(GraphView* graph) {
  std::vector<std::string> lines;
  ComPtr<Nodes> nodes;
  graph->get_Nodes(nodes.put());
  for (const ComPtr<GraphNode>& node : itemsOf<GraphNode>(nodes.get(), IID_GraphNode)) {
    int32_t x = 0, y = 0;
    node->get_x(&x);
    node->get_y(&y);
    lines.push_back("node " + modAutomation::ReadText(node.get(), &GraphNode::get_Key) + " " + std::to_string(x) +
                    " " + std::to_string(y));
  }
  ComPtr<Edges> edges;
  graph->get_Edges(edges.put());
  for (const ComPtr<GraphEdge>& edge : itemsOf<GraphEdge>(edges.get(), IID_GraphEdge)) {
    lines.push_back("edge " + modAutomation::ReadText(edge.get(), &GraphEdge::get_FromNode) + " " +
                    modAutomation::ReadText(edge.get(), &GraphEdge::get_ToNode) + " [" +
                    modAutomation::ReadText(edge.get(), &GraphEdge::get_Label) + "]");
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// What the session in the child does, from its environment.
struct SessionPlan {
  // "edit": lay out, insert and link, then close; "outside": write a page file as another
  // program would and wait for the caption's mark, then close; else only close.
  std::string mode;
  std::string log;                   // where the child writes what it saw
  std::vector<std::string> answers;  // buttons pressed in modal windows, by preference
};
SessionPlan g_plan;
std::ofstream g_log;

void note(const std::string& line) { g_log << line << std::endl; }

frmMain* shownMainWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->objectName() == "frmMain") return dynamic_cast<frmMain*>(window);
  }
  return nullptr;
}

QPointF centreOf(GraphView* graph, const std::string& key) {
  ComPtr<GraphNode> node = designertest::nodeByKey(graph, key);
  if (!node) throw std::runtime_error("no node " + key);
  return designertest::centreOf(node.get());
}

bool hitsNode(GraphView* graph, QPointF at) {
  ComPtr<GraphNode> node;
  graph->NodeHitTest(static_cast<float>(at.x()), static_cast<float>(at.y()), node.put());
  return static_cast<bool>(node);
}

// A point of the workspace with no page within reach of a new page's icon.
QPointF freeSpot(GraphView* graph, QWidget* workspace) {
  for (int y = 60; y < workspace->height() - 60; y += 20) {
    for (int x = 60; x < workspace->width() - 60; x += 20) {
      bool clear = true;
      for (int dx = -60; dx <= 60 && clear; dx += 15)
        for (int dy = -60; dy <= 60 && clear; dy += 15) clear = !hitsNode(graph, QPointF(x + dx, y + dy));
      if (clear) return QPointF(x, y);
    }
  }
  throw std::runtime_error("no free spot in the workspace");
}

void mouseAt(QWidget* target, QEvent::Type type, QPointF at) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, at, target->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    held, Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

void pressTool(frmMain& form, int32_t index) {
  QWidget* button = form.tlbDrawing().widgetForAction(form.tlbDrawing().Buttons()(index).action());
  if (button == nullptr) throw std::runtime_error("no button for tool " + std::to_string(index));
  QTest::mouseClick(button, Qt::LeftButton);
}

// The window system's close request.
void requestClose(QWidget& window) {
  QCloseEvent close;
  QApplication::sendEvent(window.windowHandle(), &close);
}

// A page dragged with the mouse from one point of the workspace to another.
void dragPage(frmMain& form, QWidget* workspace, QPointF from, QPointF to) {
  designertest::DropDeliverer deliverer(workspace, to.toPoint());
  workspace->installEventFilter(&deliverer);
  QWindow* top = form.windowHandle();
  QTimer::singleShot(0, [&] { QTest::mouseMove(top, workspace->mapTo(&form, to.toPoint())); });
  QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, workspace->mapTo(&form, from.toPoint()));
  QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, workspace->mapTo(&form, to.toPoint()));
  workspace->removeEventFilter(&deliverer);
  if (!deliverer.delivered) throw std::runtime_error("no page was dragged");
}

// The pages that share their place with another one.
std::vector<std::string> stackedPages(GraphView* graph) {
  std::map<std::pair<int, int>, std::vector<std::string>> byPlace;
  for (const std::string& line : graphLines(graph)) {
    std::istringstream fields(line);
    std::string kind, key;
    int x = 0, y = 0;
    if (fields >> kind >> key >> x >> y && kind == "node") byPlace[{x, y}].push_back(key);
  }
  std::vector<std::string> stacked;
  for (const auto& [place, keys] : byPlace)
    if (keys.size() > 1) stacked.insert(stacked.end(), keys.begin(), keys.end());
  return stacked;
}

// Every page dragged off the pile it shares with others (the sample's pages carry no places);
// a new page inserted where there is room and its name typed; links drawn from the entry page to
// it and from it to the exit page: every step as the mouse and the keys would.
void editSample(frmMain& form) {
  GraphView* graph = form.gvWorkspace();
  QWidget* workspace = form.findChild<QWidget*>(QStringLiteral("gvWorkspace"));
  IFAModel* model = modGlobal::gApplication().Model().get();
  const std::string entry = modAutomation::ReadText(model, &IFAModel::get_EntryPage);
  const std::string exitPage = modAutomation::ReadText(model, &IFAModel::get_ExitPage);
  note("entry " + entry);
  note("exit " + exitPage);

  for (int moves = 0; moves < 100; ++moves) {
    const std::vector<std::string> stacked = stackedPages(graph);
    if (stacked.empty()) break;
    dragPage(form, workspace, centreOf(graph, stacked.front()), freeSpot(graph, workspace));
  }
  if (!stackedPages(graph).empty()) throw std::runtime_error("the pages are still stacked");

  pressTool(form, 4);
  QTest::mouseClick(workspace, Qt::LeftButton, Qt::NoModifier, freeSpot(graph, workspace).toPoint());
  QLineEdit* name = workspace->findChild<QLineEdit*>(QStringLiteral("m_txtEditBox"));
  if (name == nullptr || !name->isVisible()) throw std::runtime_error("the new page's name is not open for typing");
  QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(name, QStringLiteral("Extra"));
  QTest::keyClick(name, Qt::Key_Return);

  for (const auto& [from, to] : {std::pair{entry, std::string("Extra")}, std::pair{std::string("Extra"), exitPage}}) {
    pressTool(form, 5);
    mouseAt(workspace, QEvent::MouseButtonPress, centreOf(graph, from));
    mouseAt(workspace, QEvent::MouseMove, centreOf(graph, to));
    // The event loop may bring a move from where the real cursor is.
    QTest::qWait(0);
    mouseAt(workspace, QEvent::MouseMove, centreOf(graph, to));
    mouseAt(workspace, QEvent::MouseButtonRelease, centreOf(graph, to));
  }
}

// The entry page's file written by another program: the caption shows the mark by itself.
void changeOutside(frmMain& form) {
  Application& application = modGlobal::gApplication();
  const std::string entry = modAutomation::ReadText(application.Model().get(), &IFAModel::get_EntryPage);
  note("entry " + entry);
  note("caption " + form.windowTitle().toStdString());
  std::ofstream(application.ModelFolder() + "/" + entry + ".htm", std::ios::binary | std::ios::trunc)
      << "edited outside";
  if (!QTest::qWaitFor([&] { return form.windowTitle().endsWith(QStringLiteral(" *]")); }, 10000))
    note("error the caption shows no mark");
  note("caption " + form.windowTitle().toStdString());
}

// Runs in the child before its main window exists: answers modal windows by the plan, and once
// the application is open does the session's work.
void driveSession() {
  g_log.open(g_plan.log, std::ios::app);
  note("started");
  auto* answering = new QTimer(QCoreApplication::instance());
  QObject::connect(answering, &QTimer::timeout, [] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    std::string text;
    for (QLabel* label : modal->findChildren<QLabel*>()) text += " " + label->text().toStdString();
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    note("modal " + modal->windowTitle().toStdString() + ":" + text);
    for (const std::string& wanted : g_plan.answers) {
      for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->text().remove('&').toStdString() == wanted) {
          QTest::mouseClick(button, Qt::LeftButton);
          return;
        }
      }
    }
    modal->close();
  });
  answering->start(20);
  auto* starting = new QTimer(QCoreApplication::instance());
  QObject::connect(starting, &QTimer::timeout, [starting] {
    frmMain* form = shownMainWindow();
    if (form == nullptr || QApplication::activeModalWidget() != nullptr || !modGlobal::gApplication().IsModelOpen())
      return;
    starting->stop();
    QTimer::singleShot(0, [form] {
      try {
        form->resize(900, 650);
        QTest::qWait(0);
        for (const std::string& line : graphLines(form->gvWorkspace())) note("opened " + line);
        if (g_plan.mode == "edit") {
          editSample(*form);
          for (const std::string& line : graphLines(form->gvWorkspace())) note("edited " + line);
        } else if (g_plan.mode == "outside") {
          changeOutside(*form);
        }
        platform::test::processEvents();
        form->grab().save(QString::fromStdString(platform::test::artifactFolder() + "/designer_session_" +
                                                 g_plan.mode + ".png"));
      } catch (const std::exception& failure) {
        note(std::string("error ") + failure.what());
      }
      requestClose(*form);
    });
  });
  starting->start(20);
  // However it goes, the child ends.
  QTimer::singleShot(std::chrono::seconds(25), [] {
    note("error the session did not end");
    g_log.close();
    _exit(3);
  });
}

// The session's child: this test program again, started with the model file as its only
// argument, as the designer is started on it.
TEST(DesignerSession, DISABLED_ChildProgram) {
  g_plan.log = std::getenv(kSessionLog);
  g_plan.mode = std::getenv(kSessionMode);
  std::stringstream answers(std::getenv(kSessionAnswers));
  for (std::string answer; std::getline(answers, answer, ',');) g_plan.answers.push_back(answer);
  delete QCoreApplication::instance();
  modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt");
  qAddPreRoutine(driveSession);
  char name[] = "fgwDevStudio";
  char* argv[] = {name, nullptr};
  const int code = modMain::Main(1, argv);
  g_log.close();
  _exit(code);
}

// One session of the designer in a new process on the model file; its exit status and what it
// saw.
int runSession(const SessionPlan& plan, const std::string& model, std::vector<std::string>& seen) {
  std::remove(plan.log.c_str());
  std::string answers;
  for (const std::string& answer : plan.answers) answers += (answers.empty() ? "" : ",") + answer;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv(kSessionLog, plan.log.c_str(), 1);
    setenv(kSessionMode, plan.mode.c_str(), 1);
    setenv(kSessionAnswers, answers.c_str(), 1);
    setenv("GTEST_FILTER", "DesignerSession.DISABLED_ChildProgram", 1);
    setenv("GTEST_ALSO_RUN_DISABLED_TESTS", "1", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string path = model;
    char* argv[] = {self.data(), path.data(), nullptr};
    execv(self.c_str(), argv);
    _exit(127);
  }
  int status = 0;
  const bool ended = waitForEnd(child, status);
  std::ifstream in(plan.log);
  for (std::string line; std::getline(in, line);) seen.push_back(line);
  if (!ended || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::vector<std::string> linesStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) found.push_back(line.substr(prefix.size()));
  return found;
}

// The page files of a folder, by name.
std::map<std::string, std::string> pageFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".htm") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  return files;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A fresh copy of the sample application in root's folder "sample"; its model file. The test's
// texts come from the designer's string table.
std::string copySample(const fs::path& root) {
  modResources::LoadStringTable(FG_PROGRAMS_DIR "/fgwDevStudioStrings.txt");
  fs::remove_all(root);
  fs::create_directories(root / "sample");
  fs::copy(FG_EXAMPLE_DIR, root / "sample", fs::copy_options::recursive);
  return (root / "sample" / "sample.fgm").string();
}

TEST(DesignerSession, TheSampleEditedSavedAndReopenedInANewProcessHasTheSameGraphAndFiles) {
  const fs::path root = fs::temp_directory_path() / ("fgdevstudio-session-" + std::to_string(getpid()));
  const fs::path app = root / "sample";
  const std::string model = copySample(root);
  const std::map<std::string, std::string> original = pageFiles(app);
  ASSERT_FALSE(original.empty());

  std::vector<std::string> first;
  const int firstEnd =
      runSession({"edit", (root / "first.log").string(), {"Yes", "Save"}}, model, first);
  ASSERT_EQ(firstEnd, 0) << joined(first);
  EXPECT_TRUE(linesStarting(first, "error ").empty()) << joined(first);
  const std::vector<std::string> opened = linesStarting(first, "opened ");
  const std::vector<std::string> edited = linesStarting(first, "edited ");
  ASSERT_FALSE(opened.empty()) << joined(first);
  // The edits are in the graph: every page on a place of its own, the new page, its two links.
  const std::vector<std::string> entry = linesStarting(first, "entry ");
  const std::vector<std::string> exitPage = linesStarting(first, "exit ");
  ASSERT_EQ(entry.size(), 1u);
  ASSERT_EQ(exitPage.size(), 1u);
  std::vector<std::string> expectedEdges = linesStarting(opened, "edge ");
  expectedEdges.push_back(entry[0] + " Extra []");
  expectedEdges.push_back("Extra " + exitPage[0] + " []");
  std::sort(expectedEdges.begin(), expectedEdges.end());
  EXPECT_EQ(linesStarting(edited, "edge "), expectedEdges);
  const auto keysOf = [](const std::vector<std::string>& nodes) {
    std::vector<std::string> keys;
    for (const std::string& node : nodes) keys.push_back(node.substr(0, node.find(' ')));
    return keys;
  };
  std::vector<std::string> expectedKeys = keysOf(linesStarting(opened, "node "));
  expectedKeys.push_back("Extra");
  std::sort(expectedKeys.begin(), expectedKeys.end());
  const std::vector<std::string> editedNodes = linesStarting(edited, "node ");
  EXPECT_EQ(keysOf(editedNodes), expectedKeys);
  std::vector<std::string> places;
  for (const std::string& node : editedNodes) places.push_back(node.substr(node.find(' ') + 1));
  std::sort(places.begin(), places.end());
  EXPECT_EQ(std::unique(places.begin(), places.end()), places.end()) << "every page has a place of its own\n"
                                                                      << joined(editedNodes);
  // Closing asked, and the answer Yes saved.
  EXPECT_FALSE(linesStarting(first, "modal " + modResources::LoadResString(2065)).empty()) << joined(first);
  EXPECT_FALSE(fs::exists(root / "sample.~fg")) << "the backup folder goes with the close";
  EXPECT_TRUE(fs::exists(app / "sample.~fg")) << "the saved-over model file is kept";

  // The files: the new page's own, all others as they were.
  std::map<std::string, std::string> saved = pageFiles(app);
  ASSERT_EQ(saved.count("Extra.htm"), 1u);
  EXPECT_EQ(saved["Extra.htm"], Application::EntryPageText());
  std::map<std::string, std::string> others = saved;
  others.erase("Extra.htm");
  EXPECT_EQ(others, original);

  std::vector<std::string> second;
  const int secondEnd = runSession({"reopen", (root / "second.log").string(), {"No"}}, model, second);
  ASSERT_EQ(secondEnd, 0) << joined(second);
  EXPECT_EQ(linesStarting(second, "opened "), edited);
  EXPECT_TRUE(linesStarting(second, "modal ").empty()) << "nothing to ask after an unchanged session\n" << joined(second);
  EXPECT_TRUE(linesStarting(second, "error ").empty()) << joined(second);
  EXPECT_EQ(pageFiles(app), saved);
  EXPECT_FALSE(fs::exists(root / "sample.~fg"));
  fs::remove_all(root);
}

// Another program writes a page file while the designer has the application open: the caption
// gains its mark without any action in the designer, and closing with No brings the saved page
// back.
TEST(DesignerSession, AnOutsideWriteMarksTheCaptionAndClosingWithNoRestoresThePage) {
  const fs::path root = fs::temp_directory_path() / ("fgdevstudio-outside-" + std::to_string(getpid()));
  const fs::path app = root / "sample";
  const std::string model = copySample(root);
  const std::map<std::string, std::string> original = pageFiles(app);

  std::vector<std::string> seen;
  ASSERT_EQ(runSession({"outside", (root / "outside.log").string(), {"No"}}, model, seen), 0) << joined(seen);
  EXPECT_TRUE(linesStarting(seen, "error ").empty()) << joined(seen);
  const std::string title = modResources::LoadResString(1) + "  -  [" + model;
  EXPECT_EQ(linesStarting(seen, "caption "), (std::vector<std::string>{title + "]", title + " *]"}));
  const std::vector<std::string> asked = linesStarting(seen, "modal " + modResources::LoadResString(2065));
  ASSERT_EQ(asked.size(), 1u) << joined(seen);
  EXPECT_NE(asked[0].find("Files in the application folder have been modified."), std::string::npos) << asked[0];
  EXPECT_EQ(pageFiles(app), original);
  EXPECT_FALSE(fs::exists(root / "sample.~fg"));
  fs::remove_all(root);
}

}  // namespace
