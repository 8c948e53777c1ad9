#pragma once
// Type library GraphViewLib: the graph view control, its nodes, edges, their collections, the
// arrow head and the events. Single-precision values of the library travel as double here.
#include "platform/com/connectionpoint.h"
#include "platform/com/dispatch.h"

inline constexpr GUID LIBID_GraphViewLib = {0xCFF1782E, 0x2B5A, 0x46EE, {0xBF, 0x46, 0x60, 0xDE, 0x00, 0x71, 0x40, 0x17}};
inline constexpr CLSID CLSID_GraphView = {0x44D88C1F, 0x823D, 0x40BE, {0xAF, 0xFE, 0x09, 0xB4, 0x5A, 0x0E, 0xC9, 0x61}};
inline constexpr IID IID_GraphView = {0x65B96F65, 0xDC00, 0x42EC, {0xBC, 0x29, 0xCE, 0x9C, 0xAC, 0x2B, 0x51, 0x8F}};
inline constexpr IID DIID_GraphViewEvents = {0xC396C6DD, 0xE307, 0x4BCD, {0x82, 0x04, 0x48, 0x70, 0xEB, 0x67, 0x5D, 0x13}};
inline constexpr CLSID CLSID_GraphNode = {0x5A24ED47, 0x6E62, 0x421D, {0x86, 0x70, 0xE1, 0xFD, 0xCE, 0x23, 0x7F, 0x94}};
inline constexpr IID IID_GraphNode = {0x5EBAB304, 0x28A2, 0x43A0, {0xAB, 0x77, 0x6D, 0xAA, 0x08, 0xA5, 0x89, 0xA6}};
inline constexpr CLSID CLSID_GraphEdge = {0xAEB6A81D, 0xC484, 0x40E6, {0xB6, 0x77, 0x8E, 0xDB, 0x99, 0x01, 0x1C, 0x4A}};
inline constexpr IID IID_GraphEdge = {0x4E527CED, 0x91DD, 0x440B, {0x9B, 0x6D, 0x09, 0x5A, 0x71, 0x9F, 0x86, 0xEB}};
inline constexpr CLSID CLSID_Nodes = {0x336BC8DE, 0x6E00, 0x44EB, {0x87, 0xCC, 0xFF, 0x93, 0x13, 0xB3, 0x46, 0x97}};
inline constexpr IID IID_Nodes = {0x2CF2EC13, 0x3B16, 0x445A, {0xB4, 0x06, 0x43, 0x7D, 0x83, 0x1B, 0x74, 0x2D}};
inline constexpr CLSID CLSID_Edges = {0xFE096040, 0xCDEA, 0x4DB7, {0x9D, 0x29, 0xD1, 0xE3, 0x6B, 0xF1, 0x74, 0xA5}};
inline constexpr IID IID_Edges = {0xA6BE7F6F, 0xEACE, 0x44DE, {0xA2, 0x73, 0xC7, 0x70, 0xF1, 0x76, 0x1C, 0x76}};
inline constexpr CLSID CLSID_IAmEditable = {0xFA2F25DD, 0x7211, 0x45E5, {0x8E, 0x27, 0x0B, 0x63, 0x51, 0xB5, 0x73, 0x9F}};
inline constexpr IID IID_IAmEditable = {0xCE364C4F, 0xA2DF, 0x4A86, {0x8B, 0x9D, 0xAD, 0x46, 0xD6, 0xB6, 0x2A, 0x66}};
inline constexpr CLSID CLSID_EdgeArrow = {0x6EFA424A, 0x5BFE, 0x414A, {0x96, 0x68, 0xE3, 0x3D, 0x90, 0x23, 0xC8, 0xD1}};
inline constexpr IID IID_EdgeArrow = {0x2D50CBE6, 0x8EA5, 0x4BF3, {0xAD, 0x9E, 0x7D, 0xC8, 0xA2, 0x01, 0x55, 0xAC}};

