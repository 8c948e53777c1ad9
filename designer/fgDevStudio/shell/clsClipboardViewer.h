#pragma once
// Joins one window to the clipboard viewer chain and raises ClipboardChanged whenever the
// clipboard's contents change. It takes the window's two chain messages for itself and passes
// them on along the chain.
#include <cstdint>
#include <functional>

#include "shell/SubClassClient.h"

class clsClipboardViewer {
 public:
  clsClipboardViewer();
  ~clsClipboardViewer();
  clsClipboardViewer(const clsClipboardViewer&) = delete;
  clsClipboardViewer& operator=(const clsClipboardViewer&) = delete;

  // Leaves any earlier chain first; a window of 0 only leaves.
  void InitClipboardChangeNotification(platform::WindowHandle hWndA);
  void StopClipboardChangeNotification();

  // The event.
  std::function<void()> ClipboardChanged;

  platform::WindowHandle window() const { return window_; }
  platform::WindowHandle nextViewer() const { return next_; }
  bool joined() const { return joined_; }

 private:
  int32_t windowProc(uint32_t message, uint32_t wParam, int32_t lParam);

  platform::WindowHandle window_ = 0;
  platform::WindowHandle next_ = 0;
  bool joined_ = false;
  SubClassClient client_;
};
