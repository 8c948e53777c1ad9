#include "objects.h"

#include <vector>

#include "control.h"
#include "platform/com/enumvariant.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "typelib.h"

namespace graphview {

using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;
using platform::PARAMFLAG_FIN;
using platform::PARAMFLAG_FOPT;

HRESULT raiseNumbered(int32_t number, const std::string& description) {
  platform::reportErrorInfo(GUID_NULL, "GraphViewLib", description);
  return static_cast<HRESULT>(0x800A0000u | static_cast<uint32_t>(number & 0xFFFF));
}

HRESULT currentFailure() noexcept {
  try {
    throw;
  } catch (const GraphError& e) {
    if (static_cast<uint32_t>(e.number()) == 0x80040000u) return raiseControlErrorText(e.what());
    return raiseNumbered(e.number(), e.what());
  } catch (const OverflowError&) {
    return raiseNumbered(kErrOverflow, "Overflow");
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    return raiseNumbered(kErrInvalidArgument, e.what());
  } catch (...) {
    return E_FAIL;
  }
}

GraphCore& controlOf(const std::weak_ptr<GraphCore*>& link) {
  const auto alive = link.lock();
  if (alive == nullptr || *alive == nullptr) throw GraphError(static_cast<int32_t>(0x80040000u), "The control has ended");
  return **alive;
}

namespace {

bool isMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

std::string textOf(const VARIANT& argument) {
  const VARIANT& v = argument.vt == (VT_BYREF | VT_VARIANT) ? *argument.pvarVal : argument;
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR))) throw GraphError(13, "Type mismatch");
  std::string text = platform::fromBstr(converted.bstrVal);
  VariantClear(&converted);
  return text;
}

int32_t int32Of(const VARIANT& argument) {
  const VARIANT& v = argument.vt == (VT_BYREF | VT_VARIANT) ? *argument.pvarVal : argument;
  VARIANT converted;
  VariantInit(&converted);
  const HRESULT hr = VariantChangeType(&converted, &v, 0, VT_I4);
  if (hr == DISP_E_OVERFLOW) throw OverflowError();
  if (FAILED(hr)) throw GraphError(13, "Type mismatch");
  return converted.lVal;
}

