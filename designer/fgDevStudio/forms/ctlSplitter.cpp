/*
 * Moves a bar inside its container by mouse, keeping it as thick as a window frame and as long as
 * the container. A press asks the DoSplit listeners for the permitted rectangle, then confines the
 * cursor and takes the capture. Moves shift the bar, and a release or a lost capture leads to
 * endDrag, which tells the SplitComplete listeners. While shown, the bar watches its own window
 * for the lost capture and the container's for a new size.
 */
#include "forms/ctlSplitter.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>

#include "forms/PropertyBag.h"
#include "platform/cursor.h"
#include "platform/systemmetrics.h"
#include "shell/modDebug.h"

using namespace platform;

namespace {

// Made whole: to the nearest, halves to the even one.
int32_t whole(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// At least 1, because the setters and the drag rectangle divide by it.
int32_t tppX() { return std::max(1, twipsPerPixelX()); }
int32_t tppY() { return std::max(1, twipsPerPixelY()); }

// Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor colourOf(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

}  // namespace

ctlSplitter::ctlSplitter(QWidget* container)
    : QWidget(container),
      client_([this](uint32_t message) { return responseFor(message); },
              [this](WindowHandle, uint32_t message, uint32_t, int32_t) { return windowProc(message); }) {
  guarded("UserControl_Initialize", [] {});
  InitProperties();
}

ctlSplitter::~ctlSplitter() {
  guarded("UserControl_Terminate", [this] {
    // Cleared before detaching, so that a capture message arriving during destruction cannot enter
    // endDrag and call listeners.
    dragging_ = false;
    client_.detachAll();
  });
}

// Runs the body and stops any std::exception here, so it does not pass into Qt's event dispatch.
// The rest of a failed body is skipped and the caller goes on as usual.
void ctlSplitter::guarded(const char* handler, const std::function<void()>& body) const {
  // Before the control is sited it has no name of its own.
  const bool sited = std::string(handler) != "UserControl_Initialize" && std::string(handler) != "UserControl_Terminate";
  const std::string who = sited ? name() : "SPLITTER";
  try {
    modDebug::DebugTrace("<" + who + " " + handler + ">");
    body();
  } catch (const std::exception& error) {
    modDebug::DebugTrace("Exception in " + who + " " + handler + ": " + error.what());
  }
}

// ---- properties

void ctlSplitter::setOrientation(int32_t orientation) {
  orientation_ = orientation;
  applyOrientation();
}

float ctlSplitter::Top() const { return static_cast<float>(y() * tppY()); }
// Positions land on whole pixels, so a value read back can differ from the one set: at 15 twips
// per pixel, setTop(100) moves to pixel 7 and Top() then gives 105.
void ctlSplitter::setTop(float twips) { move(x(), whole(twips / tppY())); }
float ctlSplitter::Left() const { return static_cast<float>(x() * tppX()); }
void ctlSplitter::setLeft(float twips) { move(whole(twips / tppX()), y()); }
float ctlSplitter::Width() const { return static_cast<float>(width() * tppX()); }
void ctlSplitter::setWidth(float twips) { resize(std::max(0, whole(twips / tppX())), height()); }
float ctlSplitter::Height() const { return static_cast<float>(height() * tppY()); }
void ctlSplitter::setHeight(float twips) { resize(width(), std::max(0, whole(twips / tppY()))); }
std::string ctlSplitter::name() const { return objectName().toStdString(); }
void ctlSplitter::setName(const std::string& name) { setObjectName(QString::fromStdString(name)); }

void ctlSplitter::InitProperties() {
  orientation_ = esoHorizontal;
  borderSize_ = 0;
  showShadow_ = true;
  applyOrientation();
}

// The fields are filled directly and the orientation applied once at the end, when cursor and
// thickness can follow the value just read.
void ctlSplitter::ReadProperties(const PropertyBag& bag) {
  orientation_ = bag.ReadProperty("Orientation", esoHorizontal).toInt();
  borderSize_ = bag.ReadProperty("BorderSize", 0).toInt();
  showShadow_ = bag.ReadProperty("ShowShadow", true).toBool();
  applyOrientation();
}

// The defaults given here must match those in ReadProperties, or a value left out as default would
// come back as another.
void ctlSplitter::WriteProperties(PropertyBag& bag) const {
  bag.WriteProperty("Orientation", orientation_, esoHorizontal);
  bag.WriteProperty("BorderSize", borderSize_, 0);
  bag.WriteProperty("ShowShadow", showShadow_, true);
}

// ---- events

int32_t ctlSplitter::addDoSplit(DoSplitHandler handler) {
  // One counter numbers the listeners of all three events, so removeListener can search every list
  // without being told the event. An unknown number removes nothing.
  doSplit_.push_back({nextListener_, std::move(handler)});
  return nextListener_++;
}
int32_t ctlSplitter::addSplitComplete(Handler handler) {
  splitComplete_.push_back({nextListener_, std::move(handler)});
  return nextListener_++;
}
int32_t ctlSplitter::addSplitterMoved(Handler handler) {
  splitterMoved_.push_back({nextListener_, std::move(handler)});
  return nextListener_++;
}
void ctlSplitter::removeListener(int32_t id) {
  auto drop = [id](auto& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& l) { return l.id == id; }), list.end());
  };
  drop(doSplit_);
  drop(splitComplete_);
  drop(splitterMoved_);
}

