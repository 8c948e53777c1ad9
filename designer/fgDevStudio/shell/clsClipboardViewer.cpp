/*
 * Keeps one window linked into the system's chain of clipboard viewers. Joining attaches the
 * chain's two messages to windowProc and stores the following window in next_; windowProc then
 * raises the event, mends the link or passes the message on to next_. Leaving undoes this, and
 * joining again leaves first.
 */
#include "shell/clsClipboardViewer.h"

using platform::WM_CHANGECBCHAIN;
using platform::WM_DRAWCLIPBOARD;

clsClipboardViewer::clsClipboardViewer()
    : client_([](uint32_t) { return emrConsume; },
              [this](platform::WindowHandle, uint32_t message, uint32_t wParam, int32_t lParam) {
                return windowProc(message, wParam, lParam);
              }) {}

clsClipboardViewer::~clsClipboardViewer() { StopClipboardChangeNotification(); }

void clsClipboardViewer::InitClipboardChangeNotification(platform::WindowHandle hWndA) {
  StopClipboardChangeNotification();
  window_ = hWndA;
  if (window_ == 0) return;
  client_.attach(window_, WM_CHANGECBCHAIN);
  client_.attach(window_, WM_DRAWCLIPBOARD);
  // Joining sends the window a first WM_DRAWCLIPBOARD, which is its own and goes no further.
  next_ = 0;
  next_ = platform::setClipboardViewer(window_);
  joined_ = true;
}

void clsClipboardViewer::StopClipboardChangeNotification() {
  if (joined_ && window_ != 0) {
    // Hands next_ over so that the viewer before this window can link past it.
    platform::changeClipboardChain(window_, next_);
    client_.detach(window_, WM_CHANGECBCHAIN);
    client_.detach(window_, WM_DRAWCLIPBOARD);
  }
  joined_ = false;
}

int32_t clsClipboardViewer::windowProc(uint32_t message, uint32_t wParam, int32_t lParam) {
  if (message == WM_DRAWCLIPBOARD) {
    if (ClipboardChanged) ClipboardChanged();
    if (next_ != 0) platform::sendMessage(next_, message, wParam, lParam);
  } else if (message == WM_CHANGECBCHAIN) {
    // When the direct neighbour leaves, its successor takes its place here and the message stops;
    // otherwise the message travels on.
    if (static_cast<platform::WindowHandle>(wParam) == next_) {
      next_ = static_cast<platform::WindowHandle>(lParam);
    } else if (next_ != 0) {
      platform::sendMessage(next_, message, wParam, lParam);
    }
  }
  return 0;
}