HRESULT outText(const std::string& text, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = platform::toBstr(text);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

// ---- StdFont

constexpr DISPID kFontName = 0, kFontSize = 2, kFontBold = 3, kFontItalic = 4, kFontUnderline = 5,
                 kFontStrikethrough = 6, kFontWeight = 7;
const DispParam kBoolParam[] = {{nullptr, VT_BOOL, PARAMFLAG_FIN, nullptr}};
const DispParam kTextParam[] = {{nullptr, VT_BSTR, PARAMFLAG_FIN, nullptr}};
const DispParam kDoubleParam[] = {{nullptr, VT_R8, PARAMFLAG_FIN, nullptr}};
const DispParam kSingleParam[] = {{nullptr, VT_R4, PARAMFLAG_FIN, nullptr}};
const DispParam kIntParam[] = {{nullptr, VT_I4, PARAMFLAG_FIN, nullptr}};
const DispMember kFontMembers[] = {
    {"Name", kFontName, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "", dispThunk<&StdFont::get_Name>},
    {"Name", kFontName, DISPATCH_PROPERTYPUT, kTextParam, VT_EMPTY, false, "", dispThunk<&StdFont::put_Name>},
    {"Size", kFontSize, DISPATCH_PROPERTYGET, {}, VT_R8, false, "", dispThunk<&StdFont::get_Size>},
    {"Size", kFontSize, DISPATCH_PROPERTYPUT, kDoubleParam, VT_EMPTY, false, "", dispThunk<&StdFont::put_Size>},
    {"Bold", kFontBold, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "", dispThunk<&StdFont::get_Bold>},
    {"Bold", kFontBold, DISPATCH_PROPERTYPUT, kBoolParam, VT_EMPTY, false, "", dispThunk<&StdFont::put_Bold>},
    {"Italic", kFontItalic, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "", dispThunk<&StdFont::get_Italic>},
    {"Italic", kFontItalic, DISPATCH_PROPERTYPUT, kBoolParam, VT_EMPTY, false, "", dispThunk<&StdFont::put_Italic>},
    {"Underline", kFontUnderline, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "", dispThunk<&StdFont::get_Underline>},
    {"Underline", kFontUnderline, DISPATCH_PROPERTYPUT, kBoolParam, VT_EMPTY, false, "",
     dispThunk<&StdFont::put_Underline>},
    {"Strikethrough", kFontStrikethrough, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "",
     dispThunk<&StdFont::get_Strikethrough>},
    {"Strikethrough", kFontStrikethrough, DISPATCH_PROPERTYPUT, kBoolParam, VT_EMPTY, false, "",
     dispThunk<&StdFont::put_Strikethrough>},
    {"Weight", kFontWeight, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&StdFont::get_Weight>},
    {"Weight", kFontWeight, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, "", dispThunk<&StdFont::put_Weight>},
};
const platform::DispInterface kFontTable = {"Font", &IID_StdFont, "", kFontMembers};

class CStdFont : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<StdFont> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CStdFont(std::shared_ptr<Font> font) : DispatchImpl(kFontTable), font_(std::move(font)) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_StdFont) return static_cast<StdFont*>(this);
    return nullptr;
  }
  HRESULT get_Bold(VARIANT_BOOL* v) override { return out(v, font_->bold); }
  HRESULT put_Bold(VARIANT_BOOL v) override { return in(font_->bold, v); }
  HRESULT get_Italic(VARIANT_BOOL* v) override { return out(v, font_->italic); }
  HRESULT put_Italic(VARIANT_BOOL v) override { return in(font_->italic, v); }
  HRESULT get_Name(BSTR* v) override { return outText(font_->name, v); }
  HRESULT put_Name(BSTR v) override {
    font_->name = platform::fromBstr(v);
    return S_OK;
  }
  HRESULT get_Size(double* v) override {
    if (v == nullptr) return E_POINTER;
    *v = font_->size;
    return S_OK;
  }
  HRESULT put_Size(double v) override {
    font_->size = v;
    return S_OK;
  }
  HRESULT get_Strikethrough(VARIANT_BOOL* v) override { return out(v, font_->strikethrough); }
  HRESULT put_Strikethrough(VARIANT_BOOL v) override { return in(font_->strikethrough, v); }
  HRESULT get_Underline(VARIANT_BOOL* v) override { return out(v, font_->underline); }
  HRESULT put_Underline(VARIANT_BOOL v) override { return in(font_->underline, v); }
  HRESULT get_Weight(int32_t* v) override {
    if (v == nullptr) return E_POINTER;
    *v = font_->weight;
    return S_OK;
  }
  HRESULT put_Weight(int32_t v) override {
    font_->weight = v;
    return S_OK;
  }

 private:
  static HRESULT out(VARIANT_BOOL* target, bool value) {
    if (target == nullptr) return E_POINTER;
    *target = platform::toVariantBool(value);
    return S_OK;
  }
  static HRESULT in(bool& target, VARIANT_BOOL value) {
    target = value != 0;
    return S_OK;
  }
  std::shared_ptr<Font> font_;
};

// ---- EdgeArrow

HRESULT tipThunk(void* self, VARIANT* slots) {
  return guarded([&] {
    // The point comes as its 64-bit pair (x low, y high) or as a two-element array of numbers.
    const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
    if (v.vt == (VT_ARRAY | VT_I4) || v.vt == (VT_ARRAY | VT_VARIANT)) {
      int32_t lower = 0;
      SafeArrayGetLBound(v.parray, 1, &lower);
      VARIANT x;
      VARIANT y;
      VariantInit(&x);
      VariantInit(&y);
      int32_t index = lower;
      if (v.vt == (VT_ARRAY | VT_I4)) {
        int32_t xs = 0;
        int32_t ys = 0;
        SafeArrayGetElement(v.parray, &index, &xs);
        ++index;
        SafeArrayGetElement(v.parray, &index, &ys);
        return static_cast<EdgeArrow*>(self)->put_Tip(xs, ys);
      }
      SafeArrayGetElement(v.parray, &index, &x);
      ++index;
      SafeArrayGetElement(v.parray, &index, &y);
      const HRESULT hr = static_cast<EdgeArrow*>(self)->put_Tip(int32Of(x), int32Of(y));
      VariantClear(&x);
      VariantClear(&y);
      return hr;
    }
    if (v.vt == VT_CY) {
      return static_cast<EdgeArrow*>(self)->put_Tip(static_cast<int32_t>(v.cyVal.s.Lo), v.cyVal.s.Hi);
    }
    return static_cast<HRESULT>(DISP_E_TYPEMISMATCH);
  });
}

