/*
 * Gives a window a number that stands for its device context and finds the window again from that
 * number. Two maps, one for each direction, are filled together by windowDC, so asking again for
 * the same window returns the same number. Numbers come from a rising counter.
 */
#include "platform/devicecontext.h"

#include <QPointer>
#include <QWidget>
#include <unordered_map>

namespace platform {

namespace {

// Numbered apart from window handles, so that one is never taken for the other.
constexpr DeviceContextHandle kFirstDeviceContext = 0x0DC00001;

struct OwnDC {
  WindowHandle window;
  QPointer<QWidget> widget;  // the handle ends with it
};

struct DeviceContexts {
  std::unordered_map<WindowHandle, DeviceContextHandle> byWindow;
  std::unordered_map<DeviceContextHandle, OwnDC> windows;
  DeviceContextHandle next = kFirstDeviceContext;
};

DeviceContexts& contexts() {
  static DeviceContexts table;
  return table;
}

}  // namespace

DeviceContextHandle windowDC(WindowHandle window) {
  QWidget* widget = windowWidget(window);
  if (widget == nullptr) return 0;
  DeviceContexts& table = contexts();
  const auto found = table.byWindow.find(window);
  if (found != table.byWindow.end()) return found->second;
  const DeviceContextHandle dc = table.next++;
  table.byWindow.emplace(window, dc);
  table.windows.emplace(dc, OwnDC{window, widget});
  return dc;
}

WindowHandle windowFromDC(DeviceContextHandle dc) {
  DeviceContexts& table = contexts();
  const auto found = table.windows.find(dc);
  if (found == table.windows.end()) return 0;
  // Entries of vanished widgets are dropped only here, when their number is next looked up. The
  // byWindow entry must go first, because erasing found destroys the window handle it is looked up
  // by.
  if (found->second.widget.isNull()) {
    table.byWindow.erase(found->second.window);
    table.windows.erase(found);
    return 0;
  }
  return found->second.window;
}

}  // namespace platform
