/*
 * Joins a graph core, which holds the graph and its settings, to a window, an automation interface
 * and a set of event sinks. finalConstruct builds the window, the subclassing object and the core;
 * the container then initialises or reads the properties and shows the control. Automation calls
 * arrive through the member table and mostly change the core, which is then asked to refresh. In
 * run mode window messages come to onMessage, which paints through the core, while the core's
 * events leave through fire. Exceptions are turned into reported errors by trapped and guarded,
 * and terminate undoes the construction in a fixed order.
 */
#include "control.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <stdexcept>

#include "clsTimer.h"
#include "frmabout.h"
#include "objects.h"
#include "platform/com/activation.h"
#include "platform/com/comerror.h"
#include "platform/com/errorinfo.h"
#include "platform/com/picture.h"
#include "platform/com/safearray.h"
#include "platform/module.h"
#include "platform/devicecontext.h"
#include "platform/picturebox.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "messageclient.h"
#include "typelib.h"

namespace graphview {

using namespace platform;

// ---- errors and traces

namespace {

constexpr const char* kProductName = "GraphView ActiveX Control";

// The specific text of a failure travels in the error's source, while the description is the
// general message belonging to hr. The same hr comes back so that a caller can report and return
// in one statement.
HRESULT raiseWithSource(HRESULT hr, const std::string& source) {
  std::string description = ComError(hr).errorMessage();
  while (!description.empty() && (description.back() == '\n' || description.back() == '\r')) description.pop_back();
  reportErrorInfo(IID_GraphView, source, description);
  return hr;
}

// The description of the failure being handled.
std::string caughtDescription() {
  // The bare rethrow needs an exception in flight, so this may be called from inside a catch block
  // and nowhere else; without one the program would terminate.
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (const ComError& e) {
    return e.errorMessage();
  } catch (...) {
    return "Unrecognized exception.";
  }
}

void debugTrace(const std::string& text) {
  // The library's file name without extension, padded to 12, then the text.
  std::string name = "fgwGraphView";
  // The name already has 12 characters, so nothing is added; the maximum keeps a longer name from
  // being cut to 12.
  name.resize(std::max<size_t>(name.size(), 12), ' ');
  std::fprintf(stderr, "%s-->  %s\r\n", name.c_str(), text.c_str());
}

}  // namespace

// Builds the bracketed source text. A failure in show on a control named Graph1 gives "[GraphView
// ActiveX Control][Graph1]  UserControl_Show: " followed by the cause.
HRESULT raiseControlError(const std::string& name, const std::string& text) {
  return raiseWithSource(kGraphViewError, std::string("[") + kProductName + "][" + name + "]  " + text);
}

// Uses the fixed class name, whereas reportTrapped uses the name the container gave the control.
HRESULT raiseControlErrorText(const std::string& text) { return raiseControlError("GraphView", text); }

// ---- the member table

namespace {

// Reads a boolean from any variant that converts to one, first looking through one level of
// reference to another variant. Throws ComError when the conversion fails, so a caller that must
// return an HRESULT has to catch it. The converted value owns no memory and needs no clearing.
bool boolArgument(const VARIANT& argument) {
  const VARIANT& v = argument.vt == (VT_BYREF | VT_VARIANT) ? *argument.pvarVal : argument;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BOOL))) throw ComError(DISP_E_TYPEMISMATCH);
  return converted.boolVal != 0;
}

// A write whose boolean comes by reference; callers may pass a value as well.
template <HRESULT (GraphView::*Method)(VARIANT_BOOL*)>
HRESULT boolRefPut(void* self, VARIANT* slots) {
  try {
    // The method wants an address, so the converted value gets a local home for the length of the
    // call. Anything the method wrote there would not reach the caller's variant.
    VARIANT_BOOL value = toVariantBool(boolArgument(slots[0]));
    return (static_cast<GraphView*>(self)->*Method)(&value);
  } catch (const ComError& e) {
    return e.error();
  }
}

// Hands the method the variant itself, less one level of reference. The method sees the caller's
// original type and must deal with other by-reference forms on its own, as setImageList does.
template <HRESULT (GraphView::*Method)(VARIANT*)>
HRESULT variantRefPut(void* self, VARIANT* slots) {
  VARIANT* value = slots[0].vt == (VT_BYREF | VT_VARIANT) ? slots[0].pvarVal : &slots[0];
  return (static_cast<GraphView*>(self)->*Method)(value);
}

// Turns an automation argument into an object pointer for a property set by reference. Empty, null
// and error variants become a null pointer, which for Picture means removing the picture; a number
// or a string is refused with DISP_E_TYPEMISMATCH. No reference is added, so a method that keeps
// the object must take its own, as putref_MouseIcon does.
template <HRESULT (GraphView::*Method)(IDispatch*)>
HRESULT objectPut(void* self, VARIANT* slots) {
  const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
  IDispatch* object = nullptr;
  if (v.vt == VT_DISPATCH) object = v.pdispVal;
  else if (v.vt == (VT_BYREF | VT_DISPATCH)) object = *v.ppdispVal;
  else if (v.vt != VT_EMPTY && v.vt != VT_NULL && !(v.vt == VT_ERROR)) return DISP_E_TYPEMISMATCH;
  return (static_cast<GraphView*>(self)->*Method)(object);
}

// Needs its own thunk because ClearFirst is optional, and leaving it out means false.
HRESULT refreshThunk(void* self, VARIANT* slots) {
  const VARIANT& v = slots[0];
  bool clear = false;
  // Automation marks an omitted argument as VT_ERROR with DISP_E_PARAMNOTFOUND; trying to convert
  // that marker would fail the call.
  if (!(v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND)) {
    try {
      clear = boolArgument(v);
    } catch (const ComError& e) {
      return e.error();
    }
  }
  return static_cast<GraphView*>(self)->Refresh(toVariantBool(clear));
}

// Parameter lists shared by the table rows. Rows whose thunk inspects the raw variant use
// kVariant; kInt and kBool go with the plain thunk, whose methods take the value itself.
const DispParam kVariant[] = {{nullptr, VT_VARIANT, PARAMFLAG_FIN, nullptr}};
const DispParam kInt[] = {{nullptr, VT_I4, PARAMFLAG_FIN, nullptr}};
const DispParam kBool[] = {{nullptr, VT_BOOL, PARAMFLAG_FIN, nullptr}};
// PARAMFLAG_FOPT is what lets a caller leave the argument out; refreshThunk handles the resulting
// marker.
const DispParam kClearFirst[] = {{"ClearFirst", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr}};
const DispParam kScrollBy[] = {{"dx", VT_I4, PARAMFLAG_FIN, nullptr}, {"dy", VT_I4, PARAMFLAG_FIN, nullptr}};
const DispParam kPoint[] = {{"x", VT_R4, PARAMFLAG_FIN, nullptr}, {"y", VT_R4, PARAMFLAG_FIN, nullptr}};
const DispParam kPictureBox[] = {{"vPictureBox", VT_VARIANT, PARAMFLAG_FIN, nullptr}};

constexpr uint16_t GET = DISPATCH_PROPERTYGET;
constexpr uint16_t PUT = DISPATCH_PROPERTYPUT;
constexpr uint16_t PUTREF = DISPATCH_PROPERTYPUTREF;
constexpr uint16_t METHOD = DISPATCH_METHOD;
#define FG_M(method) dispThunk<&GraphView::method>