// ---- layout

void ctlSplitter::applyOrientation() {
  // The drag cursors: two lines with arrows across them.
  if (orientation_ == esoVertical) {
    setCursor(Qt::SplitHCursor);
    // Only the thickness is set here, from a metric in pixels; the length is left to
    // stretchAcrossContainer.
    setWidth(static_cast<float>(systemMetric(SM_CXFRAME) * tppX()));
  } else {
    setCursor(Qt::SplitVCursor);
    setHeight(static_cast<float>(systemMetric(SM_CYFRAME) * tppY()));
  }
}

// Sets the start to 0 and the length to the container's client area. The coordinate along which
// the user drags is left alone, so the bar stays where it was dropped.
void ctlSplitter::stretchAcrossContainer() {
  QWidget* container = parentWidget();
  if (container == nullptr) return;
  const Rect client = clientRect(platform::windowHandle(container));
  if (orientation_ == esoVertical) {
    setTop(0);
    setHeight(static_cast<float>(whole(static_cast<double>(client.bottom - client.top) * tppY())));
  } else {
    setLeft(0);
    setWidth(static_cast<float>(whole(static_cast<double>(client.right - client.left) * tppX())));
  }
}

// Puts the thickness back after any resize. This may resize the bar once more, but the second pass
// asks for the size it already has, for which Qt sends no further event.
void ctlSplitter::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  guarded("UserControl_Resize", [this] { applyOrientation(); });
}

void ctlSplitter::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  guarded("UserControl_Show", [this] {
    setPainted(false);
    QWidget* container = parentWidget();
    if (container == nullptr) return;
    // Attached once per showing; hideEvent clears the flag so that the next show attaches again.
    if (!registered_) {
      registered_ = true;
      containerWindow_ = platform::windowHandle(container);
      if (FAILED(client_.attach(platform::windowHandle(this), WM_CAPTURECHANGED)) ||
          FAILED(client_.attach(containerWindow_, WM_SIZE))) {
        // Caught and traced by guarded; the stretch below is then skipped.
        throw std::runtime_error("Can't subclass window");
      }
    }
    stretchAcrossContainer();
  });
}

void ctlSplitter::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  guarded("UserControl_Hide", [this] {
    registered_ = false;
    // From here the bar no longer follows the container; showEvent stretches it again to catch up.
    client_.detachAll();
  });
}

MsgResponseEnum ctlSplitter::responseFor(uint32_t message) const {
  // The container needs WM_SIZE for itself, so that message is only followed up; the lost capture
  // concerns the bar alone.
  return message == WM_SIZE ? emrPostProcess : emrConsume;
}

int32_t ctlSplitter::windowProc(uint32_t message) {
  if (message == WM_SIZE) {
    stretchAcrossContainer();
  } else if (message == WM_CAPTURECHANGED && dragging_) {
    // The capture went elsewhere: the bar drops where the cursor is now.
    const QPointF at = twipsOf(mapFromGlobal(QCursor::pos()));
    // endDrag expects the distance from the bar's own corner along the drag direction: y for a
    // horizontal bar, x for a vertical one.
    endDrag(orientation_ == esoHorizontal ? at.y() : at.x());
  }
  return 0;
}

// ---- painting

void ctlSplitter::setPainted(bool shadow) {
  // update() only queues the painting; paintEvent reads this flag later to choose the colour.
  shadowPainted_ = shadow;
  update();
}

