// In-place renaming of a node's label.
#include "graphcore.h"

#include <algorithm>

namespace graphview {

using namespace platform;

// ---- label editing

void GraphCore::startNodeLabelEdit() {
  // With several nodes selected, the one added first is edited; with none selected, nothing
  // happens.
  for (const auto& [key, node] : nodes_.items()) {
    if (node->selected) {
      beginEdit(node);
      return;
    }
  }
}

void GraphCore::endNodeLabelEdit() {
  if (editing_) endEdit(true);
}

void GraphCore::beginEdit(const NodePtr& node) {
  // One edit at a time: a second start while one runs is ignored.
  if (editor_.item != nullptr || node == nullptr) return;
  bool cancel = false;
  trace("-->BeforeNodeLabelEdit");
  // While the handler runs, editing_ is already true but editor_.item is still null, so a call to
  // endNodeLabelEdit from the handler does nothing.
  editing_ = true;
  if (services_.events != nullptr) {
    try {
      services_.events->BeforeNodeLabelEdit(node->label, cancel);
    } catch (...) {
      editing_ = false;
      throw;
    }
  }
  if (cancel) editing_ = false;
  trace("BeforeNodeLabelEdit-->");
  if (cancel) return;
  editor_.item = node;
  node->isBeingEditted = true;
  // The old text is saved before the label is set to empty, because a cancelled edit restores it
  // from here.
  editor_.oldLabel = node->label;
  setNodeEditLabel(*node, "");
  const Rect text = labelRect(*node);
  editor_.centreX = graphToClientX(text.left + (text.right - text.left) / 2);
  editor_.box.top = graphToClientY(text.top) - 2;
  editBoxChanged(editor_.oldLabel);
  editor_.boxVisible = true;
  if (services_.overlayChanged) services_.overlayChanged();
}

void GraphCore::editBoxChanged(const std::string& text) {
  editor_.boxText = text;
  int32_t tw = 0;
  int32_t th = 0;
  // The two extra letters keep the box wider than its text. Top and centre stay fixed while the
  // width follows the typing: centreX 100 and a width of 41 give left 80 and right 121.
  labelTextSize(text + "WW", *nodeFont, tw, th);
  editor_.box.bottom = editor_.box.top + th;
  editor_.box.left = editor_.centreX - tw / 2;
  editor_.box.right = editor_.box.left + tw;
}

void GraphCore::endEdit(bool keepChange) {
  // Ended once, also when a handler of the end asks again.
  if (editor_.item == nullptr || editor_.ending) return;
  editor_.ending = true;
  const NodePtr item = editor_.item;
  // Resets the edit state on every way out, an exception from the event handler included;
  // otherwise ending would stay true and block later ends. It holds its own pointer to the node,
  // since editor_.item is cleared here.
  struct Finish {
    GraphCore* core;
    NodePtr item;
    ~Finish() {
      core->editor_.boxVisible = false;
      item->isBeingEditted = false;
      core->editor_.item = nullptr;
      core->editor_.ending = false;
      core->editing_ = false;
      if (core->services_.overlayChanged) core->services_.overlayChanged();
    }
  } finish{this, item};
  // Starts as true when the edit is being dropped, and the handler may turn it either way. The
  // label is therefore chosen again from cancel after the event.
  bool cancel = !keepChange;
  setNodeEditLabel(*item, cancel ? editor_.oldLabel : editor_.boxText);
  std::string newLabel = editor_.boxText;
  trace("-->AfterNodeLabelEdit");
  if (services_.events != nullptr) services_.events->AfterNodeLabelEdit(editor_.oldLabel, newLabel, cancel);
  trace("AfterNodeLabelEdit-->");
  refresh(false);
  editing_ = false;
  setNodeEditLabel(*item, cancel ? editor_.oldLabel : editor_.boxText);
  editor_.boxVisible = false;
  item->isBeingEditted = false;
  refreshNode(*item);
}

}  // namespace graphview