// One row per way of invoking a member: a readable and writable property has two rows with the
// same name and id but different kinds. A row gives the name, id, kind, parameters, result type,
// help text and the thunk that makes the call. Clients may have the ids compiled in, so an id must
// not change. The negative ids are OLE's stock ones for the back colour, Refresh and the about
// box.
const DispMember kMembers[] = {
    {"Picture", 0x6803001E, PUTREF, kVariant, VT_EMPTY, false, "Background picture", objectPut<&GraphView::putref_Picture>},
    {"hWnd", 0x6803001D, GET, {}, VT_I4, false, "", FG_M(get_hWnd)},
    {"hdc", 0x6803001C, GET, {}, VT_I4, false, "", FG_M(get_hdc)},
    {"Enabled", 0x6803001B, PUT, kVariant, VT_EMPTY, false, "", boolRefPut<&GraphView::put_Enabled>},
    {"Enabled", 0x6803001B, GET, {}, VT_BOOL, false, "", FG_M(get_Enabled)},
    {"ScaleHeight", 0x6803001A, GET, {}, VT_I4, false, "", FG_M(get_ScaleHeight)},
    {"ScaleWidth", 0x68030019, GET, {}, VT_I4, false, "", FG_M(get_ScaleWidth)},
    {"Nodes", 0x68030018, GET, {}, VT_DISPATCH, false, "Collection of all the nodes in the graph.", FG_M(get_Nodes)},
    {"Edges", 0x68030017, GET, {}, VT_DISPATCH, false, "Collection of all the edges in the graph.", FG_M(get_Edges)},
    {"ImageList", 0x68030016, PUTREF, kVariant, VT_EMPTY, false, "", variantRefPut<&GraphView::putref_ImageList>},
    {"ImageList", 0x68030016, PUT, kVariant, VT_EMPTY, false, "", variantRefPut<&GraphView::put_ImageList>},
    {"NodeFont", 0x68030014, PUTREF, kVariant, VT_EMPTY, false, "Font used to display the node labels.",
     objectPut<&GraphView::putref_NodeFont>},
    {"NodeFont", 0x68030014, GET, {}, VT_DISPATCH, false, "Font used to display the node labels.", FG_M(get_NodeFont)},
    {"EdgeFont", 0x68030013, PUTREF, kVariant, VT_EMPTY, false, "The font used to display edge labels.",
     objectPut<&GraphView::putref_EdgeFont>},
    {"EdgeFont", 0x68030013, GET, {}, VT_DISPATCH, false, "The font used to display edge labels.", FG_M(get_EdgeFont)},
    {"EdgeFontColor", 0x68030012, GET, {}, VT_I4, false, "The font color used to display edge labels.",
     FG_M(get_EdgeFontColor)},
    {"EdgeFontColor", 0x68030012, PUT, kInt, VT_EMPTY, false, "The font color used to display edge labels.",
     FG_M(put_EdgeFontColor)},
    {"NodeFontColor", 0x68030011, GET, {}, VT_I4, false, "Font color used to display the node labels.",
     FG_M(get_NodeFontColor)},
    {"NodeFontColor", 0x68030011, PUT, kInt, VT_EMPTY, false, "Font color used to display the node labels.",
     FG_M(put_NodeFontColor)},
    {"EdgeColor", 0x68030010, GET, {}, VT_I4, false, "", FG_M(get_EdgeColor)},
    {"EdgeColor", 0x68030010, PUT, kInt, VT_EMPTY, false, "", FG_M(put_EdgeColor)},
    {"BackColor", -501, GET, {}, VT_I4, false, "The background color", FG_M(get_BackColor)},
    {"BackColor", -501, PUT, kInt, VT_EMPTY, false, "The background color", FG_M(put_BackColor)},
    {"MouseIcon", 0x6803000F, PUTREF, kVariant, VT_EMPTY, false,
     "Sets a custom icon used when the MousePointer property is set to custom.", objectPut<&GraphView::putref_MouseIcon>},
    {"MouseIcon", 0x6803000F, GET, {}, VT_DISPATCH, false,
     "Sets a custom icon used when the MousePointer property is set to custom.", FG_M(get_MouseIcon)},
    {"MousePointer", 0x6803000E, PUT, kInt, VT_EMPTY, false, "", FG_M(put_MousePointer)},
    {"MousePointer", 0x6803000E, GET, {}, VT_I4, false, "", FG_M(get_MousePointer)},
    {"AllowNodeDrag", 0x6803000D, PUT, kBool, VT_EMPTY, false, "", FG_M(put_AllowNodeDrag)},
    {"AllowNodeDrag", 0x6803000D, GET, {}, VT_BOOL, false, "", FG_M(get_AllowNodeDrag)},
    {"AllowNodeLabelEdit", 0x6803000C, PUT, kBool, VT_EMPTY, false, "", FG_M(put_AllowNodeLabelEdit)},
    {"AllowNodeLabelEdit", 0x6803000C, GET, {}, VT_BOOL, false, "", FG_M(get_AllowNodeLabelEdit)},
    {"HideNodeSelection", 0x6803000B, PUT, kVariant, VT_EMPTY, false,
     "Determines if nodes are displayed as selected when they are selected.", boolRefPut<&GraphView::put_HideNodeSelection>},
    {"HideNodeSelection", 0x6803000B, GET, {}, VT_BOOL, false,
     "Determines if nodes are displayed as selected when they are selected.", FG_M(get_HideNodeSelection)},
    {"SelectedNodes", 0x6803000A, GET, {}, VT_VARIANT, false, "", FG_M(get_SelectedNodes)},
    {"SelNodeCount", 0x68030009, GET, {}, VT_I4, false, "", FG_M(get_SelNodeCount)},
    {"Redraw", 0x68030008, PUT, kVariant, VT_EMPTY, false,
     "Stops the control from being re-painted.  Useful when populating the control.", boolRefPut<&GraphView::put_Redraw>},
    {"EdgeArrow", 0x68030007, GET, {}, VT_DISPATCH, false,
     "Determines the properties of the arrow used when displaying edges.  All edge arrows have the same characteristics.",
     FG_M(get_EdgeArrow)},
    {"GridSize", 0x68030006, PUT, kInt, VT_EMPTY, false, "", FG_M(put_GridSize)},
    {"GridSize", 0x68030006, GET, {}, VT_I4, false, "", FG_M(get_GridSize)},
    {"SnapToGrid", 0x68030005, PUT, kVariant, VT_EMPTY, false, "Determines whether all coordinates snap to the grid.",
     boolRefPut<&GraphView::put_SnapToGrid>},
    {"SnapToGrid", 0x68030005, GET, {}, VT_BOOL, false, "Determines whether all coordinates snap to the grid.",
     FG_M(get_SnapToGrid)},
    {"ShowGrid", 0x68030004, PUT, kVariant, VT_EMPTY, false, "", boolRefPut<&GraphView::put_ShowGrid>},
    {"ShowGrid", 0x68030004, GET, {}, VT_BOOL, false, "", FG_M(get_ShowGrid)},
    {"AllowSelection", 0x68030003, PUT, kVariant, VT_EMPTY, false, "Allows/disables selection.",
     boolRefPut<&GraphView::put_AllowSelection>},
    {"AllowSelection", 0x68030003, GET, {}, VT_BOOL, false, "Allows/disables selection.", FG_M(get_AllowSelection)},
    {"Refresh", -550, METHOD, kClearFirst, VT_EMPTY, false, "Re-paints the control.", refreshThunk},
    {"Clear", 0x6003004E, METHOD, {}, VT_EMPTY, false, "Clear all nodes and edges in the graph.", FG_M(Clear)},
    {"ScrollBy", 0x6003004F, METHOD, kScrollBy, VT_EMPTY, false, "", FG_M(ScrollBy)},
    {"NodeHitTest", 0x60030052, METHOD, kPoint, VT_DISPATCH, false, "", FG_M(NodeHitTest)},
    {"EdgeHitTest", 0x60030053, METHOD, kPoint, VT_DISPATCH, false, "", FG_M(EdgeHitTest)},
    {"StartNodeLabelEdit", 0x60030054, METHOD, {}, VT_EMPTY, false, "", FG_M(StartNodeLabelEdit)},
    {"EndNodeLabelEdit", 0x60030055, METHOD, {}, VT_EMPTY, false, "", FG_M(EndNodeLabelEdit)},
    {"ShowAboutBox", -552, METHOD, {}, VT_EMPTY, false, "Shows the control's about box.", FG_M(ShowAboutBox)},
    {"GraphHeight", 0x6803005B, GET, {}, VT_I4, false, "", FG_M(get_GraphHeight)},
    {"GraphWidth", 0x6803005A, GET, {}, VT_I4, false, "", FG_M(get_GraphWidth)},
    {"PrintToPictureBox", 0x60030081, METHOD, kPictureBox, VT_EMPTY, false, "",
     variantRefPut<&GraphView::PrintToPictureBox>},
    {"EdgeSelectionColor", 0x68030085, GET, {}, VT_I4, false, "", FG_M(get_EdgeSelectionColor)},
    {"EdgeSelectionColor", 0x68030085, PUT, kInt, VT_EMPTY, false, "", FG_M(put_EdgeSelectionColor)},
};
#undef FG_M
// Adding or dropping a row stops the build until this count is changed too, which guards against
// losing a row by accident.
static_assert(std::size(kMembers) == 58);
}  // namespace

// Ties the rows to the interface id; the constructor passes this table to DispatchImpl, which
// answers late-bound calls from it.
const platform::DispInterface kGraphViewTable = {"_GraphView", &IID_GraphView, "", kMembers};

