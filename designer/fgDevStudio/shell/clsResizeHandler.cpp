/*
 * Watches a container window and lays out its registered child widgets on each WM_SIZE. Attach
 * registers the list from messages() with client_, which was given responseFor and windowProc as
 * callbacks; windowProc then lays out, answers the minimum size query, calls the size-move
 * callbacks or detaches. Each entry remembers the container size it saw last, so move and size
 * rules apply the change since then. The minimums belong before Attach: messages() depends on
 * them, and Detach builds the same list again.
 */
#include "shell/clsResizeHandler.h"

#include <QComboBox>
#include <QWidget>
#include <algorithm>

#include "shell/modDebug.h"

using namespace platform;

namespace {

// A window's outer size: a form's frame, a child control's own size.
QSize outerSize(const QWidget* widget) {
  return widget->isWindow() ? widget->frameGeometry().size() : widget->size();
}

}  // namespace

clsResizeHandler::clsResizeHandler()
    : client_([this](uint32_t message) { return responseFor(message); },
              [this](WindowHandle, uint32_t message, uint32_t, int32_t lParam) { return windowProc(message, lParam); }) {}

clsResizeHandler::~clsResizeHandler() { Detach(); }

void clsResizeHandler::setMinContainerWidth(int32_t twips) {
  // Integer division drops part pixels: at 15 twips per pixel, 1000 becomes 66 and reads back as
  // 990. The max keeps a zero scale from dividing by zero.
  minWidthPixels_ = twips / std::max(1, twipsPerPixelX());
}
int32_t clsResizeHandler::MinContainerWidth() const { return minWidthPixels_ * twipsPerPixelX(); }
void clsResizeHandler::setMinContainerHeight(int32_t twips) {
  minHeightPixels_ = twips / std::max(1, twipsPerPixelY());
}
int32_t clsResizeHandler::MinContainerHeight() const { return minHeightPixels_ * twipsPerPixelY(); }

void clsResizeHandler::ControlBehaviour(QWidget* control, int32_t behaviour) {
  if (control == nullptr || control->parentWidget() == nullptr) return;
  // The container's size at registration is the baseline for the first layout pass.
  const QSize container = outerSize(control->parentWidget());
  entries_.push_back(Entry{control, container.height(), container.width(), behaviour});
}

std::vector<uint32_t> clsResizeHandler::messages() const {
  std::vector<uint32_t> out;
  if (minWidthPixels_ != 0 || minHeightPixels_ != 0) out.push_back(WM_GETMINMAXINFO);
  out.insert(out.end(), {WM_SIZE, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, WM_DESTROY});
  return out;
}

void clsResizeHandler::Attach(WindowHandle container) {
  if (window_ != 0) return;
  // Set before the registrations, so Detach knows the window even if one of them fails.
  window_ = container;
  // A failed registration leaves the ones made so far.
  for (uint32_t message : messages()) {
    if (FAILED(client_.attach(container, message))) return;
  }
}

void clsResizeHandler::Detach() {
  if (window_ == 0) return;
  for (uint32_t message : messages()) {
    // A failed removal keeps window_, so Attach stays refused and a later Detach starts the list
    // again.
    if (FAILED(client_.detach(window_, message))) return;
  }
  window_ = 0;
}

MsgResponseEnum clsResizeHandler::responseFor(uint32_t message) const {
  switch (message) {
    case WM_SIZE:
    case WM_DESTROY:
      return emrPreprocess;
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE:
      return emrPostProcess;
    default:
      // Of the registered messages, only WM_GETMINMAXINFO gets here.
      return emrConsume;
  }
}

int32_t clsResizeHandler::windowProc(uint32_t message, int32_t lParam) {
  switch (message) {
    case WM_SIZE:
      resizePass();
      break;
    case WM_DESTROY:
      Detach();
      break;
    case WM_GETMINMAXINFO:
      if (MinMaxInfo* info = minMaxInfoOf(lParam)) {
        info->minTrackSize.x = minWidthPixels_;
        info->minTrackSize.y = minHeightPixels_;
      }
      break;
    case WM_ENTERSIZEMOVE:
      if (EnterSizeMove) EnterSizeMove();
      break;
    case WM_EXITSIZEMOVE:
      if (ExitSizeMove) ExitSizeMove();
      break;
    default:
      break;
  }
  return 0;
}

void clsResizeHandler::resizePass() {
  for (Entry& entry : entries_) {
    QWidget* control = entry.control.data();
    // The QPointer turns null when its widget is destroyed; the entry stays in the list and is
    // skipped.
    if (control == nullptr || control->parentWidget() == nullptr) continue;
    const QWidget* container = control->parentWidget();
    const QRect place = control->geometry();
    int32_t left = place.x(), top = place.y(), width = place.width(), height = place.height();

    const QSize outer = outerSize(container);
    // A container recorded at 400 and now 460 wide gives 60, so a control at left 300 moves to
    // 360. A recorded size of zero or less gives no change in this pass.
    const int32_t dW = entry.width <= 0 ? 0 : outer.width() - entry.width;
    const int32_t dH = entry.height <= 0 ? 0 : outer.height() - entry.height;
    // The baseline moves on before the rule is applied, so the next pass does not count the same
    // change twice.
    entry.height = outer.height();
    entry.width = outer.width();
    const QSize inner = container->contentsRect().size();
    const int32_t sw = inner.isValid() ? inner.width() : outer.width();
    const int32_t sh = inner.isValid() ? inner.height() : outer.height();

    switch (entry.behaviour) {
      case ecbMoveHorizontal: left += dW; break;
      case ecbMoveVertical: top += dH; break;
      case ecbMoveBoth: left += dW; top += dH; break;
      case ecbSizeWidth: width += dW; break;
      case ecbSizeHeight: height += dH; break;
      case ecbSizeBoth: width += dW; height += dH; break;
      // Fill rules ignore the change and reach from the control's edge to the container's inner
      // edge: 500 wide with left 20 gives 480.
      case ecbFillWidth: width = sw - left; break;
      case ecbFillHeight: height = sh - top; break;
      case ecbFillBoth: width = sw - left; height = sh - top; break;
      default:
        modDebug::DebugTrace("Unknown behaviour for: " + control->objectName().toStdString());
        continue;
    }
    // Shrinking can exceed the control's size: 30 wide with a change of -50 becomes 0, not -20.
    width = std::max(0, width);
    height = std::max(0, height);
    // A combo box's height is its own.
    if (qobject_cast<QComboBox*>(control) != nullptr) height = control->height();
    control->setGeometry(left, top, width, height);
  }
}