void ctlSplitter::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Outside a drag the bar takes the container's background and so blends in; its own background
  // serves only when it has no container.
  QColor colour = shadowPainted_ ? colourOf(sysColor(COLOR_BTNSHADOW))
                  : parentWidget() != nullptr ? parentWidget()->palette().color(parentWidget()->backgroundRole())
                                              : palette().color(backgroundRole());
  painter.fillRect(rect(), colour);
}

// ---- the drag

QPointF ctlSplitter::twipsOf(QPointF pixels) const { return QPointF(pixels.x() * tppX(), pixels.y() * tppY()); }

void ctlSplitter::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    // During a drag, pressing another button gives up the capture; the WM_CAPTURECHANGED that
    // follows makes windowProc end the drag at the cursor.
    releaseCapture();
    return;
  }
  QWidget* container = parentWidget();
  if (container == nullptr) return;
  const WindowHandle containerHandle = platform::windowHandle(container);
  const Rect client = clientRect(containerHandle);
  const int32_t left = static_cast<int32_t>(Left()), top = static_cast<int32_t>(Top());
  Rect area;
  if (orientation_ == esoHorizontal) {
    // Across the drag direction the rectangle is as wide as the bar; along it, BorderSize is kept
    // free at both ends. At 15 twips per pixel a BorderSize of 300 keeps the cursor 20 pixels from
    // top and bottom.
    area = {client.left + left / tppX(), client.top + borderSize_ / tppY(),
            (left + static_cast<int32_t>(Width())) / tppX(), client.bottom - borderSize_ / tppY()};
  } else {
    area = {client.left + borderSize_ / tppX(), client.top + top / tppY(), client.right - borderSize_ / tppX(),
            (top + static_cast<int32_t>(Height())) / tppY()};
  }
  const Point topLeft = clientToScreen(containerHandle, {area.left, area.top});
  const Point bottomRight = clientToScreen(containerHandle, {area.right, area.bottom});
  int32_t leftX = topLeft.x, topY = topLeft.y, rightX = bottomRight.x, bottomY = bottomRight.y;
  bool split = true;
  // The values go by reference from one listener to the next, so each sees the changes of those
  // before it and the last one to set split decides. The list is copied because a listener may add
  // or remove listeners.
  for (const auto& listener : std::vector(doSplit_)) listener.handler(leftX, topY, rightX, bottomY, split);
  // A refusal leaves here before the cursor, the capture or the drag state has been touched.
  if (!split) return;

  setPainted(showShadow_);
  const QPointF at = twipsOf(event->position());
  // The point where the bar was gripped; subtracting it later keeps that point under the cursor.
  dragOffset_ = whole(orientation_ == esoHorizontal ? at.y() : at.x());
  const Rect confined{leftX, topY, rightX, bottomY};
  // Where the window system cannot confine the cursor, the drag goes on without it.
  clipCursor(&confined);
  setCapture(platform::windowHandle(this));
  dragging_ = true;
}

void ctlSplitter::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  const QPointF at = twipsOf(event->position());
  if (orientation_ == esoHorizontal) {
    // The mouse position counts from the bar's present corner, so the shift is added to the
    // present Top: at 1500, gripped at 30, with the mouse now at 90, the bar goes to 1560.
    setTop(static_cast<float>(Top() + at.y() - dragOffset_));
  } else {
    setLeft(static_cast<float>(Left() + at.x() - dragOffset_));
  }
  for (const auto& listener : std::vector(splitterMoved_)) listener.handler();
}

void ctlSplitter::mouseReleaseEvent(QMouseEvent* event) {
  // Covers a release after a refused press or after the drag has already ended through a lost
  // capture.
  if (!dragging_) return;
  const QPointF at = twipsOf(event->position());
  endDrag(orientation_ == esoHorizontal ? at.y() : at.x());
}

void ctlSplitter::endDrag(double along) {
  // Ended first: releasing the capture tells this bar it lost the capture, which must not end the
  // drag a second time.
  dragging_ = false;
  clipCursor(nullptr);
  // After a lost capture another window may hold it, and that one must keep it.
  if (captureWindow() == platform::windowHandle(this)) releaseCapture();
  if (orientation_ == esoHorizontal) {
    setTop(static_cast<float>(whole(Top() + along - dragOffset_)));
  } else {
    setLeft(static_cast<float>(whole(Left() + along - dragOffset_)));
  }
  setPainted(false);
  setScreenMousePointer(mousepointer::kDefault);
  // Called last, when the bar is in its final place, the cursor is free and dragging() is false.
  for (const auto& listener : std::vector(splitComplete_)) listener.handler();
}