const DispParam kVariantParam[] = {{nullptr, VT_VARIANT, PARAMFLAG_FIN, nullptr}};
const DispMember kArrowMembers[] = {
    {"Tip", 0x68030005, DISPATCH_PROPERTYPUT, kVariantParam, VT_EMPTY, false, "", tipThunk},
    {"Width", 0x68030004, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, "", dispThunk<&EdgeArrow::put_Width>},
    {"Width", 0x68030004, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&EdgeArrow::get_Width>},
    {"Height", 0x68030003, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, "", dispThunk<&EdgeArrow::put_Height>},
    {"Height", 0x68030003, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&EdgeArrow::get_Height>},
    {"Indent", 0x68030002, DISPATCH_PROPERTYPUT, kIntParam, VT_EMPTY, false, "", dispThunk<&EdgeArrow::put_Indent>},
    {"Indent", 0x68030002, DISPATCH_PROPERTYGET, {}, VT_I4, false, "", dispThunk<&EdgeArrow::get_Indent>},
    {"ScaleFactor", 0x68030001, DISPATCH_PROPERTYPUT, kSingleParam, VT_EMPTY, false, "",
     dispThunk<&EdgeArrow::put_ScaleFactor>},
    {"ScaleFactor", 0x68030001, DISPATCH_PROPERTYGET, {}, VT_R4, false, "", dispThunk<&EdgeArrow::get_ScaleFactor>},
    {"Angle", 0x68030000, DISPATCH_PROPERTYPUT, kDoubleParam, VT_EMPTY, false, "", dispThunk<&EdgeArrow::put_Angle>},
};
}  // namespace

const platform::DispInterface kEdgeArrowTable = {"_EdgeArrow", &IID_EdgeArrow, "", kArrowMembers};

namespace {

class CEdgeArrow : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<EdgeArrow> {
 public:
  static constexpr bool allowsAggregation = false;
  CEdgeArrow() : DispatchImpl(kEdgeArrowTable), shape_(std::make_shared<ArrowShape>()) {}
  explicit CEdgeArrow(std::shared_ptr<ArrowShape> shape) : DispatchImpl(kEdgeArrowTable), shape_(std::move(shape)) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_EdgeArrow) return static_cast<EdgeArrow*>(this);
    return nullptr;
  }
  HRESULT put_Tip(int32_t x, int32_t y) override {
    return guarded([&] {
      shape_->tip = Point{x, y};
      shape_->polygon();  // the polygon is rebuilt at once; a value out of range fails here
      return S_OK;
    });
  }
  HRESULT put_Width(int32_t v) override { return set(shape_->width, v); }
  HRESULT get_Width(int32_t* v) override { return get(shape_->width, v); }
  HRESULT put_Height(int32_t v) override { return set(shape_->height, v); }
  HRESULT get_Height(int32_t* v) override { return get(shape_->height, v); }
  HRESULT put_Indent(int32_t v) override { return set(shape_->indent, v); }
  HRESULT get_Indent(int32_t* v) override { return get(shape_->indent, v); }
  HRESULT put_ScaleFactor(float v) override {
    shape_->scaleFactor = v;
    return S_OK;
  }
  HRESULT get_ScaleFactor(float* v) override {
    if (v == nullptr) return E_POINTER;
    *v = shape_->scaleFactor;
    return S_OK;
  }
  HRESULT put_Angle(double v) override {
    shape_->angle = v;
    return S_OK;
  }

 private:
  static HRESULT set(int32_t& target, int32_t v) {
    target = v;
    return S_OK;
  }
  static HRESULT get(int32_t value, int32_t* v) {
    if (v == nullptr) return E_POINTER;
    *v = value;
    return S_OK;
  }
  std::shared_ptr<ArrowShape> shape_;
};

// ---- GraphNode

HRESULT tagPutThunk(void* self, VARIANT* slots) {
  const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
  return static_cast<GraphNode*>(self)->put_Tag(v);
}
HRESULT tagPutRefThunk(void* self, VARIANT* slots) {
  const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
  return static_cast<GraphNode*>(self)->putref_Tag(v);
}

