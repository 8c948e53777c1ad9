/*
 * Hosts a graph view control in a plain window. The constructor makes the control, gives it its
 * site, initialises it and fits its window into this one, and later resizes keep it filling the
 * client area. When the control can't be made the window still works, with both graph pointers
 * null.
 */
#include "shell/PlaceholderMainWindow.h"

#include <QResizeEvent>

#include "forms/GraphViewHosting.h"
#include "platform/com/activation.h"
#include "shell/modDebug.h"

class PlaceholderMainWindow::Site final : public IGraphViewSite {
 public:
  bool userMode() override { return true; }
  std::string extenderName() override { return "gvWorkspace"; }
  void propertyChanged(const char*) override {}
};

PlaceholderMainWindow::PlaceholderMainWindow() : site_(std::make_unique<Site>()) {
  setObjectName("frmMain");
  resize(800, 600);
  const HRESULT made = CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                                        reinterpret_cast<void**>(&graph_));
  if (FAILED(made) || graph_ == nullptr) {
    graph_ = nullptr;
    modDebug::DebugTrace("The workspace graph view could not be made.");
    return;
  }
  // The control gets its site before its properties are initialised, and is told it is shown only
  // once its window is placed and visible.
  const GraphViewHostEntries& host = GraphViewHost();
  host.setSite(graph_, site_.get());
  host.initProperties(graph_);
  graphWindow_ = host.window(graph_);
  graphWindow_->setParent(this);
  graphWindow_->setGeometry(rect());
  graphWindow_->show();
  host.shown(graph_);
}

PlaceholderMainWindow::~PlaceholderMainWindow() {
  // This body runs before site_ is destroyed, so the control still has its site while it clears
  // and lets go.
  if (graph_ != nullptr) {
    graph_->Clear();
    graph_->Release();
  }
}

platform::WindowHandle PlaceholderMainWindow::hWnd() { return platform::windowHandle(this); }

std::string PlaceholderMainWindow::Caption() { return windowTitle().toStdString(); }
void PlaceholderMainWindow::Caption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void PlaceholderMainWindow::ResizeFormContents() {
  if (graphWindow_ != nullptr) graphWindow_->setGeometry(rect());
}

void PlaceholderMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ResizeFormContents();
}
