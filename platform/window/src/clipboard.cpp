// The clipboard viewer chain.
#include "window_state.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

using namespace windowing;

namespace {

// Only the first window of the chain is held here; the windows keep the later links themselves, so
// clipboard changes and removals go to the first, which has to pass them on.
WindowHandle g_clipboardViewer = 0;

void watchClipboard() {
  static bool watching = false;
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (watching || application == nullptr) return;
  watching = true;
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, application, [] {
    if (isWindow(g_clipboardViewer)) sendMessage(g_clipboardViewer, WM_DRAWCLIPBOARD, 0, 0);
  });
}

}  // namespace

WindowHandle setClipboardViewer(WindowHandle window) {
  if (!isWindow(window)) return 0;
  watchClipboard();
  const WindowHandle next = g_clipboardViewer;
  g_clipboardViewer = window;
  // Sent before the return, so while handling it the window has not yet learned its next window
  // from this call.
  sendMessage(window, WM_DRAWCLIPBOARD, 0, 0);
  return next;
}

bool changeClipboardChain(WindowHandle leaving, WindowHandle next) {
  if (leaving == 0) return false;
  if (g_clipboardViewer == leaving) {
    g_clipboardViewer = next;
    return true;
  }
  // With C first, then B and A, taking out B sends C wParam B and lParam A; the links change only
  // if the windows act on it.
  if (isWindow(g_clipboardViewer))
    sendMessage(g_clipboardViewer, WM_CHANGECBCHAIN, static_cast<uint32_t>(leaving), next);
  return true;
}

WindowHandle clipboardViewer() { return g_clipboardViewer; }

}  // namespace platform
