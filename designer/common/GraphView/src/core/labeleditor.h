#pragma once
// The state of the in-place label editor and of the rubber band.
#include <string>

#include "geometry.h"
#include "items.h"

namespace graphview {

// The in-place label editor's state; the widget shows its box.
struct LabelEditor {
  NodePtr item;
  std::string oldLabel;
  int32_t centreX = 0;
  std::string boxText;
  Rect box{};
  bool boxVisible = false;
  bool ending = false;
};

// The rubber band: two client corners.
struct FocusRect {
  Point pt1{};
  Point pt2{};
  bool visible = false;
  Rect rect() const {
    return Rect{modMath::Min(pt1.x, pt2.x), modMath::Min(pt1.y, pt2.y), modMath::Max(pt1.x, pt2.x),
                modMath::Max(pt1.y, pt2.y)};
  }
};

}  // namespace graphview
