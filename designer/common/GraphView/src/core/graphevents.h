#pragma once
// What the graph tells its host (the events, in the order of the event interface) and what a
// node drag asks of the system.
#include <cstdint>
#include <map>
#include <string>

#include "geometry.h"
#include "items.h"

namespace graphview {

// A drag's data: values by clipboard format number.
struct DataObject {
  std::map<int16_t, std::string> data;
  void clear() { data.clear(); }
};

// The host's side of the events, in the order of the event interface; by-reference arguments
// come back changed.
class GraphEvents {
 public:
  virtual ~GraphEvents() = default;
  virtual void SelChange() {}
  virtual void BeforeNodeLabelEdit(const std::string& /*label*/, bool& /*cancel*/) {}
  virtual void AfterNodeLabelEdit(const std::string& /*oldLabel*/, std::string& /*newLabel*/, bool& /*cancel*/) {}
  virtual void NodeMoved(const NodePtr& /*node*/) {}
  virtual void KeyDown(int16_t& /*keyCode*/, int16_t& /*shift*/) {}
  virtual void KeyPress(int16_t& /*keyAscii*/) {}
  virtual void KeyUp(int16_t& /*keyCode*/, int16_t& /*shift*/) {}
  virtual void MouseDown(int16_t& /*button*/, int16_t& /*shift*/, float& /*x*/, float& /*y*/) {}
  virtual void MouseMove(int16_t& /*button*/, int16_t& /*shift*/, float& /*x*/, float& /*y*/) {}
  virtual void MouseUp(int16_t& /*button*/, int16_t& /*shift*/, float& /*x*/, float& /*y*/) {}
  virtual void DblClick() {}
  virtual void OLEStartDrag(DataObject& /*data*/, int32_t& /*allowedEffects*/) {}
  virtual void OLESetData(DataObject& /*data*/, int16_t& /*dataFormat*/) {}
  virtual void OLEGiveFeedback(int32_t& /*effect*/, bool& /*defaultCursors*/) {}
  virtual void OLECompleteDrag(int32_t& /*effect*/) {}
  virtual void OLEDragDrop(DataObject& /*data*/, int32_t& /*effect*/, int16_t& /*button*/, int16_t& /*shift*/,
                           float& /*x*/, float& /*y*/) {}
  virtual void OLEDragOver(DataObject& /*data*/, int32_t& /*effect*/, int16_t& /*button*/, int16_t& /*shift*/,
                           float& /*x*/, float& /*y*/, int16_t& /*state*/) {}
};

// The system services a node drag needs: drag detection and the drag loop, run by the widget.
class DragServices {
 public:
  virtual ~DragServices() = default;
  // True when the pointer leaves the drag rectangle around the press point with the button down.
  virtual bool dragDetect(Point clientPoint) = 0;
  // Runs the drag of the node outline rectangle (client co-ordinates) to its end; the control's
  // drag events are called meanwhile.
  virtual void runNodeDrag(const Rect& dragImage) = 0;
};

}  // namespace graphview