namespace {

// Common ending of the simple getters. The value is worked out before the pointer is checked, so
// the expression passed in is evaluated even when the answer is E_POINTER.
template <class T>
HRESULT give(T value, T* out) {
  if (out == nullptr) return E_POINTER;
  *out = value;
  return S_OK;
}

// These overloads wrap the address of a variable so that an event handler can change it. The
// variant owns nothing and needs no clearing, but the variable must outlive the call to fire.
VARIANT byRef(int16_t* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_I2;
  v.piVal = value;
  return v;
}
VARIANT byRef(int32_t* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_I4;
  v.plVal = value;
  return v;
}
VARIANT byRef(float* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_R4;
  v.pfltVal = value;
  return v;
}
// Has a name of its own because VARIANT_BOOL is a 16-bit integer, which the int16_t overload would
// tag as VT_I2 instead of VT_BOOL.
VARIANT byRefBool(VARIANT_BOOL* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = value;
  return v;
}
// A handler may free the string and put another in its place, so the caller must afterwards read
// and free whatever the variable then holds.
VARIANT byRef(BSTR* value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BSTR;
  v.pbstrVal = value;
  return v;
}
VARIANT byRef(IDispatch** value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_DISPATCH;
  v.ppdispVal = value;
  return v;
}
// Unlike the by-reference helpers this allocates a string, so the caller must clear the variant
// after the event.
VARIANT text(const std::string& value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = toBstr(value);
  return v;
}

// The image of a standard picture; a null image for anything else.
QImage pictureImageOf(IDispatch* object) {
  if (object == nullptr) return QImage();
  IPicture* picture = nullptr;
  // An object that is no standard picture is not an error here; callers test the returned image
  // with isNull or let the cursor code deal with it.
  if (FAILED(object->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&picture))) || picture == nullptr)
    return QImage();
  int32_t handle = 0;
  picture->get_Handle(&handle);
  // The extra reference can go before the image is fetched, since the caller still holds the
  // object itself.
  picture->Release();
  return platform::pictureImage(handle);
}

// Holds the automation values of one event's mouse arguments and copies them back.
struct MouseArgs {
  int16_t button, shift;
  float x, y;
  // Takes copies, so handlers write to this object and the caller's variables stay as they were
  // until back is called.
  MouseArgs(int16_t b, int16_t s, float ex, float ey) : button(b), shift(s), x(ex), y(ey) {}
  // Call it after fire to accept the handlers' changes; the drag events leave it out and so drop
  // changes to the mouse arguments.
  void back(int16_t& b, int16_t& s, float& ex, float& ey) const {
    b = button;
    s = shift;
    ex = x;
    ey = y;
  }
};

}  // namespace

// ---- life cycle

CGraphView::CGraphView() : DispatchImpl(kGraphViewTable), events_(static_cast<GraphView*>(this), this, DIID_GraphViewEvents) {}

// The teardown work is in terminate, reached through finalRelease.
CGraphView::~CGraphView() = default;

// Builds the parts in order of need: the window, the subclassing object, the services that refer
// to both, the core that takes the services, and last the window's callbacks into the core. A step
// that throws ends the construction, and the reported failure is returned as an HRESULT.
HRESULT CGraphView::finalConstruct() {
  debugTrace("-----------------------------------------------------");
  debugTrace(" GraphView Debug Mode Started");
  debugTrace("-----------------------------------------------------");
  trace("<UserControl_Initialize>");
  return trapped("UserControl_Initialize: ", [&] {
    // Qt widgets need a QApplication; a plain QCoreApplication is not enough, and creating a
    // widget without one aborts the process. The check turns that into an ordinary error.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
      throw std::runtime_error("The control needs the application's user interface");
    window_ = std::make_unique<GraphWindow>();
    // Tells Qt not to clear the background before painting, so the paint code has to cover every
    // pixel it is asked to draw.
    window_->setAttribute(Qt::WA_OpaquePaintEvent);
    const HRESULT hr = CoCreateInstance(CLSID_GSubClass, nullptr, CLSCTX_INPROC_SERVER, IID_GSubClass,
                                        reinterpret_cast<void**>(&subclass_));
    if (FAILED(hr)) throw ComError(hr);
    Services services;
    services.window = windowHandle(window_.get());
    services.subclass = subclass_;
    // The core gets a factory instead of a timer. The result of the creation is not passed on, so
    // the pointer is the sole sign of success.
    services.makeTimer = [] {
      clsTimer* timer = nullptr;
      CoCreateInstance(CLSID_clsTimer, nullptr, CLSCTX_INPROC_SERVER, IID_clsTimer, reinterpret_cast<void**>(&timer));
      return timer;
    };
    services.metrics = &metrics_;
    services.imageLists = &QtImageLists::instance();
    // A plain pointer with no reference counted; terminate destroys the core before the control
    // goes away.
    services.events = this;
    services.trace = [](const std::string& line) { debugTrace(line); };
    services.drag = window_.get();
    services.overlayChanged = [this] {
      if (window_ != nullptr) window_->overlayChanged();
    };
    // Goes through the public getter, so the core receives the same cached font object as clients
    // do, with a reference of its own to release.
    services.nodeFont = [this](IDispatch** out) { return get_NodeFont(out); };
    core_ = std::make_unique<GraphCore>(std::move(services));
    window_->attach(core_.get());
    // Lets the window run its own routines under the control's error reporting, so an exception
    // there is reported and does not escape into Qt's event loop.
    window_->trap = [this](const char* routine, const std::function<void()>& body) { trapped(routine, body); };
    // Hooks the window's messages late, once it has painted by itself. Testing enabled matters:
    // put_Enabled detaches the messages when disabling, and without the test the next default
    // paint would attach them again.
    window_->defaultPainted = [this] {
      if (core_ != nullptr && core_->enabled && runMode()) subclassOwnWindow();
    };
    window_->hidden = [this] { hidden(); };
    window_->focusChanged = [this](bool entered) { focusChanged(entered); };
    // The reference from new is held until terminate releases it. The client is what gets
    // registered for the window's messages, so it needs the subclassing object as well.
    messages_ = new MessageClient(this);
    messages_->subclass_ = subclass_;
  });
}

void CGraphView::finalRelease() { terminate(); }

// Takes the control apart. A null core marks a control already taken apart, so a second call does
// nothing.
void CGraphView::terminate() {
  if (core_ == nullptr) return;
  trace("<UserControl_Terminate>");
  // Its failures are reported under the class's own name, as at creation.
  try {
    // Must come first: detaching needs the window, the message client and the subclassing object,
    // all of which are gone by the end.
    unsubclassOwnWindow();
    events_.unadviseAll();
    // Objects made on demand or given by a client, on each of which the control holds one
    // reference. A null entry was never asked for or set. Clearing the pointers keeps the
    // references from being released twice.
    for (IUnknown** object : {reinterpret_cast<IUnknown**>(&nodes_), reinterpret_cast<IUnknown**>(&edges_),
                              reinterpret_cast<IUnknown**>(&arrow_), reinterpret_cast<IUnknown**>(&nodeFontObject_),
                              reinterpret_cast<IUnknown**>(&edgeFontObject_), reinterpret_cast<IUnknown**>(&mouseIcon_)}) {
      if (*object != nullptr) (*object)->Release();
      *object = nullptr;
    }
  } catch (...) {
    raiseControlError("GraphView", "UserControl_Terminate: " + caughtDescription());
  }
  // The window's callbacks capture this control and use the core, so they are cut before the core
  // is destroyed; destroying the window later can still raise hide or focus events.
  window_->attach(nullptr);
  window_->trap = nullptr;
  window_->defaultPainted = nullptr;
  window_->hidden = nullptr;
  window_->focusChanged = nullptr;
  // The core's services hold the window and the subclassing object without owning them, so the
  // core goes before both.
  core_.reset();
  if (messages_ != nullptr) {
    messages_->forget();
    messages_->Release();
    messages_ = nullptr;
  }
  window_.reset();
  if (subclass_ != nullptr) subclass_->Release();
  subclass_ = nullptr;
}

// Each interface is cast to its own base because the bases lie at different addresses within the
// object. IUnknown and IDispatch share the GraphView base, since COM compares IUnknown pointers to
// decide whether two references mean the same object.
void* CGraphView::findInterface(REFIID iid) {
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_GraphView) return static_cast<GraphView*>(this);
  if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
  if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
  // Here the result is the address of the CGraphView itself, not of an interface, so the asker
  // must cast it back to exactly that class.
  if (iid == CLSID_GraphView) return this;  // finds the control behind an object of this library
  return nullptr;
}

HRESULT CGraphView::GetClassInfo(ITypeInfo** info) { return createClassTypeInfo(kGraphViewClass, info); }

