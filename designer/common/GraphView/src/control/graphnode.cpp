// A node object, with the face the label editor edits (IAmEditable).
#include "objects.h"

#include "platform/com/safearray.h"
#include "typelib.h"

namespace graphview {

namespace {

// Follows one level of by-reference VARIANT, so that put_Tag gets the caller's value and not a
// pointer to it.
HRESULT tagPutThunk(void* self, VARIANT* slots) {
  const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
  return static_cast<GraphNode*>(self)->put_Tag(v);
}
// Assigning an object with Set arrives under its own flag and needs its own entry, though both
// routes end in the same copy.
HRESULT tagPutRefThunk(void* self, VARIANT* slots) {
  const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
  return static_cast<GraphNode*>(self)->putref_Tag(v);
}

const DispParam kMoveParams[] = {{"dx", VT_I4, PARAMFLAG_FIN, nullptr}, {"dy", VT_I4, PARAMFLAG_FIN, nullptr}};
constexpr const char* kXHelp = "The absolute position in graph coordinates.";
constexpr const char* kLeftHelp = "The relative position in the client area.";
// Rows with the same id are told apart by their flag; Tag has three, for plain assignment,
// assignment by reference and reading. Width and Height have only a get row, so a late-bound
// caller cannot set them.
const DispMember kNodeMembers[] = {
    {"x", 0x68030010, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, kXHelp, dispThunk<&GraphNode::put_x>},
    {"x", 0x68030010, DISPATCH_PROPERTYGET, {}, VT_I4, false, kXHelp, dispThunk<&GraphNode::get_x>},
    {"y", 0x6803000F, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, kXHelp, dispThunk<&GraphNode::put_y>},
    {"y", 0x6803000F, DISPATCH_PROPERTYGET, {}, VT_I4, false, kXHelp, dispThunk<&GraphNode::get_y>},
    {"Left", 0x6803000E, DISPATCH_PROPERTYPUT, kSingleParam, VT_EMPTY, false, kLeftHelp, dispThunk<&GraphNode::put_Left>},
    {"Left", 0x6803000E, DISPATCH_PROPERTYGET, {}, VT_R4, false, kLeftHelp, dispThunk<&GraphNode::get_Left>},
    {"Top", 0x6803000D, DISPATCH_PROPERTYPUT, kSingleParam, VT_EMPTY, false, kLeftHelp, dispThunk<&GraphNode::put_Top>},
    {"Top", 0x6803000D, DISPATCH_PROPERTYGET, {}, VT_R4, false, kLeftHelp, dispThunk<&GraphNode::get_Top>},
    {"Selected", 0x6803000C, DISPATCH_PROPERTYPUT, kBoolParam, VT_EMPTY, false, "", dispThunk<&GraphNode::put_Selected>},
    {"Selected", 0x6803000C, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "", dispThunk<&GraphNode::get_Selected>},
    {"Width", 0x6803000B, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&GraphNode::get_Width>},
    {"Height", 0x6803000A, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&GraphNode::get_Height>},
    {"ImageIndex", 0x68030009, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, "",
     dispThunk<&GraphNode::put_ImageIndex>},
    {"ImageIndex", 0x68030009, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&GraphNode::get_ImageIndex>},
    {"Key", 0x68030008, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "", dispThunk<&GraphNode::put_Key>},
    {"Key", 0x68030008, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&GraphNode::get_Key>},
    {"Label", 0x68030007, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "", dispThunk<&GraphNode::put_Label>},
    {"Label", 0x68030007, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&GraphNode::get_Label>},
    {"ToolTipText", 0x68030006, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "",
     dispThunk<&GraphNode::put_ToolTipText>},
    {"ToolTipText", 0x68030006, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&GraphNode::get_ToolTipText>},
    {"Tag", 0x68030005, DISPATCH_PROPERTYPUT, kVariantParam, VT_EMPTY, false, "", tagPutThunk},
    {"Tag", 0x68030005, DISPATCH_PROPERTYPUTREF, kVariantParam, VT_EMPTY, false, "", tagPutRefThunk},
    {"Tag", 0x68030005, DISPATCH_PROPERTYGET, {}, VT_VARIANT, false, "", dispThunk<&GraphNode::get_Tag>},
    {"Move", 0x60030011, DISPATCH_METHOD, kMoveParams, VT_EMPTY, false, "", dispThunk<&GraphNode::Move>},
    {"Refresh", 0x60030012, DISPATCH_METHOD, {}, VT_EMPTY, false, "", dispThunk<&GraphNode::Refresh>},
    {"EnsureVisible", 0x60030013, DISPATCH_METHOD, {}, VT_BOOL, false, "", dispThunk<&GraphNode::EnsureVisible>},
};
}  // namespace

const platform::DispInterface kGraphNodeTable = {"_GraphNode", &IID_GraphNode, "", kNodeMembers};

namespace {

// TextRect travels late-bound as an array of its four values, left, top, right, bottom.
HRESULT textRectThunk(void* self, VARIANT* slots) {
  EditableRect rect{};
  // The dispatch layer passes self as void*, so it must be the IAmEditable part, not the node
  // object that contains it.
  const HRESULT hr = static_cast<IAmEditable*>(self)->get_TextRect(&rect);
  if (FAILED(hr)) return hr;
  // A zero-based vector of four longs: a rectangle 5, 10, 45, 24 is read by the caller as elements
  // 0 to 3 in that order.
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 4);
  if (array == nullptr) return E_OUTOFMEMORY;
  const int32_t values[] = {rect.left, rect.top, rect.right, rect.bottom};
  // The call copies the number into the array; the const_cast only satisfies its untyped pointer
  // parameter.
  for (int32_t i = 0; i < 4; ++i) SafeArrayPutElement(array, &i, const_cast<int32_t*>(&values[i]));
  // The result goes into the caller's variant when the slot refers to one, and otherwise into the
  // slot itself.
  VARIANT* result = slots[0].vt == (VT_BYREF | VT_VARIANT) ? slots[0].pvarVal : &slots[0];
  VariantInit(result);
  result->vt = VT_ARRAY | VT_I4;
  // The variant owns the array from here on, so it is not destroyed in this function.
  result->parray = array;
  return S_OK;
}

const DispParam kEditingParam[] = {{"bNewValue", VT_BOOL, PARAMFLAG_FIN, nullptr}};
const DispParam kNewLabelParam[] = {{"sNewLabel", VT_BSTR, PARAMFLAG_FIN, nullptr}};
const DispMember kEditableMembers[] = {
    {"IsBeingEditted", 0x68030003, DISPATCH_PROPERTYPUT, kEditingParam, VT_EMPTY, false, "",
     dispThunk<&IAmEditable::put_IsBeingEditted>},
    {"IsBeingEditted", 0x68030003, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "",
     dispThunk<&IAmEditable::get_IsBeingEditted>},
    {"Label", 0x68030002, DISPATCH_PROPERTYPUT, kNewLabelParam, VT_EMPTY, false, "", dispThunk<&IAmEditable::put_Label>},
    {"Label", 0x68030002, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&IAmEditable::get_Label>},
    {"Font", 0x68030001, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "", dispThunk<&IAmEditable::get_Font>},
    {"TextRect", 0x68030000, DISPATCH_PROPERTYGET, {}, VT_VARIANT, false, "", textRectThunk},
    {"Refresh", 0x60030004, DISPATCH_METHOD, {}, VT_EMPTY, false, "", dispThunk<&IAmEditable::Refresh>},
};

// Declared ahead because the two classes need each other: EditableNode refers to the node, and the
// node contains an EditableNode. For the same reason EditableNode's bodies come after both
// classes.
class CGraphNode;

// The node as the label editor edits it: a part of the node object that answers IAmEditable and
// counts on the node.
class EditableNode final : public platform::DispatchImpl<IAmEditable> {
 public:
  explicit EditableNode(CGraphNode& node);
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT put_IsBeingEditted(VARIANT_BOOL v) override;
  HRESULT get_IsBeingEditted(VARIANT_BOOL* v) override;
  HRESULT put_Label(BSTR v) override;
  HRESULT get_Label(BSTR* v) override;
  HRESULT get_Font(IDispatch** font) override;
  HRESULT get_TextRect(EditableRect* rect) override;
  HRESULT Refresh() override;

