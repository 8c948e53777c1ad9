// The node collection.
#include "objects.h"

#include "control.h"
#include "typelib.h"

namespace graphview {

namespace {

// `self` must have been a `Nodes` pointer before it became `void*`, as the cast back is unchecked.
// The first slot holds the key.
HRESULT nodesRemoveThunk(void* self, VARIANT* slots) {
  return static_cast<Nodes*>(self)->Remove(slots[0]);
}
// The order must match the arguments of `Add`. Optional parameters are variants because only a
// variant can carry the marker for an argument left out, which `isMissing` looks for.
const DispParam kAddParams[] = {{"Key", VT_BSTR, PARAMFLAG_FIN, nullptr},
                                {"ImageIndex", VT_I4, PARAMFLAG_FIN, nullptr},
                                {"Label", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                {"Left", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                {"Top", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                {"Tag", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr}};
const DispParam kIndexKeyParam[] = {{"vntIndexKey", VT_VARIANT, PARAMFLAG_FIN, nullptr}};
// Clients may have the ids compiled in, so an existing id must keep its member. Id 0 makes `Item`
// the default member, and `DISPID_NEWENUM` is what For Each loops ask for.
const DispMember kNodesMembers[] = {
    {"Add", 0x60030001, DISPATCH_METHOD, kAddParams, VT_DISPATCH, false, "", dispThunk<&Nodes::Add>},
    {"Item", 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, kIndexKeyParam, VT_DISPATCH, false, "",
     dispThunk<&Nodes::get_Item>},
    {"Count", 0x68030002, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&Nodes::get_Count>},
    {"Remove", 0x60030003, DISPATCH_METHOD, kIndexKeyParam, VT_EMPTY, false, "", nodesRemoveThunk},
    {"NewEnum", DISPID_NEWENUM, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, VT_UNKNOWN, true, "",
     dispThunk<&Nodes::get_NewEnum>},
    {"Clear", 0x60030004, DISPATCH_METHOD, {}, VT_EMPTY, false, "", dispThunk<&Nodes::Clear>},
};
}  // namespace

const platform::DispInterface kNodesTable = {"_Nodes", &IID_Nodes, "", kNodesMembers};

namespace {

// Holds only a weak link to the control, so a collection kept by a client does not keep the
// control alive. Each call resolves the link anew through `controlOf`, which throws once the
// control has ended.
class CNodes : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<Nodes> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CNodes(std::weak_ptr<GraphCore*> link) : DispatchImpl(kNodesTable), link_(std::move(link)) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_Nodes) return static_cast<Nodes*>(this);
    return nullptr;
  }
  // Label, left and top are converted before `addNode` runs, so a type mismatch in them leaves the
  // graph unchanged. A position left out counts as 0.
  HRESULT Add(BSTR key, int32_t imageIndex, VARIANT label, VARIANT left, VARIANT top, VARIANT tag,
              GraphNode** out) override {
    return guarded([&] {
      GraphCore& core = controlOf(link_);
      const std::string text = isMissing(label) ? std::string() : textOf(label);
      const int32_t x = isMissing(left) ? 0 : int32Of(left);
      const int32_t y = isMissing(top) ? 0 : int32Of(top);
      // The tag is set before the node joins the graph, as the key and label are.
      NodePtr node = core.addNode(platform::fromBstr(key), imageIndex, text, x, y);
      const VARIANT& value = tag.vt == (VT_BYREF | VT_VARIANT) ? *tag.pvarVal : tag;
      // Copies the value behind a by-reference variant, so the node's tag does not point into the
      // caller's memory.
      VariantCopyInd(&node->tag, &value);
      return wrapNode(node, out);
    });
  }
  HRESULT get_Item(VARIANT indexKey, GraphNode** out) override {
    return guarded([&] {
      // The argument is always turned into text and used as a key, never as a position: the number
      // 5 looks for the node with key "5".
      const NodePtr node = controlOf(link_).nodes().find(textOf(indexKey));
      if (node == nullptr) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
      return wrapNode(node, out);
    });
  }
  HRESULT get_Count(int32_t* count) override {
    return guarded([&] {
      *count = static_cast<int32_t>(controlOf(link_).nodes().size());
      return S_OK;
    });
  }
  HRESULT Remove(VARIANT indexKey) override {
    // The comma drops whatever `removeNode` returns and gives the lambda its success code.
    return guarded([&] { return (controlOf(link_).removeNode(textOf(indexKey)), S_OK); });
  }
  HRESULT get_NewEnum(IUnknown** out) override {
    return guarded([&] { return enumerateItems(controlOf(link_).nodes().items(), wrapNode, out); });
  }
  HRESULT Clear() override {
    return guarded([&] {
      GraphCore& core = controlOf(link_);
      // Nodes are marked as out of the graph before the collection lets go of them, because
      // afterwards they can no longer be reached from here, though a client's wrapper may still
      // hold one.
      for (const auto& [key, node] : core.nodes().items()) node->inGraph = false;
      core.nodes().clear();
      core.geometryChanged();
      return S_OK;
    });
  }

 private:
  std::weak_ptr<GraphCore*> link_;
};

}  // namespace

// `control` must not be null, as its link is read at once. On failure `out` is left untouched.
HRESULT makeNodes(CGraphView* control, Nodes** out) {
  platform::ComObject<CNodes>* object = nullptr;
  const HRESULT hr = platform::makeObject<CNodes>(&object, control->link());
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

}  // namespace graphview