HRESULT CGraphView::GetGUID(uint32_t kind, GUID* guid) { return classInfoGuid(kGraphViewClass, kind, guid); }

void CGraphView::trace(const std::string& text) const { debugTrace(text); }

// Without a site the control counts as running, so a program that creates it directly gets live
// painting and input.
bool CGraphView::runMode() const { return site_ == nullptr || site_->userMode(); }

// Gives the name used in error reports: the container's name for the control, or the class name
// when there is no site or the name is empty.
std::string CGraphView::controlName() const {
  if (site_ == nullptr) return "GraphView";
  const std::string name = site_->extenderName();
  return name.empty() ? "GraphView" : name;
}

// Tells the container that a persisted value changed; without a site there is nobody to tell and
// the call does nothing.
void CGraphView::changed(const char* name) {
  if (site_ != nullptr) site_->propertyChanged(name);
}

// Must be called while an exception is being handled, because the description is obtained by
// rethrowing it. The result is kGraphViewError whatever the original code was, with the cause kept
// in the text. If even building the description fails, the report goes out with the routine's name
// alone.
HRESULT CGraphView::reportTrapped(const char* routine) noexcept {
  std::string description;
  try {
    description = caughtDescription();
  } catch (...) {
  }
  return raiseControlError(controlName(), std::string(routine) + description);
}

// ---- persistence

void CGraphView::initProperties() {
  // Gives a newly placed control its defaults. They are written straight into the core without the
  // setters, so no repaint happens here, yet each is announced to the container. The same values
  // are the fallbacks in readProperties and the defaults in writeProperties; changing one means
  // changing all three.
  trapped("UserControl_InitProperties: ", [&] {
    core_->backColor = 0x8000000F;
    changed("BackColor");
    core_->enabled = true;
    changed("Enabled");
    core_->redraw = true;
    changed("Redraw");
    core_->allowSelection = true;
    changed("AllowSelection");
    core_->snapToGrid = false;
    changed("SnapToGrid");
    core_->showGrid = false;
    changed("ShowGrid");
    core_->gridSize = 20;
    changed("GridSize");
    // The site decides the mode, so it must have been given before this runs; otherwise the
    // control counts as running.
    core_->runMode = runMode();
    if (core_->runMode) subclassOwnWindow();
  });
}

void CGraphView::readProperties(IGraphPropertyBag& bag) {
  // Restores the persisted properties. BackColor, Enabled and Redraw go through their setters
  // because they have effects beyond the stored value; the rest are plain assignments with no
  // repaint or notification.
  trapped("UserControl_ReadProperties: ", [&] {
    // The core learns the mode before the setters below ask it to refresh.
    core_->runMode = runMode();
    // Fetches one value as the wanted type. A missing value and one that will not convert both
    // give the fallback: a GridSize stored as the string "30" reads as 30, while "abc" reads as
    // 20.
    auto read = [&](const char* name, VARTYPE vt, const VARIANT& fallback) {
      VARIANT value;
      VariantInit(&value);
      VARIANT converted;
      VariantInit(&converted);
      if (!bag.read(name, &value) || FAILED(VariantChangeType(&converted, &value, 0, vt))) {
        // The raw value may own a string and is cleared on both paths. The converted one is a
        // number or a boolean here, so it can be returned without an owner.
        VariantClear(&value);
        return fallback;
      }
      VariantClear(&value);
      return converted;
    };
    constexpr auto i4 = platform::variantI4;
    constexpr auto b = platform::variantBool;
    setBackColor(static_cast<uint32_t>(read("BackColor", VT_I4, i4(static_cast<int32_t>(0x8000000Fu))).lVal));
    VARIANT_BOOL enabled = read("Enabled", VT_BOOL, b(true)).boolVal;
    put_Enabled(&enabled);
    setRedraw(read("Redraw", VT_BOOL, b(true)).boolVal != 0);
    core_->allowSelection = read("AllowSelection", VT_BOOL, b(true)).boolVal != 0;
    core_->snapToGrid = read("SnapToGrid", VT_BOOL, b(false)).boolVal != 0;
    core_->showGrid = read("ShowGrid", VT_BOOL, b(false)).boolVal != 0;
    core_->gridSize = read("GridSize", VT_I4, i4(20)).lVal;
  });
}

void CGraphView::writeProperties(IGraphPropertyBag& bag) {
  // Stores the seven properties that readProperties restores. Each goes with its default so the
  // bag can leave out unchanged values, which works as long as reading falls back to the same
  // default.
  trapped("UserControl_WriteProperties: ", [&] {
    constexpr auto i4 = platform::variantI4;
    constexpr auto b = platform::variantBool;
    bag.write("BackColor", i4(static_cast<int32_t>(core_->backColor)), i4(static_cast<int32_t>(0x8000000Fu)));
    bag.write("Enabled", b(core_->enabled), b(true));
    bag.write("Redraw", b(core_->redraw), b(true));
    bag.write("AllowSelection", b(core_->allowSelection), b(true));
    bag.write("SnapToGrid", b(core_->snapToGrid), b(false));
    bag.write("ShowGrid", b(core_->showGrid), b(false));
    bag.write("GridSize", i4(core_->gridSize), i4(20));
  });
}

void CGraphView::show() {
  trapped("UserControl_Show: ", [&] {
    // The mode is asked for again, as the site may have been set since the core last learned it.
    core_->runMode = runMode();
    trace(std::string("<UserControl_Show> ") + (core_->runMode ? "Run-time Mode" : "Design-time Mode"));
    if (core_->runMode) core_->resize();
  });
}

void CGraphView::hidden() {
  trace(std::string("<UserControl_Hide> ") + (runMode() ? "Run-time Mode" : "Design-time Mode"));
}

void CGraphView::focusChanged(bool entered) {
  trace(entered ? "<UserControl_EnterFocus>" : "<UserControl_ExitFocus>");
}

void CGraphView::ambientChanged(const std::string& name) {
  trapped("UserControl_AmbientChanged: ", [&] { trace("<UserControl_AmbientChanged(" + name + ")>"); });
}

void CGraphView::resized() {
  // Passes the new size on in both modes, whereas show does so in run mode only.
  trapped("UserControl_Resize: ", [&] { core_->resize(); });
}

// ---- own window messages

void CGraphView::subclassOwnWindow() {
  // The flag makes repeated calls harmless, which matters because initProperties, put_Enabled and
  // every default paint may ask. In design mode the messages are left alone, so paintMessage never
  // runs there.
  if (subclassed_ || !runMode() || subclass_ == nullptr) return;
  const WindowHandle window = windowHandle(window_.get());
  // This list must match the one in unsubclassOwnWindow, or a message would stay attached after
  // detaching.
  for (uint32_t message : {WM_ERASEBKGND, WM_PAINT, WM_CAPTURECHANGED, WM_DESTROY, WM_SETREDRAW})
    subclass_->AttachMessage(messages_, window, static_cast<int32_t>(message));
  subclassed_ = true;
}

void CGraphView::unsubclassOwnWindow() {
  // Callable at any time: it does nothing when not attached or when the parts needed for detaching
  // are gone.
  if (!subclassed_ || subclass_ == nullptr || window_ == nullptr) return;
  const WindowHandle window = windowHandle(window_.get());
  for (uint32_t message : {WM_ERASEBKGND, WM_PAINT, WM_CAPTURECHANGED, WM_DESTROY, WM_SETREDRAW})
    subclass_->DetachMessage(messages_, window, static_cast<int32_t>(message));
  subclassed_ = false;
}

// WM_DESTROY and WM_CAPTURECHANGED, to which onMessage merely reacts, get emrPreprocess. Erasing,
// painting and the redraw switch, which it takes over, get emrConsume.
int32_t CGraphView::responseFor(uint32_t message) const {
  return message == WM_DESTROY || message == WM_CAPTURECHANGED ? emrPreprocess : emrConsume;
}

// Handles the attached window messages. A failure is reported by trapped and its result dropped,
// so no exception passes into the window procedure, and the answer is 0 for any message.
int32_t CGraphView::onMessage(uint32_t message, uint32_t wParam, int32_t lParam) {
  (void)lParam;
  const HRESULT hr = trapped("ISubclass_WindowProc: ", [&] {
    switch (message) {
      // Nothing is erased here. By the Win32 rules the answer 0 leaves the window marked for
      // erasing, and paintMessage hands that mark to the core.
      case WM_ERASEBKGND: return;
      case WM_PAINT: paintMessage(); return;
      case WM_SETREDRAW:
        // Exactly 1 turns painting on; 0 and other values turn it off.
        setRedraw(wParam == 1);
        trace(std::string("WM_SETREDRAW: ") + (core_->redraw ? "True" : "False"));
        return;
      case WM_DESTROY:
        trace("WM_DESTROY");
        // Detaches while the window still exists, since its handle is needed for that.
        unsubclassOwnWindow();
        return;
      case WM_CAPTURECHANGED:
        trace("WM_CAPTURECHANGED");
        core_->captureChanged();
        return;
      default: return;
    }
  });
  (void)hr;
  return 0;
}