// The data of a drag: values by clipboard format (1 text, 15 a file list as paths separated by
// line feeds, other numbers the application's own formats).
inline constexpr IID IID_DataObject = {0x2334D2B1, 0x713E, 0x11CF, {0x8A, 0xE5, 0x00, 0xAA, 0x00, 0xC0, 0x09, 0x05}};
class DataObject : public IDispatch {
 public:
  virtual HRESULT Clear() = 0;
  virtual HRESULT GetData(int16_t format, VARIANT* data) = 0;
  virtual HRESULT GetFormat(int16_t format, VARIANT_BOOL* present) = 0;
  // A missing format stores the value as text.
  virtual HRESULT SetData(VARIANT value, VARIANT format) = 0;
};

// The control's own errors.
constexpr HRESULT kGraphViewError = static_cast<HRESULT>(0x80040000u);

class GraphNode : public IDispatch {
 public:
  virtual HRESULT put_x(int32_t value) = 0;
  virtual HRESULT get_x(int32_t* value) = 0;
  virtual HRESULT put_y(int32_t value) = 0;
  virtual HRESULT get_y(int32_t* value) = 0;
  virtual HRESULT put_Left(double value) = 0;
  virtual HRESULT get_Left(double* value) = 0;
  virtual HRESULT put_Top(double value) = 0;
  virtual HRESULT get_Top(double* value) = 0;
  virtual HRESULT put_Selected(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Selected(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_Width(int32_t* value) = 0;
  virtual HRESULT get_Height(int32_t* value) = 0;
  virtual HRESULT put_ImageIndex(int32_t value) = 0;
  virtual HRESULT get_ImageIndex(int32_t* value) = 0;
  virtual HRESULT put_Key(BSTR value) = 0;
  virtual HRESULT get_Key(BSTR* value) = 0;
  virtual HRESULT put_Label(BSTR value) = 0;
  virtual HRESULT get_Label(BSTR* value) = 0;
  virtual HRESULT put_ToolTipText(BSTR value) = 0;
  virtual HRESULT get_ToolTipText(BSTR* value) = 0;
  virtual HRESULT put_Tag(VARIANT value) = 0;
  virtual HRESULT putref_Tag(VARIANT value) = 0;
  virtual HRESULT get_Tag(VARIANT* value) = 0;
  virtual HRESULT Move(int32_t dx, int32_t dy) = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT EnsureVisible(VARIANT_BOOL* result) = 0;
};

class GraphEdge : public IDispatch {
 public:
  virtual HRESULT put_ToNode(BSTR value) = 0;
  virtual HRESULT get_ToNode(BSTR* value) = 0;
  virtual HRESULT put_FromNode(BSTR value) = 0;
  virtual HRESULT get_FromNode(BSTR* value) = 0;
  virtual HRESULT put_Label(BSTR value) = 0;
  virtual HRESULT get_Label(BSTR* value) = 0;
  virtual HRESULT put_Selected(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Selected(VARIANT_BOOL* value) = 0;
};

class Nodes : public IDispatch {
 public:
  // Label, Left, Top and Tag may be missing (VT_ERROR with DISP_E_PARAMNOTFOUND).
  virtual HRESULT Add(BSTR key, int32_t imageIndex, VARIANT label, VARIANT left, VARIANT top, VARIANT tag,
                      GraphNode** node) = 0;
  virtual HRESULT get_Item(VARIANT indexKey, GraphNode** node) = 0;
  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT Remove(VARIANT indexKey) = 0;
  virtual HRESULT get_NewEnum(IUnknown** enumerator) = 0;
  virtual HRESULT Clear() = 0;
};

class GraphView;

class Edges : public IDispatch {
 public:
  virtual HRESULT putref_TheControl(GraphView* control) = 0;
  virtual HRESULT get_TheControl(GraphView** control) = 0;
  virtual HRESULT Add(BSTR fromNode, BSTR toNode, GraphEdge** edge) = 0;
  virtual HRESULT get_Item(BSTR fromNode, BSTR toNode, GraphEdge** edge) = 0;
  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT Remove(BSTR fromNode, BSTR toNode) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT get_NewEnum(IUnknown** enumerator) = 0;
};

class EdgeArrow : public IDispatch {
 public:
  virtual HRESULT put_Tip(int32_t x, int32_t y) = 0;
  virtual HRESULT put_Width(int32_t value) = 0;
  virtual HRESULT get_Width(int32_t* value) = 0;
  virtual HRESULT put_Height(int32_t value) = 0;
  virtual HRESULT get_Height(int32_t* value) = 0;
  virtual HRESULT put_Indent(int32_t value) = 0;
  virtual HRESULT get_Indent(int32_t* value) = 0;
  virtual HRESULT put_ScaleFactor(double value) = 0;
  virtual HRESULT get_ScaleFactor(double* value) = 0;
  virtual HRESULT put_Angle(double value) = 0;
};

// A standard font object's six compared attributes and its two others.
class StdFont : public IDispatch {
 public:
  virtual HRESULT get_Bold(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Bold(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Italic(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Italic(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Name(BSTR* value) = 0;
  virtual HRESULT put_Name(BSTR value) = 0;
  virtual HRESULT get_Size(double* value) = 0;
  virtual HRESULT put_Size(double value) = 0;
  virtual HRESULT get_Strikethrough(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Strikethrough(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Underline(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Underline(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Weight(int32_t* value) = 0;
  virtual HRESULT put_Weight(int32_t value) = 0;
};
inline constexpr IID IID_StdFont = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

class GraphView : public IDispatch {
 public:
  virtual HRESULT putref_Picture(IDispatch* picture) = 0;
  virtual HRESULT get_hWnd(int32_t* value) = 0;
  virtual HRESULT get_hdc(int32_t* value) = 0;
  virtual HRESULT put_Enabled(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_ScaleHeight(int32_t* value) = 0;
  virtual HRESULT get_ScaleWidth(int32_t* value) = 0;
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
  virtual HRESULT get_SelectedNodes(VARIANT* keys) = 0;
  virtual HRESULT get_SelNodeCount(int32_t* count) = 0;
  virtual HRESULT put_Redraw(VARIANT_BOOL* value) = 0;
  virtual HRESULT get_EdgeArrow(EdgeArrow** arrow) = 0;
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
  virtual HRESULT NodeHitTest(double x, double y, GraphNode** node) = 0;
  virtual HRESULT EdgeHitTest(double x, double y, GraphEdge** edge) = 0;
  virtual HRESULT StartNodeLabelEdit() = 0;
  virtual HRESULT EndNodeLabelEdit() = 0;
  virtual HRESULT ShowAboutBox() = 0;
  virtual HRESULT get_GraphHeight(int32_t* value) = 0;
  virtual HRESULT get_GraphWidth(int32_t* value) = 0;
  virtual HRESULT PrintToPictureBox(VARIANT* pictureBox) = 0;
  virtual HRESULT get_EdgeSelectionColor(int32_t* color) = 0;
  virtual HRESULT put_EdgeSelectionColor(int32_t color) = 0;
};

// The property bag of the host's form: values by name; a value equal to its default need not be
// stored.
class IGraphPropertyBag {
 public:
  virtual ~IGraphPropertyBag() = default;
  // False when the bag holds no value of that name.
  virtual bool read(const char* name, VARIANT* value) = 0;
  virtual void write(const char* name, const VARIANT& value, const VARIANT& defaultValue) = 0;
};

// What the control asks of its container.
class IGraphViewSite {
 public:
  virtual ~IGraphViewSite() = default;
  virtual bool userMode() = 0;
  virtual std::string extenderName() = 0;
  // A persisted property changed (the container's change notification and dirty flag).
  virtual void propertyChanged(const char* name) = 0;
};
