// An edge object.
#include "objects.h"

#include "typelib.h"

namespace graphview {

namespace {

const DispMember kEdgeMembers[] = {
    {"ToNode", 0x68030003, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "", dispThunk<&GraphEdge::put_ToNode>},
    {"ToNode", 0x68030003, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&GraphEdge::get_ToNode>},
    {"FromNode", 0x68030002, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "", dispThunk<&GraphEdge::put_FromNode>},
    {"FromNode", 0x68030002, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&GraphEdge::get_FromNode>},
    {"Label", 0x68030001, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "", dispThunk<&GraphEdge::put_Label>},
    {"Label", 0x68030001, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&GraphEdge::get_Label>},
    {"Selected", 0x68030000, DISPATCH_PROPERTYPUT, kBoolParam, VT_EMPTY, false, "", dispThunk<&GraphEdge::put_Selected>},
    {"Selected", 0x68030000, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "", dispThunk<&GraphEdge::get_Selected>},
};
}  // namespace

const platform::DispInterface kGraphEdgeTable = {"_GraphEdge", &IID_GraphEdge, "", kEdgeMembers};

namespace {

// The object and its edge know each other: the object holds the edge, and the edge's wrapper field
// points back without counting a reference.
class CGraphEdge : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<GraphEdge> {
 public:
  static constexpr bool allowsAggregation = false;
  // The body must use edge_, because the parameter has been moved from by then. The edge must not
  // be null.
  explicit CGraphEdge(EdgePtr edge) : DispatchImpl(kGraphEdgeTable), edge_(std::move(edge)) { edge_->wrapper = this; }
  ~CGraphEdge() override {
    // Clears the back pointer so that it does not outlive the object, but only if it still names
    // this one; another object may have taken the place.
    if (edge_->wrapper == this) edge_->wrapper = nullptr;
  }
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_GraphEdge) return static_cast<GraphEdge*>(this);
    return nullptr;
  }
  // The texts are written straight to the edge, so these setters work even when the control has
  // gone.
  HRESULT put_ToNode(BSTR v) override {
    edge_->toNode = platform::fromBstr(v);
    return S_OK;
  }
  HRESULT get_ToNode(BSTR* v) override { return outText(edge_->toNode, v); }
  HRESULT put_FromNode(BSTR v) override {
    edge_->fromNode = platform::fromBstr(v);
    return S_OK;
  }
  HRESULT get_FromNode(BSTR* v) override { return outText(edge_->fromNode, v); }
  HRESULT put_Label(BSTR v) override {
    edge_->label = platform::fromBstr(v);
    return S_OK;
  }
  HRESULT get_Label(BSTR* v) override { return outText(edge_->label, v); }
  HRESULT put_Selected(VARIANT_BOOL v) override {
    // Selecting goes through the control's core and so fails once the control has gone.
    // Automation's true is -1, hence the test against zero.
    return guarded([&] { return (controlOf(edge_->owner).setEdgeSelected(*edge_, v != 0), S_OK); });
  }
  HRESULT get_Selected(VARIANT_BOOL* v) override {
    if (v == nullptr) return E_POINTER;
    *v = platform::toVariantBool(edge_->selected);
    return S_OK;
  }

 private:
  EdgePtr edge_;
};

}  // namespace

// The edge collection uses this for Add and Item, and passes it as a function to its enumerator.
HRESULT wrapEdge(const EdgePtr& edge, GraphEdge** out) { return wrapItem<CGraphEdge>(edge, out); }

}  // namespace graphview