const DispParam kMoveParams[] = {{"dx", VT_I4, PARAMFLAG_FIN, nullptr}, {"dy", VT_I4, PARAMFLAG_FIN, nullptr}};
constexpr const char* kXHelp = "The absolute position in graph coordinates.";
constexpr const char* kLeftHelp = "The relative position in the client area.";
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
  const HRESULT hr = static_cast<IAmEditable*>(self)->get_TextRect(&rect);
  if (FAILED(hr)) return hr;
  SAFEARRAY* array = SafeArrayCreateVector(VT_I4, 0, 4);
  if (array == nullptr) return E_OUTOFMEMORY;
  const int32_t values[] = {rect.left, rect.top, rect.right, rect.bottom};
  for (int32_t i = 0; i < 4; ++i) SafeArrayPutElement(array, &i, const_cast<int32_t*>(&values[i]));
  VARIANT* result = slots[0].vt == (VT_BYREF | VT_VARIANT) ? slots[0].pvarVal : &slots[0];
  VariantInit(result);
  result->vt = VT_ARRAY | VT_I4;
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
  CGraphNode& node_;
};

class CGraphNode : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<GraphNode> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CGraphNode(NodePtr node) : DispatchImpl(kGraphNodeTable), node_(std::move(node)), editable_(*this) {
    node_->wrapper = this;
  }
  ~CGraphNode() override {
    if (node_->wrapper == this) node_->wrapper = nullptr;
  }
  const NodePtr& node() const { return node_; }
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_GraphNode) return static_cast<GraphNode*>(this);
    if (iid == IID_IAmEditable) return static_cast<IAmEditable*>(&editable_);
    if (iid == CLSID_GraphNode) return this;  // finds the node behind an object of this library
    return nullptr;
  }
  HRESULT put_x(int32_t v) override { return guarded([&] { return (controlOf(node_->owner).setNodeX(*node_, v), S_OK); }); }
  HRESULT get_x(int32_t* v) override { return get(node_->x, v); }
  HRESULT put_y(int32_t v) override { return guarded([&] { return (controlOf(node_->owner).setNodeY(*node_, v), S_OK); }); }
  HRESULT get_y(int32_t* v) override { return get(node_->y, v); }
  HRESULT put_Left(float v) override {
    return guarded([&] { return (controlOf(node_->owner).setNodeLeft(*node_, v), S_OK); });
  }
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
    try {
      *v = controlOf(node_->owner).nodeWidth();
    } catch (...) {
      *v = 0;
    }
    return S_OK;
  }
  HRESULT get_Height(int32_t* v) override {
    if (v == nullptr) return E_POINTER;
    try {
      *v = controlOf(node_->owner).nodeHeight();
    } catch (...) {
      *v = 0;
    }
    return S_OK;
  }
  HRESULT put_ImageIndex(int32_t v) override {
    node_->imageIndex = v - 1;
    return S_OK;
  }
  HRESULT get_ImageIndex(int32_t* v) override { return get(node_->imageIndex + 1, v); }
  HRESULT put_Key(BSTR v) override {
    return guarded([&] {
      const std::string key = platform::fromBstr(v);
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
  HRESULT put_Tag(VARIANT v) override { return VariantCopyInd(&node_->tag, &v); }
  HRESULT putref_Tag(VARIANT v) override { return VariantCopyInd(&node_->tag, &v); }
  HRESULT get_Tag(VARIANT* v) override {
    if (v == nullptr) return E_POINTER;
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
HRESULT EditableNode::QueryInterface(REFIID iid, void** object) {
  return static_cast<GraphNode&>(node_).QueryInterface(iid, object);
}
ULONG EditableNode::AddRef() { return static_cast<GraphNode&>(node_).AddRef(); }
ULONG EditableNode::Release() { return static_cast<GraphNode&>(node_).Release(); }
HRESULT EditableNode::put_IsBeingEditted(VARIANT_BOOL v) {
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
  return guarded([&] { return (controlOf(node_.node()->owner).setNodeEditLabel(*node_.node(), platform::fromBstr(v)), S_OK); });
}
HRESULT EditableNode::get_Label(BSTR* v) { return outText(node_.node()->label, v); }
HRESULT EditableNode::get_Font(IDispatch** font) {
  return guarded([&] { return controlOf(node_.node()->owner).nodeFontObject(font); });
}
HRESULT EditableNode::get_TextRect(EditableRect* rect) {
  if (rect == nullptr) return E_POINTER;
  return guarded([&] {
    const Rect label = controlOf(node_.node()->owner).labelRect(*node_.node());
    *rect = EditableRect{label.left, label.top, label.right, label.bottom};
    return S_OK;
  });
}
HRESULT EditableNode::Refresh() { return static_cast<GraphNode&>(node_).Refresh(); }

// ---- GraphEdge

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

class CGraphEdge : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<GraphEdge> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CGraphEdge(EdgePtr edge) : DispatchImpl(kGraphEdgeTable), edge_(std::move(edge)) { edge_->wrapper = this; }
  ~CGraphEdge() override {
    if (edge_->wrapper == this) edge_->wrapper = nullptr;
  }
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_GraphEdge) return static_cast<GraphEdge*>(this);
    return nullptr;
  }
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

// ---- Nodes

HRESULT nodesRemoveThunk(void* self, VARIANT* slots) {
  return static_cast<Nodes*>(self)->Remove(slots[0]);
}
const DispParam kAddParams[] = {{"Key", VT_BSTR, PARAMFLAG_FIN, nullptr},
                                {"ImageIndex", VT_I4, PARAMFLAG_FIN, nullptr},
                                {"Label", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                {"Left", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                {"Top", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                {"Tag", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr}};
const DispParam kIndexKeyParam[] = {{"vntIndexKey", VT_VARIANT, PARAMFLAG_FIN, nullptr}};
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

class CNodes : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<Nodes> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CNodes(std::weak_ptr<GraphCore*> link) : DispatchImpl(kNodesTable), link_(std::move(link)) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_Nodes) return static_cast<Nodes*>(this);
    return nullptr;
  }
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
      VariantCopyInd(&node->tag, &value);
      return wrapNode(node, out);
    });
  }
  HRESULT get_Item(VARIANT indexKey, GraphNode** out) override {
    return guarded([&] {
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
    return guarded([&] { return (controlOf(link_).removeNode(textOf(indexKey)), S_OK); });
  }
  HRESULT get_NewEnum(IUnknown** out) override {
    return guarded([&] {
      std::vector<VARIANT> items;
      for (const auto& [key, node] : controlOf(link_).nodes().items()) {
        VARIANT v;
        VariantInit(&v);
        GraphNode* wrapped = nullptr;
        if (SUCCEEDED(wrapNode(node, &wrapped))) {
          v.vt = VT_DISPATCH;
          v.pdispVal = wrapped;
        }
        items.push_back(v);
      }
      return platform::createSnapshotEnum(std::move(items), out);
    });
  }
  HRESULT Clear() override {
    return guarded([&] {
      GraphCore& core = controlOf(link_);
      for (const auto& [key, node] : core.nodes().items()) node->inGraph = false;
      core.nodes().clear();
      core.geometryChanged();
      return S_OK;
    });
  }

 private:
  std::weak_ptr<GraphCore*> link_;
};

// ---- Edges

HRESULT theControlThunk(void* self, VARIANT* slots) {
  IUnknown* object = slots[0].vt == VT_DISPATCH ? slots[0].pdispVal : slots[0].vt == VT_UNKNOWN ? slots[0].punkVal : nullptr;
  GraphView* control = nullptr;
  if (object != nullptr && FAILED(object->QueryInterface(IID_GraphView, reinterpret_cast<void**>(&control))))
    return DISP_E_TYPEMISMATCH;
  const HRESULT hr = static_cast<Edges*>(self)->putref_TheControl(control);
  if (control != nullptr) control->Release();
  return hr;
}
const DispParam kControlParam[] = {{nullptr, VT_DISPATCH, PARAMFLAG_FIN, nullptr}};
const DispParam kPairParams[] = {{"FromNode", VT_BSTR, PARAMFLAG_FIN, nullptr},
                                 {"ToNode", VT_BSTR, PARAMFLAG_FIN, nullptr}};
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
    CGraphView* own = controlBehind(control);
    if (own == nullptr) return raiseNumbered(kErrInvalidArgument, "Invalid procedure call or argument");
    link_ = own->link();
    control_ = own;
    return S_OK;
  }
  HRESULT get_TheControl(GraphView** out) override {
    return guarded([&] {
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
    return guarded([&] { return (controlOf(link_).removeEdge(platform::fromBstr(from), platform::fromBstr(to)), S_OK); });
  }
  HRESULT Clear() override {
    return guarded([&] {
      GraphCore& core = controlOf(link_);
      for (const auto& [key, edge] : core.edges().items()) edge->inGraph = false;
      core.edges().clear();
      return S_OK;
    });
  }
  HRESULT get_NewEnum(IUnknown** out) override {
    return guarded([&] {
      std::vector<VARIANT> items;
      for (const auto& [key, edge] : controlOf(link_).edges().items()) {
        VARIANT v;
        VariantInit(&v);
        GraphEdge* wrapped = nullptr;
        if (SUCCEEDED(wrapEdge(edge, &wrapped))) {
          v.vt = VT_DISPATCH;
          v.pdispVal = wrapped;
        }
        items.push_back(v);
      }
      return platform::createSnapshotEnum(std::move(items), out);
    });
  }

 private:
  std::weak_ptr<GraphCore*> link_;
  CGraphView* control_;  // valid while the link holds: the link ends with the control
};

// ---- DataObject

HRESULT setDataThunk(void* self, VARIANT* slots) {
  return static_cast<::DataObject*>(self)->SetData(slots[0], slots[1]);
}
const DispParam kFormatParam[] = {{"Format", VT_I2, PARAMFLAG_FIN, nullptr}};
const DispParam kSetDataParams[] = {{"Value", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr},
                                    {"Format", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT, nullptr}};
const DispMember kDataMembers[] = {
    {"Clear", 1, DISPATCH_METHOD, {}, VT_EMPTY, false, "", dispThunk<&::DataObject::Clear>},
    {"GetData", 2, DISPATCH_METHOD, kFormatParam, VT_VARIANT, false, "", dispThunk<&::DataObject::GetData>},
    {"GetFormat", 3, DISPATCH_METHOD, kFormatParam, VT_BOOL, false, "", dispThunk<&::DataObject::GetFormat>},
    {"SetData", 4, DISPATCH_METHOD, kSetDataParams, VT_EMPTY, false, "", setDataThunk},
};
const platform::DispInterface kDataTable = {"DataObject", &IID_DataObject, "", kDataMembers};

class CDataObject : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<::DataObject> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CDataObject(const graphview::DataObject& data) : DispatchImpl(kDataTable), data_(data) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_DataObject) return static_cast<::DataObject*>(this);
    return nullptr;
  }
  const graphview::DataObject& data() const { return data_; }
  HRESULT Clear() override {
    data_.clear();
    return S_OK;
  }
  HRESULT GetData(int16_t format, VARIANT* out) override {
    if (out == nullptr) return E_POINTER;
    VariantInit(out);
    auto found = data_.data.find(format);
    if (found == data_.data.end()) return raiseNumbered(461, "Specified format doesn't match format of data");
    out->vt = VT_BSTR;
    out->bstrVal = platform::toBstr(found->second);
    return S_OK;
  }
  HRESULT GetFormat(int16_t format, VARIANT_BOOL* present) override {
    if (present == nullptr) return E_POINTER;
    *present = platform::toVariantBool(data_.data.count(format) != 0);
    return S_OK;
  }
  HRESULT SetData(VARIANT value, VARIANT format) override {
    return guarded([&] {
      const int16_t number = isMissing(format) ? int16_t{1} : static_cast<int16_t>(int32Of(format));
      // A value left out promises the format; the drop target asks for it through OLESetData.
      data_.data[number] = isMissing(value) ? std::string() : textOf(value);
      return S_OK;
    });
  }

 private:
  graphview::DataObject data_;
};

}  // namespace