// Paints the area that needs it, then the overlays. Nothing is drawn while redraw is off.
void CGraphView::paintMessage() {
  if (!core_->redraw) return;
  const WindowHandle window = windowHandle(window_.get());
  PaintStruct paint;
  // When beginPaint fails the function leaves before the guard below exists, so endPaint is not
  // called for a paint that never began.
  if (!beginPaint(window, &paint) || paint.painter == nullptr) return;
  // Pairs endPaint with the successful beginPaint on every way out, including an exception from
  // the overlays.
  struct End {
    WindowHandle window;
    PaintStruct* paint;
    ~End() { endPaint(window, paint); }
  } end{window, &paint};
  // Without a background picture the tile is a null image and the canvas gets a null pointer. The
  // tile is a named local because the canvas is handed its address.
  const QImage tile = core_->hasPicture && picBackground_ != nullptr ? picBackground_->image() : QImage();
  QtCanvas canvas(*paint.painter, tile.isNull() ? nullptr : &tile);
  // Has its own trap, so a failure in drawing the graph is reported and the overlays are still
  // painted.
  trapped("Draw: ", [&] { core_->paint(canvas, paint.paint, paint.erase); });
  window_->paintOverlays(*paint.painter);
}

// ---- events

void CGraphView::fire(DISPID id, std::vector<VARIANT>& arguments) {
  // Automation wants arguments last first: MouseDown's button, shift, x, y are sent as y, x,
  // shift, button. The copies are shallow, so by-reference ones still point at the caller's
  // variables, and owned strings stay the duty of the caller's vector.
  std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<uint32_t>(reversed.size()), 0};
  // Keep the control alive while handlers run; they may release it.
  static_cast<GraphView*>(this)->AddRef();
  events_.fire(id, &params);
  // This may drop the last reference and destroy the control, so no member may be used after it.
  static_cast<GraphView*>(this)->Release();
}

// The number passed to fire is how a sink tells the events apart, so the ids in these methods are
// part of the contract with clients.
void CGraphView::SelChange() {
  std::vector<VARIANT> none;
  fire(1, none);
}

// Asks the handlers whether a label edit may start. The label goes by value, so changes to it are
// not read back; cancel goes by reference and is copied back once the handlers return.
void CGraphView::BeforeNodeLabelEdit(const std::string& label, bool& cancel) {
  trapped("m_NodeLabelEditor_BeforeLabelEdit: ", [&] {
    VARIANT_BOOL c = toVariantBool(cancel);
    std::vector<VARIANT> args{text(label), byRefBool(&c)};
    fire(2, args);
    // The label is the one argument that owns memory; the flag's variant just points at a local.
    VariantClear(&args[0]);
    cancel = c != 0;
  });
}

// Reports a finished edit. The old label is for information, while handlers may replace the new
// one or set cancel, and both are copied back to the caller.
void CGraphView::AfterNodeLabelEdit(const std::string& oldLabel, std::string& newLabel, bool& cancel) {
  VARIANT_BOOL c = toVariantBool(cancel);
  BSTR next = toBstr(newLabel);
  std::vector<VARIANT> args{text(oldLabel), byRef(&next), byRefBool(&c)};
  fire(3, args);
  VariantClear(&args[0]);
  // Read before the free below, and from the variable instead of the argument list, because a
  // handler may have put a different string there.
  newLabel = fromBstr(next);
  SysFreeString(next);
  cancel = c != 0;
}

// Sends the node as an automation object passed by reference.
void CGraphView::NodeMoved(const NodePtr& node) {
  GraphNode* wrapped = nullptr;
  wrapNode(node, &wrapped);
  IDispatch* object = wrapped;
  std::vector<VARIANT> args{byRef(&object)};
  fire(4, args);
  // Releases what the variable holds now, not the original pointer: a handler that replaced the
  // object is expected to have released the old one.
  if (object != nullptr) object->Release();
}

// The variants point straight at the caller's variables, so a handler's change takes effect at
// once and no copying back is needed. The other key events work the same way.
void CGraphView::KeyDown(int16_t& keyCode, int16_t& shift) {
  std::vector<VARIANT> args{byRef(&keyCode), byRef(&shift)};
  fire(-602, args);
}

void CGraphView::KeyPress(int16_t& keyAscii) {
  std::vector<VARIANT> args{byRef(&keyAscii)};
  fire(-603, args);
}

void CGraphView::KeyUp(int16_t& keyCode, int16_t& shift) {
  std::vector<VARIANT> args{byRef(&keyCode), byRef(&shift)};
  fire(-604, args);
}

// Handlers get copies of the four arguments, and their final values are taken over after the
// event, so what a handler changes is what the caller goes on with.
void CGraphView::MouseDown(int16_t& button, int16_t& shift, float& x, float& y) {
  MouseArgs m(button, shift, x, y);
  std::vector<VARIANT> args{byRef(&m.button), byRef(&m.shift), byRef(&m.x), byRef(&m.y)};
  fire(-605, args);
  m.back(button, shift, x, y);
}

void CGraphView::MouseMove(int16_t& button, int16_t& shift, float& x, float& y) {
  MouseArgs m(button, shift, x, y);
  std::vector<VARIANT> args{byRef(&m.button), byRef(&m.shift), byRef(&m.x), byRef(&m.y)};
  fire(-606, args);
  m.back(button, shift, x, y);
}

// Goes out under id 5, outside the -600 range used by MouseDown and MouseMove.
void CGraphView::MouseUp(int16_t& button, int16_t& shift, float& x, float& y) {
  MouseArgs m(button, shift, x, y);
  std::vector<VARIANT> args{byRef(&m.button), byRef(&m.shift), byRef(&m.x), byRef(&m.y)};
  fire(5, args);
  m.back(button, shift, x, y);
}

void CGraphView::DblClick() {
  std::vector<VARIANT> none;
  fire(6, none);
}

// The host sees the drag's data as a data object; what it leaves there goes back to the drag.
void CGraphView::OLEStartDrag(graphview::DataObject& data, int32_t& allowedEffects) {
  ::DataObject* object = nullptr;
  makeDataObject(data, &object);
  // A second pointer is given to the handlers, so object still names the wrapper made here even if
  // a handler overwrites the argument.
  IDispatch* given = object;
  std::vector<VARIANT> args{byRef(&given), byRef(&allowedEffects)};
  fire(7, args);
  // Reads from the wrapper made above, so data placed in a substitute object is not taken over.
  copyBack(object, data);
  if (given != nullptr && given != object) given->Release();
  if (object != nullptr) object->Release();
}

// Asks the host for data in one format during a drag; as in OLEStartDrag, what handlers store in
// the wrapper is copied back.
void CGraphView::OLESetData(graphview::DataObject& data, int16_t& dataFormat) {
  ::DataObject* object = nullptr;
  makeDataObject(data, &object);
  IDispatch* given = object;
  std::vector<VARIANT> args{byRef(&given), byRef(&dataFormat)};
  fire(8, args);
  copyBack(object, data);
  if (given != nullptr && given != object) given->Release();
  if (object != nullptr) object->Release();
}

// The flag is converted to an automation boolean and back, because the caller's bool has a
// different size; the effect is changed in place.
void CGraphView::OLEGiveFeedback(int32_t& effect, bool& defaultCursors) {
  VARIANT_BOOL cursors = toVariantBool(defaultCursors);
  std::vector<VARIANT> args{byRef(&effect), byRefBool(&cursors)};
  fire(9, args);
  defaultCursors = cursors != 0;
}

void CGraphView::OLECompleteDrag(int32_t& effect) {
  std::vector<VARIANT> args{byRef(&effect)};
  fire(10, args);
}

void CGraphView::OLEDragDrop(graphview::DataObject& data, int32_t& effect, int16_t& button, int16_t& shift, float& x,
                             float& y) {
  ::DataObject* object = nullptr;
  makeDataObject(data, &object);
  IDispatch* given = object;
  MouseArgs m(button, shift, x, y);
  std::vector<VARIANT> args{byRef(&given), byRef(&effect), byRef(&m.button), byRef(&m.shift), byRef(&m.x), byRef(&m.y)};
  // The effect is the handlers' answer here, written straight into the caller's variable. Changes
  // to the data and to the mouse arguments are not copied back, unlike in OLEStartDrag and
  // MouseDown.
  fire(11, args);
  if (given != nullptr && given != object) given->Release();
  if (object != nullptr) object->Release();
}

