// The edge collection, on the control its TheControl names.
#include "objects.h"

#include "control.h"
#include "typelib.h"

namespace graphview {

namespace {

// Takes the control as either kind of object pointer. A null pointer, like a value of another
// type, ends as a null control, which detaches the collection.
HRESULT theControlThunk(void* self, VARIANT* slots) {
  IUnknown* object = slots[0].vt == VT_DISPATCH ? slots[0].pdispVal : slots[0].vt == VT_UNKNOWN ? slots[0].punkVal : nullptr;
  GraphView* control = nullptr;
  // The query both checks the type and gets the GraphView pointer. It adds a reference, which is
  // given back below.
  if (object != nullptr && FAILED(object->QueryInterface(IID_GraphView, reinterpret_cast<void**>(&control))))
    return DISP_E_TYPEMISMATCH;
  const HRESULT hr = static_cast<Edges*>(self)->putref_TheControl(control);
  // The reference can go at once, because the collection holds its control through a weak link and
  // a plain pointer, neither of which counts.
  if (control != nullptr) control->Release();
  return hr;
}
const DispParam kControlParam[] = {{nullptr, VT_DISPATCH, PARAMFLAG_FIN, nullptr}};
// Add, Item and Remove share these parameters: an edge is named by its two ends, the start first.
const DispParam kPairParams[] = {{"FromNode", VT_BSTR, PARAMFLAG_FIN, nullptr},
                                 {"ToNode", VT_BSTR, PARAMFLAG_FIN, nullptr}};
// Item has id 0, the default member in Automation, so a script can write edges("a", "b") without
// naming it. DISPID_NEWENUM is the id that For Each asks for.
const DispMember kEdgesMembers[] = {
    {"TheControl", 0x68030000, DISPATCH_PROPERTYPUTREF, kControlParam, VT_EMPTY, false, "", theControlThunk},
    {"TheControl", 0x68030000, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "", dispThunk<&Edges::get_TheControl>},
    {"Add", 0x60030002, DISPATCH_METHOD, kPairParams, VT_DISPATCH, false, "", dispThunk<&Edges::Add>},
    {"Item", 0, DISPATCH_PROPERTYGET | DISPATCH_METHOD, kPairParams, VT_DISPATCH, false, "", dispThunk<&Edges::get_Item>},
    {"Count", 0x68030003, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&Edges::get_Count>},
    {"Remove", 0x60030004, DISPATCH_METHOD, kPairParams, VT_EMPTY, false, "", dispThunk<&Edges::Remove>},
    {"Clear", 0x60030005, DISPATCH_METHOD, {}, VT_EMPTY, false, "", dispThunk<&Edges::Clear>},
    {"NewEnum", DISPID_NEWENUM, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, VT_UNKNOWN, true, "",
     dispThunk<&Edges::get_NewEnum>},
};
}  // namespace

const platform::DispInterface kEdgesTable = {"_Edges", &IID_Edges, "", kEdgesMembers};

namespace {

// Holds no edges itself: a call goes through link_ to the control's graph and works on the
// collection there. The link is weak, so this object may outlive the control, and its members then
// fail through controlOf instead of reaching freed memory.
class CEdges : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<Edges> {
 public:
  static constexpr bool allowsAggregation = false;
  CEdges(std::weak_ptr<GraphCore*> link, CGraphView* control)
      : DispatchImpl(kEdgesTable), link_(std::move(link)), control_(control) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_Edges) return static_cast<Edges*>(this);
    return nullptr;
  }
  // The collection then works on that control's graph; none leaves it without one, so that its
  // members fail as they do once the control has gone.
  HRESULT putref_TheControl(GraphView* control) override {
    if (control == nullptr) {
      link_.reset();
      control_ = nullptr;
      return S_OK;
    }
    // An object can answer GraphView and still not be a control of this library. It is then
    // refused before anything is assigned, so the earlier control stays in place.
    CGraphView* own = controlBehind(control);
    if (own == nullptr) return raiseNumbered(kErrInvalidArgument, "Invalid procedure call or argument");
    // Both fields must change together: get_TheControl tests link_ and then follows control_.
    link_ = own->link();
    control_ = own;
    return S_OK;
  }
  HRESULT get_TheControl(GraphView** out) override {
    return guarded([&] {
      // Called for its check alone. If the link has ended, it leaves here, before the plain
      // pointer below is followed; the reference added afterwards belongs to the caller.
      controlOf(link_);
      *out = control_->graphView();
      (*out)->AddRef();
      return S_OK;
    });
  }
  HRESULT Add(BSTR from, BSTR to, GraphEdge** out) override {
    return guarded([&] { return wrapEdge(controlOf(link_).addEdge(platform::fromBstr(from), platform::fromBstr(to)), out); });
  }
  HRESULT get_Item(BSTR from, BSTR to, GraphEdge** out) override {
    return guarded([&] {
      // A pair with no edge is reported as an error, not as a null object, so a caller cannot use
      // Item with success as a test for absence.
      const EdgePtr edge = controlOf(link_).edges().find(edgeKey(platform::fromBstr(from), platform::fromBstr(to)));
      if (edge == nullptr) throw GraphError(kErrInvalidArgument, "Invalid procedure call or argument");
      return wrapEdge(edge, out);
    });
  }
  HRESULT get_Count(int32_t* count) override {
    return guarded([&] {
      *count = static_cast<int32_t>(controlOf(link_).edges().size());
      return S_OK;
    });
  }
  HRESULT Remove(BSTR from, BSTR to) override {
    // The comma expression drops what removeEdge gives and yields S_OK; a failure leaves as an
    // exception for guarded to turn into a result.
    return guarded([&] { return (controlOf(link_).removeEdge(platform::fromBstr(from), platform::fromBstr(to)), S_OK); });
  }
  HRESULT Clear() override {
    return guarded([&] {
      GraphCore& core = controlOf(link_);
      // Edge objects held by a script outlive the clearing, so each edge is marked as out of the
      // graph first, while the collection can still be walked.
      for (const auto& [key, edge] : core.edges().items()) edge->inGraph = false;
      core.edges().clear();
      return S_OK;
    });
  }
  HRESULT get_NewEnum(IUnknown** out) override {
    // wrapEdge is handed over as the function that turns a stored edge into the object the caller
    // receives.
    return guarded([&] { return enumerateItems(controlOf(link_).edges().items(), wrapEdge, out); });
  }

 private:
  std::weak_ptr<GraphCore*> link_;
  CGraphView* control_;  // valid while the link holds: the link ends with the control
};

}  // namespace

// The collection starts on the given control, which must not be null because its link is read
// here. The new object's reference passes to the caller.
HRESULT makeEdges(CGraphView* control, Edges** out) {
  platform::ComObject<CEdges>* object = nullptr;
  const HRESULT hr = platform::makeObject<CEdges>(&object, control->link(), control);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

}  // namespace graphview