HRESULT makeDataObject(const graphview::DataObject& data, ::DataObject** out) {
  if (out == nullptr) return E_POINTER;
  platform::ComObject<CDataObject>* object = nullptr;
  const HRESULT hr = platform::makeObject<CDataObject>(&object, data);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

void copyBack(::DataObject* object, graphview::DataObject& data) {
  if (object == nullptr) return;
  data = static_cast<CDataObject*>(static_cast<platform::ComObject<CDataObject>*>(object))->data();
}

HRESULT makeFont(const std::shared_ptr<Font>& font, IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  platform::ComObject<CStdFont>* object = nullptr;
  const HRESULT hr = platform::makeObject<CStdFont>(&object, font);
  if (FAILED(hr)) return hr;
  *out = static_cast<StdFont*>(object);
  return S_OK;
}

bool readFont(IDispatch* object, Font& font) {
  if (object == nullptr) return false;
  auto read = [&](DISPID id, VARTYPE vt, VARIANT& out) {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VariantInit(&out);
    VARIANT raw;
    VariantInit(&raw);
    if (FAILED(object->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &raw, nullptr, nullptr))) return false;
    const HRESULT hr = VariantChangeType(&out, &raw, 0, vt);
    VariantClear(&raw);
    return SUCCEEDED(hr);
  };
  VARIANT v;
  Font read_{};
  if (!read(kFontBold, VT_BOOL, v)) return false;
  read_.bold = v.boolVal != 0;
  if (!read(kFontItalic, VT_BOOL, v)) return false;
  read_.italic = v.boolVal != 0;
  if (!read(kFontName, VT_BSTR, v)) return false;
  read_.name = platform::fromBstr(v.bstrVal);
  VariantClear(&v);
  if (!read(kFontSize, VT_R8, v)) return false;
  read_.size = v.dblVal;
  if (!read(kFontStrikethrough, VT_BOOL, v)) return false;
  read_.strikethrough = v.boolVal != 0;
  if (!read(kFontUnderline, VT_BOOL, v)) return false;
  read_.underline = v.boolVal != 0;
  font = read_;
  return true;
}