 private:
  // A plain reference without a count. The part lives inside the node object, and a counted
  // reference from it would keep that object alive for good.
  CGraphNode& node_;
};

// The COM face of a node. Position, selection and measures go through the control's core, found by
// way of the node's owner link, while plain data such as the tooltip and the tag is read and
// written on the node directly. Members that need the core and do not handle its absence fail once
// the control has gone.
class CGraphNode : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<GraphNode> {
 public:
  static constexpr bool allowsAggregation = false;
  // editable_ receives *this while the object is still being built, which works because its
  // constructor only stores the reference.
  explicit CGraphNode(NodePtr node) : DispatchImpl(kGraphNodeTable), node_(std::move(node)), editable_(*this) {
    node_->wrapper = this;
  }
  ~CGraphNode() override {
    // Only the object that the node currently names may clear the field, so that a later wrapper
    // is not forgotten.
    if (node_->wrapper == this) node_->wrapper = nullptr;
  }
  const NodePtr& node() const { return node_; }
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_GraphNode) return static_cast<GraphNode*>(this);
    // Hands out the inner part, which has its own address. Its QueryInterface comes back to this
    // object, so asking either one for IUnknown gives the same pointer, as COM requires.
    if (iid == IID_IAmEditable) return static_cast<IAmEditable*>(&editable_);
    // The result is a CGraphNode pointer, not an interface pointer, and nodeBehind casts it back
    // to exactly that type. Adding a cast to an interface here would break that.
    if (iid == CLSID_GraphNode) return this;  // finds the node behind an object of this library
    return nullptr;
  }
  // Writing a coordinate goes through the core, while get_x reads the stored field and so still
  // answers without a control.
  HRESULT put_x(int32_t v) override { return guarded([&] { return (controlOf(node_->owner).setNodeX(*node_, v), S_OK); }); }
  HRESULT get_x(int32_t* v) override { return get(node_->x, v); }
  HRESULT put_y(int32_t v) override { return guarded([&] { return (controlOf(node_->owner).setNodeY(*node_, v), S_OK); }); }
  HRESULT get_y(int32_t* v) override { return get(node_->y, v); }
  HRESULT put_Left(float v) override {
    return guarded([&] { return (controlOf(node_->owner).setNodeLeft(*node_, v), S_OK); });
  }
  // Left and Top are relative to the client area, so the core works them out on request, and
  // reading them fails when the control has gone.
  HRESULT get_Left(float* v) override {
    return guarded([&] {
      *v = controlOf(node_->owner).nodeLeft(*node_);
      return S_OK;
    });
  }
  HRESULT put_Top(float v) override {
    return guarded([&] { return (controlOf(node_->owner).setNodeTop(*node_, v), S_OK); });
  }
  HRESULT get_Top(float* v) override {
    return guarded([&] {
      *v = controlOf(node_->owner).nodeTop(*node_);
      return S_OK;
    });
  }
  HRESULT put_Selected(VARIANT_BOOL v) override {
    return guarded([&] { return (controlOf(node_->owner).setNodeSelected(*node_, v != 0), S_OK); });
  }
  HRESULT get_Selected(VARIANT_BOOL* v) override {
    if (v == nullptr) return E_POINTER;
    *v = platform::toVariantBool(node_->selected);
    return S_OK;
  }
  HRESULT get_Width(int32_t* v) override {
    if (v == nullptr) return E_POINTER;
    // Reading a size never fails for want of a control: the exception is swallowed and the caller
    // gets 0 with S_OK. The core is asked without naming a node, so the width is not particular to
    // this one.
    try {
      *v = controlOf(node_->owner).nodeWidth();
    } catch (...) {
      *v = 0;
    }
    return S_OK;
  }
  HRESULT get_Height(int32_t* v) override {
    if (v == nullptr) return E_POINTER;
    // The same fallback to 0 as for the width.
    try {
      *v = controlOf(node_->owner).nodeHeight();
    } catch (...) {
      *v = 0;
    }
    return S_OK;
  }
  HRESULT put_ImageIndex(int32_t v) override {
    // Callers count images from 1 and the node stores them from 0: setting 3 stores 2, and
    // get_ImageIndex adds the 1 back. Setting 0 stores -1 and reads back as 0.
    node_->imageIndex = v - 1;
    return S_OK;
  }
  HRESULT get_ImageIndex(int32_t* v) override { return get(node_->imageIndex + 1, v); }
  HRESULT put_Key(BSTR v) override {
    return guarded([&] {
      const std::string key = platform::fromBstr(v);
      // For a node in the graph the core has to make the change, and it gets the shared pointer,
      // not just the node. A node outside the graph has only its own field to set.
      if (node_->inGraph) {
        controlOf(node_->owner).setNodeKey(node_, key);
      } else {
        node_->key = key;
      }
      return S_OK;
    });
  }
  HRESULT get_Key(BSTR* v) override { return outText(node_->key, v); }
  HRESULT put_Label(BSTR v) override {
    const std::string label = platform::fromBstr(v);
    // Two things can be missing: the link itself may have expired, or the pointer it holds may be
    // null. In either case the label is just stored, so this setter succeeds where most that use
    // the core would fail. Holding the locked pointer keeps the link alive during the call.
    const auto alive = node_->owner.lock();
    if (alive != nullptr && *alive != nullptr) {
      (*alive)->setNodeLabel(*node_, label);
    } else {
      node_->label = label;
    }
    return S_OK;
  }
  HRESULT get_Label(BSTR* v) override { return outText(node_->label, v); }
  HRESULT put_ToolTipText(BSTR v) override {
    node_->toolTipText = platform::fromBstr(v);
    return S_OK;
  }
  HRESULT get_ToolTipText(BSTR* v) override { return outText(node_->toolTipText, v); }
  // VariantCopyInd follows a by-reference value and frees the old tag before storing a copy, so
  // the tag does not depend on the caller's variable. For an object the copy is a counted
  // reference to the same object, which is why both setters can share it.
  HRESULT put_Tag(VARIANT v) override { return VariantCopyInd(&node_->tag, &v); }
  HRESULT putref_Tag(VARIANT v) override { return VariantCopyInd(&node_->tag, &v); }
  HRESULT get_Tag(VARIANT* v) override {
    if (v == nullptr) return E_POINTER;
    // The result variant may hold leftover bits, so it is initialised and not cleared; clearing
    // could release something that was never there. The caller owns the copy made next.
    VariantInit(v);
    return VariantCopy(v, &node_->tag.get());
  }
  HRESULT Move(int32_t dx, int32_t dy) override {
    return guarded([&] { return (controlOf(node_->owner).moveNode(*node_, dx, dy), S_OK); });
  }
  HRESULT Refresh() override { return guarded([&] { return (controlOf(node_->owner).refreshNode(*node_), S_OK); }); }
  HRESULT EnsureVisible(VARIANT_BOOL* result) override {
    return guarded([&] {
      *result = platform::toVariantBool(controlOf(node_->owner).ensureVisible(*node_));
      return S_OK;
    });
  }

 private:
  // Serves the integer getters; it takes the value by copy, so a computed one such as imageIndex +
  // 1 can be passed as well.
  static HRESULT get(int32_t value, int32_t* v) {
    if (v == nullptr) return E_POINTER;
    *v = value;
    return S_OK;
  }
  NodePtr node_;
  EditableNode editable_;
};

}  // namespace