void CGraphView::OLEDragOver(graphview::DataObject& data, int32_t& effect, int16_t& button, int16_t& shift, float& x,
                             float& y, int16_t& state) {
  ::DataObject* object = nullptr;
  makeDataObject(data, &object);
  IDispatch* given = object;
  MouseArgs m(button, shift, x, y);
  std::vector<VARIANT> args{byRef(&given), byRef(&effect), byRef(&m.button), byRef(&m.shift),
                            byRef(&m.x),   byRef(&m.y),    byRef(&state)};
  // As in OLEDragDrop the effect comes back to the caller, and so does the state, which is passed
  // by its own address; the mouse values are copies.
  fire(12, args);
  if (given != nullptr && given != object) given->Release();
  if (object != nullptr) object->Release();
}

// Enumeration is not offered, so a client must ask FindConnectionPoint for the event interface by
// id. The result is still nulled, so that a caller who ignores the error holds no stray pointer.
HRESULT CGraphView::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (points != nullptr) *points = nullptr;
  return E_NOTIMPL;
}

HRESULT CGraphView::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  if (point == nullptr) return E_POINTER;
  *point = nullptr;
  if (iid != DIID_GraphViewEvents) return CONNECT_E_NOCONNECTION;
  *point = &events_;
  // The reference belongs to the caller, by the usual COM rule for returned interfaces.
  events_.AddRef();
  return S_OK;
}

// ---- property writes

void CGraphView::setBackColor(uint32_t color) {
  // An unchanged colour causes neither a repaint nor a change notification, so reading back the
  // current value does not mark the form as changed.
  if (color == core_->backColor) return;
  core_->backColor = color;
  // In design mode the window's messages are not attached and paintMessage does not run, so the
  // colour also goes into the widget's palette.
  if (!runMode()) {
    QPalette palette = window_->palette();
    palette.setColor(QPalette::Window, toQColor(translateColor(color)));
    window_->setPalette(palette);
  }
  core_->refresh(true);
  changed("BackColor");
}

// Shared by put_Redraw, readProperties and WM_SETREDRAW. The container is notified even when the
// value stays the same.
void CGraphView::setRedraw(bool value) {
  core_->setRedraw(value);
  changed("Redraw");
}

// Common to the font, edge and selection colours. Colours travel as signed numbers but are
// compared as 32-bit patterns, so -2147483633 equals 0x8000000F. Unlike setBackColor it sends no
// change notification, and writeProperties does not store these colours.
void CGraphView::setColor(uint32_t& member, int32_t color) {
  if (member == static_cast<uint32_t>(color)) return;
  member = static_cast<uint32_t>(color);
  core_->refresh(true);
}

// Makes the hidden box that holds the background tile, on first use. It has the window as parent,
// and terminate does not delete it separately. Pixel scale lets putref_Picture size it directly in
// pixels.
PictureBox& CGraphView::backgroundBox() {
  if (picBackground_ == nullptr) {
    picBackground_ = new PictureBox(window_.get());
    picBackground_->hide();
    picBackground_->setScaleMode(kScalePixels);
  }
  return *picBackground_;
}

HRESULT CGraphView::putref_Picture(IDispatch* picture) {
  return guarded([&] {
    PictureBox& box = backgroundBox();
    // No picture: the flag alone is enough to stop paintMessage from using the tile, and the box
    // is emptied as well.
    if (picture == nullptr) {
      core_->hasPicture = false;
      box.clear();
      box.setPersistentImage(false);
    } else {
      // A picture object tells its size in HIMETRIC.
      auto dimension = [&](const char16_t* name) {
        // The size is looked up by name at run time, so any automation object with Width and
        // Height will do, not just a standard picture.
        OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
        DISPID id = DISPID_UNKNOWN;
        if (FAILED(picture->GetIDsOfNames(IID_NULL, names, 1, 0, &id))) throw ComError(DISP_E_TYPEMISMATCH);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        VARIANT value;
        VariantInit(&value);
        if (FAILED(picture->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr)))
          throw ComError(DISP_E_TYPEMISMATCH);
        VARIANT number;
        VariantInit(&number);
        VariantChangeType(&number, &value, 0, VT_R8);
        VariantClear(&value);
        // HIMETRIC counts 2540 units to the inch, and 96 pixels to the inch are assumed: 2540
        // gives 96, and 1000 gives 37.8, rounded to 38.
        return static_cast<int32_t>(std::lround(number.dblVal * 96.0 / 2540.0));
      };
      core_->pictureWidth = dimension(u"Width");
      core_->pictureHeight = dimension(u"Height");
      // The box has to keep its image before anything is drawn, because paintMessage later fetches
      // that image as the tile.
      box.setPersistentImage(true);
      box.clear();
      box.resize(std::max(0, core_->pictureWidth), std::max(0, core_->pictureHeight));
      // A standard picture is painted into the box at its natural size; another object gives
      // the size alone, and its tile is the box's back colour.
      const QImage image = pictureImageOf(picture);
      if (!image.isNull()) {
        PictureBox::DeviceContext dc(box);
        if (dc.painter() != nullptr) dc.painter()->drawImage(0, 0, image);
      }
      // A picture without width or height does not count as one, since a tile of no area cannot
      // cover the background.
      core_->hasPicture = core_->pictureWidth > 0 && core_->pictureHeight > 0;
    }
    core_->refresh(true);
    return S_OK;
  });
}

HRESULT CGraphView::get_hWnd(int32_t* value) { return give(windowHandle(window_.get()), value); }
HRESULT CGraphView::get_hdc(int32_t* value) { return give(windowDC(windowHandle(window_.get())), value); }

// Switches the control on or off in run mode. In design mode the call succeeds and changes
// nothing.
HRESULT CGraphView::put_Enabled(VARIANT_BOOL* value) {
  if (value == nullptr) return E_POINTER;
  return trapped("Let Enabled: ", [&] {
    if (!runMode()) return;
    const bool wanted = *value != 0;
    if (wanted == core_->enabled) return;
    // Stored before any repaint or hooking, because the window's default paint callback reads it
    // to decide whether to attach the messages.
    core_->enabled = wanted;
    window_->setEnabled(wanted);
    if (wanted) {
      // Enabling attaches the messages before asking for a refresh, so that paintMessage serves
      // it; disabling asks for the refresh first and detaches afterwards.
      subclassOwnWindow();
      core_->refresh(false);
    } else {
      core_->refresh(false);
      unsubclassOwnWindow();
    }
    changed("Enabled");
  });
}

HRESULT CGraphView::get_Enabled(VARIANT_BOOL* value) { return give(toVariantBool(core_->enabled), value); }
HRESULT CGraphView::get_ScaleHeight(int32_t* value) { return give(core_->scaleHeight(), value); }
HRESULT CGraphView::get_ScaleWidth(int32_t* value) { return give(core_->scaleWidth(), value); }

// The collection is made at the first request and kept, so clients keep getting the same object.
// The control holds one reference until terminate, and the AddRef below is the caller's. If making
// it fails, the error is returned.
HRESULT CGraphView::get_Nodes(Nodes** out) {
  if (out == nullptr) return E_POINTER;
  if (nodes_ == nullptr) {
    const HRESULT hr = makeNodes(this, &nodes_);
    if (FAILED(hr)) return hr;
  }
  *out = nodes_;
  nodes_->AddRef();
  return S_OK;
}

// Works like get_Nodes, with its own cached collection.
HRESULT CGraphView::get_Edges(Edges** out) {
  if (out == nullptr) return E_POINTER;
  if (edges_ == nullptr) {
    const HRESULT hr = makeEdges(this, &edges_);
    if (FAILED(hr)) return hr;
  }
  *out = edges_;
  edges_->AddRef();
  return S_OK;
}

