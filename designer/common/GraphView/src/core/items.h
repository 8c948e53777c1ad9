#pragma once
// A node and an edge of the graph, and how they reach the control they belong to.
#include <memory>
#include <string>

#include "geometry.h"
#include "platform/com/variant.h"

namespace graphview {

class GraphCore;

// Positions go into the model's 16-bit fields.
constexpr int32_t kPositionLimit = 32767;

// The control an item belongs to, or none once the control is gone.
using ControlLink = std::shared_ptr<GraphCore*>;

struct Node {
  std::weak_ptr<GraphCore*> owner;
  int32_t x = 0;
  int32_t y = 0;
  std::string label;
  std::string toolTipText;
  std::string key;
  int32_t imageIndex = 0;  // from 0
  bool selected = false;
  bool isBeingEditted = false;
  Rect dragIcon{};
  Rect dragLabel{};
  bool outlineShown = false;  // the drag outline is on the screen
  bool inGraph = false;
  platform::Variant tag;      // the caller's value or object
  void* wrapper = nullptr;    // the automation object handed out for it, while one lives
};

struct Edge {
  std::weak_ptr<GraphCore*> owner;
  std::string fromNode;
  std::string toNode;
  std::string label;
  bool selected = false;
  bool inGraph = false;
  void* wrapper = nullptr;
};

using NodePtr = std::shared_ptr<Node>;
using EdgePtr = std::shared_ptr<Edge>;

}  // namespace graphview