HRESULT makeArrow(const std::shared_ptr<ArrowShape>& shape, EdgeArrow** out) {
  if (out == nullptr) return E_POINTER;
  platform::ComObject<CEdgeArrow>* object = nullptr;
  const HRESULT hr = platform::makeObject<CEdgeArrow>(&object, shape);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

HRESULT wrapNode(const NodePtr& node, GraphNode** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (node == nullptr) return S_OK;
  if (node->wrapper != nullptr) {
    *out = static_cast<CGraphNode*>(node->wrapper);
    (*out)->AddRef();
    return S_OK;
  }
  platform::ComObject<CGraphNode>* object = nullptr;
  const HRESULT hr = platform::makeObject<CGraphNode>(&object, node);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

HRESULT wrapEdge(const EdgePtr& edge, GraphEdge** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (edge == nullptr) return S_OK;
  if (edge->wrapper != nullptr) {
    *out = static_cast<CGraphEdge*>(edge->wrapper);
    (*out)->AddRef();
    return S_OK;
  }
  platform::ComObject<CGraphEdge>* object = nullptr;
  const HRESULT hr = platform::makeObject<CGraphEdge>(&object, edge);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

CGraphView* controlBehind(IUnknown* object) {
  if (object == nullptr) return nullptr;
  void* raw = nullptr;
  if (FAILED(object->QueryInterface(CLSID_GraphView, &raw)) || raw == nullptr) return nullptr;
  auto* control = static_cast<CGraphView*>(raw);
  static_cast<GraphView*>(control)->Release();
  return control;
}

NodePtr nodeBehind(IUnknown* object) {
  if (object == nullptr) return nullptr;
  void* raw = nullptr;
  if (FAILED(object->QueryInterface(CLSID_GraphNode, &raw)) || raw == nullptr) return nullptr;
  auto* node = static_cast<CGraphNode*>(raw);
  NodePtr found = node->node();
  static_cast<GraphNode*>(node)->Release();
  return found;
}

HRESULT makeNodes(CGraphView* control, Nodes** out) {
  platform::ComObject<CNodes>* object = nullptr;
  const HRESULT hr = platform::makeObject<CNodes>(&object, control->link());
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

HRESULT makeEdges(CGraphView* control, Edges** out) {
  platform::ComObject<CEdges>* object = nullptr;
  const HRESULT hr = platform::makeObject<CEdges>(&object, control->link(), control);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

HRESULT edgeArrowClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CEdgeArrow>(iid, out); }

}  // namespace graphview
