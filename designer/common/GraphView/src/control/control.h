/*
 * Joins a graph core and its Qt window into one reference-counted COM object. A host calls in
 * through the automation members, the window's messages arrive through onMessage, and the core
 * calls back through the GraphEvents overrides, so control passes through the same object in both
 * directions. The container works beside automation: it supplies a site, has the properties set
 * up, read or written, and reports showing, hiding, focus and resizing. The object owns both
 * window and core, and what its plain accessors return is borrowed.
 */
#pragma once
// The graph view control as an automation object: the members of _GraphView over the core, the
// events of __GraphView through a connection point, its own window messages through the
// subclassing component, and the persisted properties.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "GraphViewLib.h"
#include "graphcore.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/objectbase.h"
#include "platform/com/typeinfo.h"
#include "platform/picturebox.h"
#include "graphwindow.h"
#include "qtpainting.h"

namespace graphview {

// 0x80040000 with the source "[GraphView ActiveX Control][<name>]  <text>".
HRESULT raiseControlError(const std::string& name, const std::string& text);
// An error text of the control's own (0x80040000) raised inside the core.
HRESULT raiseControlErrorText(const std::string& text);

class MessageClient;

// Several bases each bring their own IUnknown, so QueryInterface, AddRef and Release are declared
// again below as pure virtuals to give them one common declaration. That leaves the class
// abstract: it can't be created directly, only through a derived class that implements the three.
class CGraphView : public platform::ObjectRoot<platform::SingleThreaded>,
                   public platform::DispatchImpl<GraphView>,
                   public IConnectionPointContainer,
                   public IProvideClassInfo2,
                   public platform::SupportErrorInfoImpl<IID_GraphView>,
                   public GraphEvents {
 public:
  static constexpr bool allowsAggregation = false;
  CGraphView();
  ~CGraphView() override;
  // Returns an HRESULT, so a setup step that fails can be reported to the creator, which a
  // constructor can't do by return value.
  HRESULT finalConstruct() override;
  void finalRelease() override;
  // The result is an untyped pointer, so each interface must be cast to its own base before it is
  // returned. With multiple inheritance the bases lie at different addresses, and a plain cast of
  // this would give callers the wrong vtable.
  void* findInterface(REFIID iid);

  // ---- outside automation: the container's side
  void setSite(IGraphViewSite* site) { site_ = site; }
  QWidget* window() const { return window_.get(); }
  // Dereferences core_ without a check, as link() does, so both need a core that already exists
  // and has not been released.
  GraphCore& core() { return *core_; }
  // The weak pointer refers to a pointer to the core and does not keep the core alive. A holder
  // must lock it before each use and treat an empty result as a core that is gone.
  std::weak_ptr<GraphCore*> link() const { return core_->link(); }
  // Adds no reference. A caller that keeps the pointer beyond the object's known lifetime must
  // call AddRef itself.
  GraphView* graphView() { return this; }
  void initProperties();
  void readProperties(IGraphPropertyBag& bag);
  void writeProperties(IGraphPropertyBag& bag);
  void show();
  void hidden();
  void focusChanged(bool entered);
  void ambientChanged(const std::string& name);
  void resized();
  void terminate();
  // The window's messages the control asked for.
  int32_t onMessage(uint32_t message, uint32_t wParam, int32_t lParam);
  int32_t responseFor(uint32_t message) const;

  // ---- _GraphView
  HRESULT putref_Picture(IDispatch* picture) override;
  HRESULT get_hWnd(int32_t* value) override;
  HRESULT get_hdc(int32_t* value) override;
  // Some setters take their flag by pointer, as here, and others by value, as put_AllowNodeDrag
  // does. The signatures have to match the interface exactly, and override makes the compiler
  // reject one that drifts.
  HRESULT put_Enabled(VARIANT_BOOL* value) override;
  HRESULT get_Enabled(VARIANT_BOOL* value) override;
  HRESULT get_ScaleHeight(int32_t* value) override;
  HRESULT get_ScaleWidth(int32_t* value) override;
  HRESULT get_Nodes(Nodes** nodes) override;
  HRESULT get_Edges(Edges** edges) override;
  HRESULT putref_ImageList(VARIANT* list) override;
  HRESULT put_ImageList(VARIANT* list) override;
  HRESULT putref_NodeFont(IDispatch* font) override;
  HRESULT get_NodeFont(IDispatch** font) override;
  HRESULT putref_EdgeFont(IDispatch* font) override;
  HRESULT get_EdgeFont(IDispatch** font) override;
  HRESULT get_EdgeFontColor(int32_t* color) override;
  HRESULT put_EdgeFontColor(int32_t color) override;
  HRESULT get_NodeFontColor(int32_t* color) override;
  HRESULT put_NodeFontColor(int32_t color) override;
  HRESULT get_EdgeColor(int32_t* color) override;
  HRESULT put_EdgeColor(int32_t color) override;
  HRESULT get_BackColor(int32_t* color) override;
  HRESULT put_BackColor(int32_t color) override;
  HRESULT putref_MouseIcon(IDispatch* icon) override;
  HRESULT get_MouseIcon(IDispatch** icon) override;
  HRESULT put_MousePointer(int32_t pointer) override;
  HRESULT get_MousePointer(int32_t* pointer) override;
  HRESULT put_AllowNodeDrag(VARIANT_BOOL value) override;
  HRESULT get_AllowNodeDrag(VARIANT_BOOL* value) override;
  HRESULT put_AllowNodeLabelEdit(VARIANT_BOOL value) override;
  HRESULT get_AllowNodeLabelEdit(VARIANT_BOOL* value) override;
  HRESULT put_HideNodeSelection(VARIANT_BOOL* value) override;
  HRESULT get_HideNodeSelection(VARIANT_BOOL* value) override;
  HRESULT get_SelectedNodes(VARIANT* keys) override;
  HRESULT get_SelNodeCount(int32_t* count) override;
  HRESULT put_Redraw(VARIANT_BOOL* value) override;
  HRESULT get_EdgeArrow(EdgeArrow** arrow) override;
  HRESULT put_GridSize(int32_t value) override;
  HRESULT get_GridSize(int32_t* value) override;
  HRESULT put_SnapToGrid(VARIANT_BOOL* value) override;
  HRESULT get_SnapToGrid(VARIANT_BOOL* value) override;
  HRESULT put_ShowGrid(VARIANT_BOOL* value) override;
  HRESULT get_ShowGrid(VARIANT_BOOL* value) override;
  HRESULT put_AllowSelection(VARIANT_BOOL* value) override;
  HRESULT get_AllowSelection(VARIANT_BOOL* value) override;
  HRESULT Refresh(VARIANT_BOOL clearFirst) override;
  HRESULT Clear() override;
  HRESULT ScrollBy(int32_t dx, int32_t dy) override;
  HRESULT NodeHitTest(float x, float y, GraphNode** node) override;
  HRESULT EdgeHitTest(float x, float y, GraphEdge** edge) override;
  HRESULT StartNodeLabelEdit() override;
  HRESULT EndNodeLabelEdit() override;
  HRESULT ShowAboutBox() override;
  HRESULT get_GraphHeight(int32_t* value) override;
  HRESULT get_GraphWidth(int32_t* value) override;
  HRESULT PrintToPictureBox(VARIANT* pictureBox) override;
  HRESULT get_EdgeSelectionColor(int32_t* color) override;
  HRESULT put_EdgeSelectionColor(int32_t color) override;

  // ---- IConnectionPointContainer
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // ---- IProvideClassInfo2
  HRESULT GetClassInfo(ITypeInfo** info) override;
  // The kind is a standard GUIDKIND value. A host passes GUIDKIND_DEFAULT_SOURCE_DISP_IID, which
  // is 1, to learn which event interface it should connect to.
  HRESULT GetGUID(uint32_t kind, GUID* guid) override;
  // IUnknown of the extra interfaces goes to the object's own.
  HRESULT QueryInterface(REFIID iid, void** object) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  // ---- events of the core, raised to the host
  void SelChange() override;
  // Arguments passed as non-const references in these events carry answers back: whatever cancel
  // holds on return is what the core sees. In AfterNodeLabelEdit the new label can be replaced
  // too, while the old one is read-only.
  void BeforeNodeLabelEdit(const std::string& label, bool& cancel) override;
  void AfterNodeLabelEdit(const std::string& oldLabel, std::string& newLabel, bool& cancel) override;
  void NodeMoved(const NodePtr& node) override;
  void KeyDown(int16_t& keyCode, int16_t& shift) override;
  void KeyPress(int16_t& keyAscii) override;
  void KeyUp(int16_t& keyCode, int16_t& shift) override;
  void MouseDown(int16_t& button, int16_t& shift, float& x, float& y) override;
  void MouseMove(int16_t& button, int16_t& shift, float& x, float& y) override;
  void MouseUp(int16_t& button, int16_t& shift, float& x, float& y) override;
  void DblClick() override;
  void OLEStartDrag(DataObject& data, int32_t& allowedEffects) override;
  void OLESetData(DataObject& data, int16_t& dataFormat) override;
  void OLEGiveFeedback(int32_t& effect, bool& defaultCursors) override;
  void OLECompleteDrag(int32_t& effect) override;
  void OLEDragDrop(DataObject& data, int32_t& effect, int16_t& button, int16_t& shift, float& x, float& y) override;
  void OLEDragOver(DataObject& data, int32_t& effect, int16_t& button, int16_t& shift, float& x, float& y,
                   int16_t& state) override;

  // Runs a routine of the control's trap: any failure is reported as the control's error with
  // the routine's text.
  template <class Body>
  HRESULT trapped(const char* routine, Body&& body) noexcept {
    try {
      // The body's return value is dropped, so a routine signals failure only by throwing. A body
      // that merely returns a failing HRESULT would still yield S_OK here.
      body();
      return S_OK;
    } catch (...) {
      // Called while the exception is still being handled, so the callee can rethrow it to find
      // its type. Nothing may escape from there, because both functions are noexcept and an
      // exception leaving either would end the process.
      return reportTrapped(routine);
    }
  }
  HRESULT reportTrapped(const char* routine) noexcept;
  std::string controlName() const;

 private:
  bool runMode() const;
  void changed(const char* name);
  void fire(DISPID id, std::vector<VARIANT>& argumentsInOrder);
  void subclassOwnWindow();
  void unsubclassOwnWindow();
  void setEnabled(bool value);
  void setRedraw(bool value);
  void setBackColor(uint32_t color);
  // Automation passes colours as signed 32-bit numbers while the members are unsigned. A colour
  // with the top bit set, such as 0x80000005, arrives as -2147483643, and converting it to
  // uint32_t gives the same bits back.
  void setColor(uint32_t& member, int32_t color);
  HRESULT setImageList(VARIANT* list);
  // Takes the shared pointer itself by reference, so the routine can put another font in its place
  // and not only alter the current one.
  HRESULT setFont(std::shared_ptr<Font>& target, IDispatch* font, bool report);
  // The window's cursor from MousePointer, and from MouseIcon when that is custom.
  void applyCursor();
  void paintMessage();
  void trace(const std::string& text) const;

  std::unique_ptr<GraphWindow> window_;
  // Declared after window_, so it is destroyed first if neither is reset earlier. Keep this order
  // if the core may still use the window while it is torn down.
  std::unique_ptr<GraphCore> core_;
  platform::ConnectionPoint events_;
  // setSite stores the bare pointer and takes no reference, so the site must outlive its use here
  // or be replaced with null first.
  IGraphViewSite* site_ = nullptr;
  GSubClass* subclass_ = nullptr;
  MessageClient* messages_ = nullptr;
  bool subclassed_ = false;
  // These object pointers are raw, so the members' destruction releases nothing. A reference held
  // in one of them has to be given up explicitly.
  Nodes* nodes_ = nullptr;
  Edges* edges_ = nullptr;
  EdgeArrow* arrow_ = nullptr;
  IDispatch* nodeFontObject_ = nullptr;
  IDispatch* edgeFontObject_ = nullptr;
  IDispatch* mouseIcon_ = nullptr;
  int32_t mousePointer_ = 0;
  // Holds the background picture's tile; made on first use.
  platform::PictureBox& backgroundBox();
  // A QPointer turns null by itself when the widget is deleted elsewhere, for example by its Qt
  // parent, so it must be tested before each use.
  QPointer<platform::PictureBox> picBackground_;
  QtTextMetrics metrics_;
};

HRESULT graphViewClassObject(REFIID iid, void** out);

}  // namespace graphview
