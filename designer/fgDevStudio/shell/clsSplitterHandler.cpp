/*
 * Fits a bar and two panes into a container window. Init hooks two events of the bar and two
 * messages of the window; one event narrows the range of a drag, while the other and WM_SIZE lead
 * to layout. There the bar's own position is the input: it is checked against both minimums,
 * written back, and the panes follow it. Sizes are reckoned in twips and turned to or from pixels
 * only where the window, the drag limits or a QWidget need it.
 */
#include "shell/clsSplitterHandler.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

#include "shell/modDebug.h"

using namespace platform;

namespace {

int32_t whole(double value) { return static_cast<int32_t>(std::nearbyint(value)); }
// At least 1, since callers divide by it.
int32_t tppX() { return std::max(1, twipsPerPixelX()); }
int32_t tppY() { return std::max(1, twipsPerPixelY()); }

// Places a control by twips of its container.
void place(QWidget* control, int32_t left, int32_t top, int32_t width, int32_t height) {
  if (control == nullptr) return;
  control->setGeometry(whole(static_cast<double>(left) / tppX()), whole(static_cast<double>(top) / tppY()),
                       std::max(0, whole(static_cast<double>(width) / tppX())),
                       std::max(0, whole(static_cast<double>(height) / tppY())));
}

}  // namespace

clsSplitterHandler::clsSplitterHandler()
    : client_([](uint32_t) { return emrPreprocess; },
              [this](WindowHandle, uint32_t message, uint32_t, int32_t) { return windowProc(message); }) {}

clsSplitterHandler::~clsSplitterHandler() {
  Detach();
  forgetSplitter();
}

void clsSplitterHandler::forgetSplitter() {
  // The QPointer is null once the bar has been deleted, so listeners are taken only from a living
  // bar.
  if (m_rSplitter != nullptr) {
    m_rSplitter->removeListener(doSplitListener_);
    m_rSplitter->removeListener(completeListener_);
  }
  m_rSplitter = nullptr;
}

void clsSplitterHandler::listenTo(ctlSplitter* splitter) {
  forgetSplitter();
  m_rSplitter = splitter;
  if (splitter == nullptr) return;
  doSplitListener_ = splitter->addDoSplit(
      [this](int32_t& l, int32_t& t, int32_t& r, int32_t& b, bool& split) { onDoSplit(l, t, r, b, split); });
  completeListener_ = splitter->addSplitComplete([this] { layout(); });
}

void clsSplitterHandler::Init(ctlSplitter* rSplitter, WindowHandle hWndContainerBeingSplit, QWidget* rControl1,
                              QWidget* rControl2, int32_t lMinSize1, int32_t lMinSize2) {
  listenTo(rSplitter);
  control1_ = rControl1;
  control2_ = rControl2;
  lMinSize1_ = lMinSize1;
  lMinSize2_ = lMinSize2;
  horizontal_ = rSplitter == nullptr || rSplitter->Orientation() != esoVertical;
  if (window_ == 0) {
    window_ = hWndContainerBeingSplit;
    // Errors of the subclassing component are ignored.
    client_.attach(window_, WM_SIZE);
    client_.attach(window_, WM_DESTROY);
  }
  layout();
}

// Clearing window_ makes a second call harmless: after WM_DESTROY the destructor's call finds
// nothing to detach.
void clsSplitterHandler::Detach() {
  if (window_ == 0) return;
  client_.detach(window_, WM_SIZE);
  client_.detach(window_, WM_DESTROY);
  window_ = 0;
}

void clsSplitterHandler::onDoSplit(int32_t& leftX, int32_t& topY, int32_t& rightX, int32_t& bottomY,
                                   bool& split) const {
  // The limits are pixels, the minimums twips: at 15 twips per pixel a minimum of 1500 moves a
  // limit by 100.
  if (horizontal_) {
    topY += lMinSize1_ / tppY();
    bottomY -= lMinSize2_ / tppY();
  } else {
    leftX += lMinSize1_ / tppX();
    rightX -= lMinSize2_ / tppX();
  }
  split = true;
}

int32_t clsSplitterHandler::windowProc(uint32_t message) {
  if (message == WM_DESTROY) {
    Detach();
  } else if (message == WM_SIZE) {
    layout();
  }
  return 0;
}

void clsSplitterHandler::layout() {
  ctlSplitter* bar = m_rSplitter.data();
  if (bar == nullptr || window_ == 0 || !isWindow(window_)) return;
  const Rect client = clientRect(window_);
  const int32_t w = whole(static_cast<double>(client.right - client.left) * tppX());
  const int32_t h = whole(static_cast<double>(client.bottom - client.top) * tppY());
  const int32_t pos = whole(horizontal_ ? bar->Top() : bar->Left());
  const int32_t thick = whole(horizontal_ ? bar->Height() : bar->Width());
  const int32_t total = horizontal_ ? h : w;

  int32_t size1 = std::max(pos, lMinSize1_);
  int32_t size2 = std::max(total - pos - thick, lMinSize2_);
  // What the raised minimums take beyond the container. With total 6000, bar 60, both minimums
  // 1500 and the bar at 5000, the sizes are 5000 and 1500 and the excess is 560.
  const int32_t excess = size1 + thick + size2 - total;
  if (excess > 0) {
    modDebug::DebugTrace("Splitter sized below minimums");
    // The second pane gives way first, then the first, each only if it stays above its minimum; in
    // the example the first shrinks to 4440. If neither can, both get half of the rest, even below
    // their minimums.
    if (size2 - excess > lMinSize2_) {
      size2 -= excess;
    } else if (size1 - excess > lMinSize1_) {
      size1 -= excess;
    } else {
      size1 = size2 = (total - thick) / 2;
    }
  }
  if (horizontal_) {
    bar->setTop(static_cast<float>(size1));
    place(control1_, 0, 0, w, size1);
    place(control2_, 0, whole(bar->Top() + bar->Height()), w, size2);
  } else {
    bar->setLeft(static_cast<float>(size1));
    place(control1_, 0, 0, size1, h);
    place(control2_, whole(bar->Left() + bar->Width()), 0, size2, h);
  }
}
