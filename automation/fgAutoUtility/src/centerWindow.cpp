// Window centring on the window layer's handles.
#include "centerWindow.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "platform/window.h"

namespace {

// Qt's libraries come with the server's window code, but Qt cannot be unloaded cleanly (it
// leaves allocations behind): once loaded, its core library stays for the process, while the
// server itself may still be unloaded.
__attribute__((constructor)) void keepQtLoaded() {
  Dl_info info{};
  // dladdr finds the file that holds qVersion. RTLD_NOLOAD then matches only a library that is
  // already loaded, and RTLD_NODELETE pins it. The returned handle is dropped on purpose, as
  // nothing is to be closed later.
  if (dladdr(reinterpret_cast<const void*>(&qVersion), &info) != 0 && info.dli_fname != nullptr)
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

struct Area {
  int left, top, right, bottom;  // right and bottom outside
};

// QRect::right() is left + width - 1, so the outer edges are computed from the size instead.
Area areaOf(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// Works on one axis. For the area 0 to 400, also used as the centre, an extent of 100 gives 200 -
// 50 = 150, while an extent of 500 gives -50 and is moved to 0, so the start of an oversized
// window stays visible.
int place(int centreLow, int centreHigh, int extent, int areaLow, int areaHigh) {
  int at = (centreLow + centreHigh) / 2 - extent / 2;
  if (at < areaLow) {
    at = areaLow;
  } else if (at + extent > areaHigh) {
    at = areaHigh - extent;
  }
  return at;
}

}  // namespace

bool centerWindow(int32_t child, int32_t parent) {
  QWidget* window = platform::windowWidget(child);
  if (window == nullptr) return false;
  QWidget* over = parent != 0 ? platform::windowWidget(parent) : window->parentWidget();
  Area area{};
  Area centre{};
  int width = 0;
  int height = 0;
  // A top-level window is placed in screen coordinates with its frame; a child is placed in its
  // parent's coordinates without one.
  if (window->isWindow()) {
    const QRect frame = window->frameGeometry();
    width = frame.width();
    height = frame.height();
    // A hidden or minimised parent has no useful position, so the work area becomes the centre.
    if (over != nullptr && (!over->isVisible() || over->isMinimized())) over = nullptr;
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return false;
    area = areaOf(screen->availableGeometry());
    // The parent handle may name a child control; its whole top-level window is used.
    centre = over != nullptr ? areaOf(over->window()->frameGeometry()) : area;
  } else {
    QWidget* container = window->parentWidget();
    if (container == nullptr) return false;
    width = window->width();
    height = window->height();
    area = areaOf(container->rect());
    if (over == nullptr) over = container;
    // move() takes a child's position relative to its container, so the origin of the other window
    // is converted to that system. It is (0, 0) when both are the same.
    const QPoint origin = over->mapToGlobal(QPoint(0, 0)) - container->mapToGlobal(QPoint(0, 0));
    centre = areaOf(QRect(origin, over->size()));
  }
  const int x = place(centre.left, centre.right, width, area.left, area.right);
  const int y = place(centre.top, centre.bottom, height, area.top, area.bottom);
  window->move(x, y);
  return true;
}

void setWindowCaption(int32_t window, const std::string& title) {
  if (QWidget* widget = platform::windowWidget(window)) widget->setWindowTitle(QString::fromStdString(title));
}

int32_t windowPixelsPerInch(int32_t window) {
  QWidget* widget = platform::windowWidget(window);
  return widget == nullptr ? 0 : widget->logicalDpiY();
}
