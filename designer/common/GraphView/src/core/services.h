#pragma once
// What the core needs of its surroundings: the window, the subclassing component, timers,
// measuring, icons, the host's events, drag services and tracing.
#include <functional>
#include <string>

#include "GSubClass.h"
#include "canvas.h"
#include "clsTimer.h"
#include "graphevents.h"
#include "platform/window.h"

namespace graphview {

struct Services {
  platform::WindowHandle window = 0;
  GSubClass* subclass = nullptr;            // held by the control
  std::function<clsTimer*()> makeTimer;     // a new timer, one reference for the caller
  TextMetrics* metrics = nullptr;
  ImageLists* imageLists = nullptr;
  GraphEvents* events = nullptr;
  DragServices* drag = nullptr;
  std::function<void(const std::string&)> trace;  // debug trace lines
  std::function<void()> overlayChanged;           // the rubber band, outlines or label box moved
  std::function<HRESULT(IDispatch**)> nodeFont;   // the control's NodeFont object, one reference
};

}  // namespace graphview