// Accepts an image list object or a bare handle, each directly or by reference. Anything else, a
// null object included, is noted in the trace and answered with S_OK, leaving the current list in
// place. No repaint is asked for.
HRESULT CGraphView::setImageList(VARIANT* list) {
  if (list == nullptr) return E_POINTER;
  const VARIANT& v = list->vt == (VT_BYREF | VT_VARIANT) ? *list->pvarVal : *list;
  IDispatch* object = v.vt == VT_DISPATCH ? v.pdispVal : v.vt == (VT_BYREF | VT_DISPATCH) ? *v.ppdispVal : nullptr;
  if (object != nullptr) {
    // An image-list object answers its handle as hImageList.
    OLECHAR* names[] = {const_cast<OLECHAR*>(u"hImageList")};
    DISPID id = DISPID_UNKNOWN;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT handle;
    VariantInit(&handle);
    // The conditions run in order, each needing the one before: find the property's id, read it,
    // convert the result to a 32-bit number. A failure at any step leads to the trace message.
    if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id)) &&
        SUCCEEDED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &handle, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&handle, &handle, 0, VT_I4))) {
      core_->imageList = handle.lVal;
    } else {
      trace("Invalid Image List. Using default...");
    }
    return S_OK;
  }
  if (v.vt == VT_I4 || v.vt == (VT_BYREF | VT_I4)) {
    core_->imageList = v.vt == VT_I4 ? v.lVal : *v.plVal;
    return S_OK;
  }
  trace("Invalid Image List.");
  return S_OK;
}

HRESULT CGraphView::putref_ImageList(VARIANT* list) { return setImageList(list); }
HRESULT CGraphView::put_ImageList(VARIANT* list) { return setImageList(list); }

// Copies the attributes of the given font into the shared Font and does not keep the object, so
// later changes to the caller's font have no effect here. Objects from get_NodeFont and
// get_EdgeFont are made from the same shared Font.
HRESULT CGraphView::setFont(std::shared_ptr<Font>& target, IDispatch* font, bool report) {
  Font given;
  if (!readFont(font, given)) return DISP_E_TYPEMISMATCH;
  // A font with equal attributes causes no repaint, even when it is a different object.
  if (!FontsDiffer(*target, given)) return S_OK;
  CopyFont(*target, given);
  core_->refresh(true);
  // Just the node font is announced to the container; putref_EdgeFont passes false.
  if (report) changed("NodeFont");
  return S_OK;
}

HRESULT CGraphView::putref_NodeFont(IDispatch* font) { return setFont(core_->nodeFont, font, true); }
HRESULT CGraphView::putref_EdgeFont(IDispatch* font) { return setFont(core_->edgeFont, font, false); }

HRESULT CGraphView::get_NodeFont(IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  // Made once from the core's shared font and then cached, like the collections; terminate
  // releases the control's own reference.
  if (nodeFontObject_ == nullptr) {
    const HRESULT hr = makeFont(core_->nodeFont, &nodeFontObject_);
    if (FAILED(hr)) return hr;
  }
  *out = nodeFontObject_;
  nodeFontObject_->AddRef();
  return S_OK;
}

HRESULT CGraphView::get_EdgeFont(IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  if (edgeFontObject_ == nullptr) {
    const HRESULT hr = makeFont(core_->edgeFont, &edgeFontObject_);
    if (FAILED(hr)) return hr;
  }
  *out = edgeFontObject_;
  edgeFontObject_->AddRef();
  return S_OK;
}

HRESULT CGraphView::get_EdgeFontColor(int32_t* c) { return give(static_cast<int32_t>(core_->edgeFontColor), c); }
// setColor returns nothing, so the comma expression supplies S_OK as the lambda's result; the same
// form recurs in the methods below.
HRESULT CGraphView::put_EdgeFontColor(int32_t c) { return guarded([&] { return (setColor(core_->edgeFontColor, c), S_OK); }); }
HRESULT CGraphView::get_NodeFontColor(int32_t* c) { return give(static_cast<int32_t>(core_->nodeFontColor), c); }
HRESULT CGraphView::put_NodeFontColor(int32_t c) { return guarded([&] { return (setColor(core_->nodeFontColor, c), S_OK); }); }
HRESULT CGraphView::get_EdgeColor(int32_t* c) { return give(static_cast<int32_t>(core_->edgeColor), c); }
HRESULT CGraphView::put_EdgeColor(int32_t c) { return guarded([&] { return (setColor(core_->edgeColor, c), S_OK); }); }
HRESULT CGraphView::get_BackColor(int32_t* c) { return give(static_cast<int32_t>(core_->backColor), c); }
// Has its own path instead of setColor because the back colour is persisted and, in design mode,
// also shown through the palette.
HRESULT CGraphView::put_BackColor(int32_t c) {
  return trapped("Let BackColor: ", [&] { setBackColor(static_cast<uint32_t>(c)); });
}
HRESULT CGraphView::get_EdgeSelectionColor(int32_t* c) { return give(static_cast<int32_t>(core_->edgeSelectionColor), c); }
HRESULT CGraphView::put_EdgeSelectionColor(int32_t c) {
  return guarded([&] { return (setColor(core_->edgeSelectionColor, c), S_OK); });
}

HRESULT CGraphView::putref_MouseIcon(IDispatch* icon) {
  if (mouseIcon_ != nullptr) mouseIcon_->Release();
  mouseIcon_ = icon;
  if (mouseIcon_ != nullptr) mouseIcon_->AddRef();
  // Applied at once but visible only when the pointer is set to custom, so the icon and the
  // pointer may be set in either order.
  applyCursor();
  return S_OK;
}

// With no icon set the result is a null pointer and still S_OK, so callers must test the pointer.
HRESULT CGraphView::get_MouseIcon(IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  *out = mouseIcon_;
  if (mouseIcon_ != nullptr) mouseIcon_->AddRef();
  return S_OK;
}

HRESULT CGraphView::put_MousePointer(int32_t pointer) {
  mousePointer_ = pointer;
  applyCursor();
  return S_OK;
}

void CGraphView::applyCursor() {
  QCursor cursor;
  // The icon is looked at for the custom pointer alone; other pointers get a null image.
  const QImage icon = mousePointer_ == platform::mousepointer::kCustom ? pictureImageOf(mouseIcon_) : QImage();
  // When the number yields no cursor the window keeps the one it had, though get_MousePointer
  // returns the new number.
  if (platform::cursorOfPointer(mousePointer_, &icon, &cursor)) window_->setCursor(cursor);
}

HRESULT CGraphView::get_MousePointer(int32_t* pointer) { return give(mousePointer_, pointer); }

HRESULT CGraphView::put_AllowNodeDrag(VARIANT_BOOL v) {
  core_->allowNodeDrag = v != 0;
  changed("AllowNodeDrag");
  return S_OK;
}
HRESULT CGraphView::get_AllowNodeDrag(VARIANT_BOOL* v) { return give(toVariantBool(core_->allowNodeDrag), v); }
HRESULT CGraphView::put_AllowNodeLabelEdit(VARIANT_BOOL v) {
  core_->allowNodeLabelEdit = v != 0;
  changed("AllowNodeLabelEdit");
  return S_OK;
}
HRESULT CGraphView::get_AllowNodeLabelEdit(VARIANT_BOOL* v) { return give(toVariantBool(core_->allowNodeLabelEdit), v); }

HRESULT CGraphView::put_HideNodeSelection(VARIANT_BOOL* v) {
  if (v == nullptr) return E_POINTER;
  return guarded([&] {
    const bool wanted = *v != 0;
    if (wanted != core_->hideNodeSelection) {
      core_->hideNodeSelection = wanted;
      for (const auto& [key, node] : core_->nodes().items()) {
        // Unselected nodes look the same either way, so just the selected ones are refreshed.
        if (node->selected) core_->refreshNode(*node);
      }
    }
    // Runs even when the flag did not change, so setting the same value again still asks for a
    // refresh.
    core_->refresh(false);
    return S_OK;
  });
}
HRESULT CGraphView::get_HideNodeSelection(VARIANT_BOOL* v) { return give(toVariantBool(core_->hideNodeSelection), v); }

// Returns the keys of the selected nodes as an array of strings with lower bound 1: with two nodes
// selected the elements are 1 and 2. With none selected it is still an array, of length zero.
HRESULT CGraphView::get_SelectedNodes(VARIANT* keys) {
  if (keys == nullptr) return E_POINTER;
  const std::vector<std::string> selected = core_->selectedNodes();
  SAFEARRAY* array = SafeArrayCreateVector(VT_BSTR, 1, static_cast<uint32_t>(selected.size()));
  if (array == nullptr) return E_OUTOFMEMORY;
  for (size_t i = 0; i < selected.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i) + 1;
    BSTR key = toBstr(selected[i]);
    SafeArrayPutElement(array, &index, key);
    // The array stores its own copy of a string put into it, so the local one must be freed.
    SysFreeString(key);
  }
  // Overwrites the variant without clearing it, so the caller must not pass one that still owns
  // something.
  VariantInit(keys);
  keys->vt = VT_ARRAY | VT_BSTR;
  keys->parray = array;
  return S_OK;
}

