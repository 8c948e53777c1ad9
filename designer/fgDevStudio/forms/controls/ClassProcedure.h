#pragma once
// The first link of a control's procedure chain: the messages the control answers itself (the
// messages of its window class), before anything that subclasses it. A control installs it in
// its constructor and leaves in its destructor; other messages go on to the default procedure.
// Control::handleMessage(message, wParam, lParam, handled) answers one.
#include <cstdint>
#include <unordered_map>

#include "platform/window.h"

namespace controls {

template <class Control>
class ClassProcedure {
 public:
  static platform::WindowHandle Install(Control* control) {
    const platform::WindowHandle window = platform::windowHandle(control);
    controls()[window] = control;
    platform::setWindowProcedure(window, &Procedure);
    return window;
  }
  static void Leave(platform::WindowHandle window) { controls().erase(window); }

 private:
  static std::unordered_map<platform::WindowHandle, Control*>& controls() {
    static std::unordered_map<platform::WindowHandle, Control*> all;
    return all;
  }
  static int32_t Procedure(platform::WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
    // Looked up rather than cast: WM_DESTROY comes while the widget is being taken apart.
    auto found = controls().find(window);
    if (found != controls().end()) {
      bool handled = false;
      const int32_t result = found->second->handleMessage(message, wParam, lParam, handled);
      if (handled) return result;
    }
    return platform::defaultWindowProcedure(window, message, wParam, lParam);
  }
};

}  // namespace controls
