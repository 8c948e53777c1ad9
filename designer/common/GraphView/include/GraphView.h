/*
 * Declares the abstract automation interface of the graph view control, with the ids under which
 * its class, interface and events are known. Calls return an HRESULT and hand results back through
 * a trailing pointer; a getter given a null pointer answers E_POINTER. A client normally reaches
 * nodes and edges through the two collections, sets appearance and behaviour through the
 * properties, and uses the methods for repainting, hit tests, label editing and printing. The
 * order of the virtual methods is the binary contract, so it must stay fixed.
 */
#pragma once
// The graph view control and its events.
#include "EdgeArrow.h"
#include "Edges.h"
#include "Nodes.h"

inline constexpr CLSID CLSID_GraphView = {0x44D88C1F, 0x823D, 0x40BE, {0xAF, 0xFE, 0x09, 0xB4, 0x5A, 0x0E, 0xC9, 0x61}};
inline constexpr IID IID_GraphView = {0x65B96F65, 0xDC00, 0x42EC, {0xBC, 0x29, 0xCE, 0x9C, 0xAC, 0x2B, 0x51, 0x8F}};
// Names the outgoing interface; a client passes it to FindConnectionPoint to receive the events.
inline constexpr IID DIID_GraphViewEvents = {0xC396C6DD, 0xE307, 0x4BCD, {0x82, 0x04, 0x48, 0x70, 0xEB, 0x67, 0x5D, 0x13}};

class GraphView : public IDispatch {
 public:
  virtual HRESULT putref_Picture(IDispatch* picture) = 0;
  virtual HRESULT get_hWnd(int32_t* value) = 0;
  virtual HRESULT get_hdc(int32_t* value) = 0;
  // The flag comes by address here, while some other boolean writes take it by value; the member
  // table needs a different thunk for each form.
  virtual HRESULT put_Enabled(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_ScaleHeight(int32_t* value) = 0;
  virtual HRESULT get_ScaleWidth(int32_t* value) = 0;
  // Repeated calls give the same collection object with a fresh reference, which the caller must
  // release.
  virtual HRESULT get_Nodes(Nodes** nodes) = 0;
  virtual HRESULT get_Edges(Edges** edges) = 0;
  virtual HRESULT putref_ImageList(VARIANT* list) = 0;
  virtual HRESULT put_ImageList(VARIANT* list) = 0;
  virtual HRESULT putref_NodeFont(IDispatch* font) = 0;
  virtual HRESULT get_NodeFont(IDispatch** font) = 0;
  virtual HRESULT putref_EdgeFont(IDispatch* font) = 0;
  virtual HRESULT get_EdgeFont(IDispatch** font) = 0;
  virtual HRESULT get_EdgeFontColor(int32_t* color) = 0;
  virtual HRESULT put_EdgeFontColor(int32_t color) = 0;
  virtual HRESULT get_NodeFontColor(int32_t* color) = 0;
  virtual HRESULT put_NodeFontColor(int32_t color) = 0;
  virtual HRESULT get_EdgeColor(int32_t* color) = 0;
  virtual HRESULT put_EdgeColor(int32_t color) = 0;
  virtual HRESULT get_BackColor(int32_t* color) = 0;
  virtual HRESULT put_BackColor(int32_t color) = 0;
  virtual HRESULT putref_MouseIcon(IDispatch* icon) = 0;
  virtual HRESULT get_MouseIcon(IDispatch** icon) = 0;
  virtual HRESULT put_MousePointer(int32_t pointer) = 0;
  virtual HRESULT get_MousePointer(int32_t* pointer) = 0;
  virtual HRESULT put_AllowNodeDrag(VARIANT_BOOL value) = 0;
  virtual HRESULT get_AllowNodeDrag(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_AllowNodeLabelEdit(VARIANT_BOOL value) = 0;
  virtual HRESULT get_AllowNodeLabelEdit(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_HideNodeSelection(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_HideNodeSelection(VARIANT_BOOL* value) = 0;
  // Yields an array of key strings with lower bound 1, of length zero when nothing is selected.
  virtual HRESULT get_SelectedNodes(VARIANT* keys) = 0;
  virtual HRESULT get_SelNodeCount(int32_t* count) = 0;
  virtual HRESULT put_Redraw(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_EdgeArrow(EdgeArrow** arrow) = 0;
  // A negative size is ignored and still reported as success.
  virtual HRESULT put_GridSize(int32_t value) = 0;
  virtual HRESULT get_GridSize(int32_t* value) = 0;
  virtual HRESULT put_SnapToGrid(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_SnapToGrid(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_ShowGrid(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_ShowGrid(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_AllowSelection(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_AllowSelection(VARIANT_BOOL* value) = 0;
  virtual HRESULT Refresh(VARIANT_BOOL clearFirst) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT ScrollBy(int32_t dx, int32_t dy) = 0;
  virtual HRESULT NodeHitTest(float x, float y, GraphNode** node) = 0;
  virtual HRESULT EdgeHitTest(float x, float y, GraphEdge** edge) = 0;
  virtual HRESULT StartNodeLabelEdit() = 0;
  virtual HRESULT EndNodeLabelEdit() = 0;
  virtual HRESULT ShowAboutBox() = 0;
  virtual HRESULT get_GraphHeight(int32_t* value) = 0;
  virtual HRESULT get_GraphWidth(int32_t* value) = 0;
  virtual HRESULT PrintToPictureBox(VARIANT* pictureBox) = 0;
  virtual HRESULT get_EdgeSelectionColor(int32_t* color) = 0;
  virtual HRESULT put_EdgeSelectionColor(int32_t color) = 0;
};