HRESULT CGraphView::get_SelNodeCount(int32_t* count) { return give(core_->selNodeCount(), count); }

HRESULT CGraphView::put_Redraw(VARIANT_BOOL* v) {
  if (v == nullptr) return E_POINTER;
  return trapped("Let Redraw: ", [&] { setRedraw(*v != 0); });
}

// A single cached object made from the core's one arrow description, so a change made through it
// concerns all edges.
HRESULT CGraphView::get_EdgeArrow(EdgeArrow** out) {
  if (out == nullptr) return E_POINTER;
  if (arrow_ == nullptr) {
    const HRESULT hr = makeArrow(core_->arrow, &arrow_);
    if (FAILED(hr)) return hr;
  }
  *out = arrow_;
  arrow_->AddRef();
  return S_OK;
}

HRESULT CGraphView::put_GridSize(int32_t value) {
  return guarded([&] {
    if (value == core_->gridSize) return S_OK;
    // A negative size is dropped without an error: with a grid of 20, setting -5 leaves 20 and
    // notifies nobody.
    if (value >= 0) {
      core_->gridSize = value;
      changed("GridSize");
    }
    // The size shows on screen only while the grid is drawn, so a hidden grid needs no repaint.
    if (core_->showGrid) core_->refresh(true);
    return S_OK;
  });
}
HRESULT CGraphView::get_GridSize(int32_t* v) { return give(core_->gridSize, v); }

// Stores the flag and notifies the container even if it is unchanged; no repaint is asked for.
HRESULT CGraphView::put_SnapToGrid(VARIANT_BOOL* v) {
  if (v == nullptr) return E_POINTER;
  core_->snapToGrid = *v != 0;
  changed("SnapToGrid");
  return S_OK;
}
HRESULT CGraphView::get_SnapToGrid(VARIANT_BOOL* v) { return give(toVariantBool(core_->snapToGrid), v); }

HRESULT CGraphView::put_ShowGrid(VARIANT_BOOL* v) {
  if (v == nullptr) return E_POINTER;
  return guarded([&] {
    // Compared as truth values, so 1 and -1 both count as shown and neither repaints an already
    // visible grid.
    if ((*v != 0) == core_->showGrid) return S_OK;
    core_->showGrid = *v != 0;
    core_->refresh(true);
    changed("ShowGrid");
    return S_OK;
  });
}
HRESULT CGraphView::get_ShowGrid(VARIANT_BOOL* v) { return give(toVariantBool(core_->showGrid), v); }

HRESULT CGraphView::put_AllowSelection(VARIANT_BOOL* v) {
  if (v == nullptr) return E_POINTER;
  core_->allowSelection = *v != 0;
  changed("AllowSelection");
  return S_OK;
}
HRESULT CGraphView::get_AllowSelection(VARIANT_BOOL* v) { return give(toVariantBool(core_->allowSelection), v); }

HRESULT CGraphView::Refresh(VARIANT_BOOL clearFirst) {
  return guarded([&] { return (core_->refresh(clearFirst != 0), S_OK); });
}

HRESULT CGraphView::Clear() {
  return guarded([&] { return (core_->clear(), S_OK); });
}

HRESULT CGraphView::ScrollBy(int32_t dx, int32_t dy) {
  return guarded([&] { return (core_->scrollBy(dx, dy), S_OK); });
}

// A hit is returned as an automation object wrapped around the core's node; the caller owns the
// reference.
HRESULT CGraphView::NodeHitTest(float x, float y, GraphNode** node) {
  return guarded([&] { return wrapNode(core_->nodeHitTest(x, y), node); });
}

HRESULT CGraphView::EdgeHitTest(float x, float y, GraphEdge** edge) {
  return guarded([&] { return wrapEdge(core_->edgeHitTest(x, y), edge); });
}

HRESULT CGraphView::StartNodeLabelEdit() {
  return guarded([&] { return (core_->startNodeLabelEdit(), S_OK); });
}

HRESULT CGraphView::EndNodeLabelEdit() {
  return guarded([&] { return (core_->endNodeLabelEdit(), S_OK); });
}

HRESULT CGraphView::ShowAboutBox() {
  return guarded([&] {
    // The host may let go of the control while the box runs its own event loop.
    GraphView* self = this;
    self->AddRef();
    // Declared before the dialog, so it is destroyed after it: the dialog, whose parent is the
    // control's window, is gone before the last reference can be released.
    struct Release {
      GraphView* self;
      ~Release() { self->Release(); }
    } release{self};
    frmAbout about(window_.get());
    about.exec();
    return S_OK;
  });
}

HRESULT CGraphView::get_GraphHeight(int32_t* v) {
  return guarded([&] { return give(core_->graphHeight(), v); });
}

HRESULT CGraphView::get_GraphWidth(int32_t* v) {
  return guarded([&] { return give(core_->graphWidth(), v); });
}

namespace {

// The picture box an argument holds, as a new reference; null for anything else.
IPictureBox* pictureBoxArgument(const VARIANT* argument) {
  while (argument != nullptr && argument->vt == (VT_BYREF | VT_VARIANT)) argument = argument->pvarVal;
  // References to variants may be nested to any depth and are followed above until a real value or
  // a null pointer is left.
  if (argument == nullptr) return nullptr;
  IUnknown* object = nullptr;
  switch (argument->vt) {
    case VT_DISPATCH: object = argument->pdispVal; break;
    case VT_UNKNOWN: object = argument->punkVal; break;
    case VT_BYREF | VT_DISPATCH: object = argument->ppdispVal != nullptr ? *argument->ppdispVal : nullptr; break;
    case VT_BYREF | VT_UNKNOWN: object = argument->ppunkVal != nullptr ? *argument->ppunkVal : nullptr; break;
    default: return nullptr;
  }
  IPictureBox* box = nullptr;
  // A successful query supplies the new reference, which PrintToPictureBox must release.
  if (object == nullptr || FAILED(object->QueryInterface(IID_IPictureBox, reinterpret_cast<void**>(&box)))) return nullptr;
  return box;
}

// Turns a failed call into an exception, so a sequence of calls can stop at its first failure and
// be reported by trapped.
void check(HRESULT hr) {
  if (FAILED(hr)) throw ComError(hr);
}

}  // namespace

// Draws the graph into a picture box supplied by the client, resizing the box and changing its
// colours and fill on the way. The first failing step ends the work, and earlier changes to the
// box remain.
HRESULT CGraphView::PrintToPictureBox(VARIANT* pictureBox) {
  return trapped("PrintToPictureBox: ", [&] {
    IPictureBox* object = pictureBoxArgument(pictureBox);
    // Answering the interface is not enough: the painting needs the actual PictureBox behind it,
    // and an object without one is refused like any other wrong argument.
    PictureBox* box = object != nullptr ? pictureBoxOf(object) : nullptr;
    if (box == nullptr) {
      // The guard that releases the reference does not exist yet on this path, so it is released
      // by hand.
      if (object != nullptr) object->Release();
      throw GraphError(static_cast<int32_t>(kGraphViewError), "Parameter not a PictureBox");
    }
    // Declared before the device context, so the drawing is finished before the reference is given
    // up.
    struct Hold {
      IPictureBox* object;
      ~Hold() { object->Release(); }
    } hold{object};
    // Room for the whole graph and a margin, white on white, kept as an image.
    check(object->put_ScaleMode(kScalePixels));
    // The size is set in twips: a graph 190 pixels wide plus the margin of 10 makes 200, or 3000
    // twips at 15 per pixel.
    check(object->put_Width(static_cast<float>((core_->graphWidth() + 10) * twipsPerPixelX())));
    check(object->put_Height(static_cast<float>((core_->graphHeight() + 10) * twipsPerPixelY())));
    check(object->put_BackColor(0xFFFFFF));
    check(object->put_ForeColor(0x000000));
    check(object->put_FillStyle(kFillSolid));
    check(object->put_FillColor(0xFFFFFF));
    // Switched on before clearing and drawing, so that both end up in the kept image.
    check(object->put_PersistentImage(VARIANT_TRUE));
    check(object->Cls());
    PictureBox::DeviceContext dc(*box);
    if (dc.painter() == nullptr) throw ComError(E_UNEXPECTED);
    // No tile is passed, so the control's background picture is not part of the print.
    QtCanvas canvas(*dc.painter(), nullptr);
    core_->printTo(canvas);
  });
}

// Gives out the class factory through which clients create the control.
HRESULT graphViewClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CGraphView>(iid, out); }

}  // namespace graphview
