// fgwGraphViewHost: a window that embeds the graph view control, for trying it by hand and for
// screenshots.
//   fgwGraphViewHost [--screenshot FILE]
// Registers the control and the subclassing component in $FIELDGATE_REGISTRY_DIR (a temporary
// folder when unset, removed however the program ends) and shows a small sample graph. Without a
// display it says so and ends with status 3.
#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "GSubClass.h"
#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "platform/com/activation.h"
#include "platform/module.h"

namespace {

class Site final : public IGraphViewSite {
 public:
  bool userMode() override { return true; }
  std::string extenderName() override { return "gvWorkspace"; }
  void propertyChanged(const char*) override {}
};

bool registerLibrary(const char* path) {
  platform::Module module;
  if (!module.open(path)) {
    std::fprintf(stderr, "fgwGraphViewHost: %s\n", module.error().c_str());
    return false;
  }
  auto entry = reinterpret_cast<DllRegisterServerFunction>(module.symbol("DllRegisterServer"));
  return entry != nullptr && SUCCEEDED(entry());
}

void addPage(Nodes* nodes, const char* key, int32_t image, int32_t left, int32_t top) {
  const VARIANT missing = platform::variantMissing();
  BSTR name = platform::toBstr(key);
  GraphNode* node = nullptr;
  if (SUCCEEDED(nodes->Add(name, image, missing, platform::variantI4(left), platform::variantI4(top), missing, &node))) node->Release();
  SysFreeString(name);
}

void addLink(Edges* edges, const char* from, const char* to) {
  BSTR a = platform::toBstr(from);
  BSTR b = platform::toBstr(to);
  GraphEdge* edge = nullptr;
  if (SUCCEEDED(edges->Add(a, b, &edge))) edge->Release();
  SysFreeString(a);
  SysFreeString(b);
}

constexpr int kNoDisplay = 3;

// Whether a display to show windows on is named; a platform other than the desktop ones (the
// offscreen one, for screenshots) needs none.
bool displayNamed() {
  auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  const std::string platform = chosen != nullptr ? chosen : "";
  if (platform.rfind("wayland", 0) == 0) return named("WAYLAND_DISPLAY");
  if (platform.rfind("xcb", 0) == 0) return named("DISPLAY");
  if (!platform.empty()) return true;
  return named("DISPLAY") || named("WAYLAND_DISPLAY");
}

void noDisplay() {
  std::fprintf(stderr,
               "fgwGraphViewHost: no display to show the window on; set DISPLAY, or run with "
               "QT_QPA_PLATFORM=offscreen and --screenshot\n");
}

// A display that is named but cannot be opened ends Qt with a fatal message: say what it means.
void onQtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  if (type != QtFatalMsg) return;
  noDisplay();
  _exit(kNoDisplay);
}

// The temporary folder goes however this process ends, SIGKILL and crashes included: a child
// process waits for the end of a pipe that only this process holds open, then removes it.
bool guardTemporaryFolder(const std::string& folder) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(ends[0]);
    close(ends[1]);
    return false;
  }
  if (child == 0) {
    close(ends[1]);
    // Signals sent to the whole group (a terminal's Ctrl+C, a test's kill) must not end the
    // guard before the host.
    for (int number : {SIGINT, SIGHUP, SIGTERM, SIGQUIT}) signal(number, SIG_IGN);
    char byte;
    while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    _exit(0);
  }
  close(ends[0]);
  return true;  // the write end stays open until this process ends
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--screenshot" && i + 1 < argc) screenshot = argv[++i];
  }
  if (!displayNamed()) {
    noDisplay();
    return kNoDisplay;
  }
  std::string temporary;
  if (std::getenv("FIELDGATE_REGISTRY_DIR") == nullptr) {
    std::string pattern = (std::filesystem::temp_directory_path() / "fg_graphhost_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return 2;
    temporary = pattern;
    if (!guardTemporaryFolder(temporary)) {
      std::filesystem::remove_all(temporary);
      std::fprintf(stderr, "fgwGraphViewHost: cannot guard the temporary folder %s\n", temporary.c_str());
      return 2;
    }
    setenv("FIELDGATE_REGISTRY_DIR", (temporary + "/registry").c_str(), 1);
  }
  qInstallMessageHandler(onQtMessage);
  QApplication app(argc, argv);
  CoInitialize(nullptr);
  if (!registerLibrary(FG_SUBCLASSER_LIBRARY) || !registerLibrary(FG_GRAPHVIEW_LIBRARY)) return 2;
  GraphView* control = nullptr;
  if (FAILED(CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                              reinterpret_cast<void**>(&control)))) {
    std::fprintf(stderr, "fgwGraphViewHost: the control cannot be created\n");
    return 2;
  }
  Site site;
  fgGraphViewSetSite(control, &site);
  fgGraphViewInitProperties(control);
  QWidget frame;
  frame.setWindowTitle(QStringLiteral("Graph view"));
  auto* layout = new QVBoxLayout(&frame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fgGraphViewWindow(control));
  frame.resize(480, 320);
  frame.show();
  fgGraphViewShown(control);
  control->put_AllowNodeDrag(VARIANT_TRUE);
  control->put_AllowNodeLabelEdit(VARIANT_TRUE);
  VARIANT_BOOL yes = VARIANT_TRUE;
  control->put_ShowGrid(&yes);
  control->put_SnapToGrid(&yes);
  control->put_BackColor(0xFFFFFF);
  Nodes* nodes = nullptr;
  Edges* edges = nullptr;
  control->get_Nodes(&nodes);
  control->get_Edges(&edges);
  addPage(nodes, "Welcome", 2, 40, 40);
  addPage(nodes, "Choose", 1, 200, 40);
  addPage(nodes, "Report", 3, 200, 180);
  addPage(nodes, "Oops", 4, 40, 180);
  addLink(edges, "Welcome", "Choose");
  addLink(edges, "Choose", "Report");
  addLink(edges, "Choose", "Choose");
  addLink(edges, "Welcome", "Oops");
  nodes->Release();
  edges->Release();
  control->Refresh(VARIANT_TRUE);
  int status = 0;
  if (!screenshot.empty()) {
    QApplication::processEvents();
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(screenshot).parent_path(), ignored);
    status = frame.grab().toImage().save(QString::fromStdString(screenshot)) ? 0 : 1;
  } else {
    status = QApplication::exec();
  }
  control->Release();
  CoUninitialize();
  if (!temporary.empty()) std::filesystem::remove_all(temporary);
  return status;
}