const platform::DispInterface kIAmEditableTable = {"_IAmEditable", &IID_IAmEditable, "", kEditableMembers};

namespace {

EditableNode::EditableNode(CGraphNode& node) : DispatchImpl(kIAmEditableTable), node_(node) {}
// The three IUnknown methods all go to the node, so both share one reference count: an editor that
// holds only this part keeps the whole node object alive. The cast names the GraphNode side as the
// one whose methods are called.
HRESULT EditableNode::QueryInterface(REFIID iid, void** object) {
  return static_cast<GraphNode&>(node_).QueryInterface(iid, object);
}
ULONG EditableNode::AddRef() { return static_cast<GraphNode&>(node_).AddRef(); }
ULONG EditableNode::Release() { return static_cast<GraphNode&>(node_).Release(); }
HRESULT EditableNode::put_IsBeingEditted(VARIANT_BOOL v) {
  // Only the flag on the node changes; no repaint is asked for here, and no control is needed.
  node_.node()->isBeingEditted = v != 0;
  return S_OK;
}
HRESULT EditableNode::get_IsBeingEditted(VARIANT_BOOL* v) {
  if (v == nullptr) return E_POINTER;
  *v = platform::toVariantBool(node_.node()->isBeingEditted);
  return S_OK;
}
// The node's edges end at its label, so they are repainted with it.
HRESULT EditableNode::put_Label(BSTR v) {
  // Uses a different core call than the node's own put_Label and has no fallback: without a
  // control it fails and the label stays as it was.
  return guarded([&] { return (controlOf(node_.node()->owner).setNodeEditLabel(*node_.node(), platform::fromBstr(v)), S_OK); });
}
HRESULT EditableNode::get_Label(BSTR* v) { return outText(node_.node()->label, v); }
HRESULT EditableNode::get_Font(IDispatch** font) {
  // The font comes from the control's core without naming the node, so it is not a setting of this
  // one node.
  return guarded([&] { return controlOf(node_.node()->owner).nodeFontObject(font); });
}
HRESULT EditableNode::get_TextRect(EditableRect* rect) {
  if (rect == nullptr) return E_POINTER;
  return guarded([&] {
    // Computed by the core at the time of the call, so it needs a living control. The edges are
    // copied in the order left, top, right, bottom, which textRectThunk relies on.
    const Rect label = controlOf(node_.node()->owner).labelRect(*node_.node());
    *rect = EditableRect{label.left, label.top, label.right, label.bottom};
    return S_OK;
  });
}
// Shares the node's own Refresh, and so fails in the same way without a control.
HRESULT EditableNode::Refresh() { return static_cast<GraphNode&>(node_).Refresh(); }

}  // namespace

HRESULT wrapNode(const NodePtr& node, GraphNode** out) { return wrapItem<CGraphNode>(node, out); }

// Goes from a COM object back to the node it stands for. A null pointer or an object that does not
// answer the node's class id gives a null node, not an error, so callers must test for it.
NodePtr nodeBehind(IUnknown* object) {
  if (object == nullptr) return nullptr;
  void* raw = nullptr;
  if (FAILED(object->QueryInterface(CLSID_GraphNode, &raw)) || raw == nullptr) return nullptr;
  auto* node = static_cast<CGraphNode*>(raw);
  // The shared pointer is copied out before the release, after which the raw object pointer must
  // no longer be used. The caller's copy keeps the node itself alive, whatever happens to the
  // object.
  NodePtr found = node->node();
  // Gives back the reference that the successful query added; the cast picks the GraphNode side
  // for the call.
  static_cast<GraphNode*>(node)->Release();
  return found;
}

}  // namespace graphview
