// The arrow head object: the shape the control shares with every edge, or one of its own.
#include "objects.h"

#include <memory>

#include "platform/com/safearray.h"
#include "typelib.h"

namespace graphview {

namespace {

// Bridges the table's single Tip argument and put_Tip's two integers, which the generic dispThunk
// used for the other members does not do. One level of by-reference VARIANT is followed first,
// then the type tag alone picks the branch.
HRESULT tipThunk(void* self, VARIANT* slots) {
  return guarded([&] {
    // The point comes as its 64-bit pair (x low, y high) or as a two-element array of numbers.
    const VARIANT& v = slots[0].vt == (VT_BYREF | VT_VARIANT) ? *slots[0].pvarVal : slots[0];
    // Only arrays typed as longs or as variants are taken; an array of doubles, for instance, goes
    // on to the type mismatch at the end.
    if (v.vt == (VT_ARRAY | VT_I4) || v.vt == (VT_ARRAY | VT_VARIANT)) {
      int32_t lower = 0;
      // The index starts at the array's own lower bound, so a zero-based array is read at 0 and 1
      // and a one-based array at 1 and 2.
      SafeArrayGetLBound(v.parray, 1, &lower);
      VARIANT x;
      VARIANT y;
      // Both start as VT_EMPTY, so that they are valid variants for the element reads, for int32Of
      // and for VariantClear.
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
      // Reading a variant element copies it, so x and y own what they hold, such as a string, and
      // it is freed once put_Tip has returned.
      VariantClear(&x);
      VariantClear(&y);
      return hr;
    }
    // The currency type serves as a plain 64-bit carrier here. Lo is unsigned, so the cast brings
    // a negative x back: x = -5, y = 7 arrives as Lo = 0xFFFFFFFB and Hi = 7.
    if (v.vt == VT_CY) {
      return static_cast<EdgeArrow*>(self)->put_Tip(static_cast<int32_t>(v.cyVal.s.Lo), v.cyVal.s.Hi);
    }
    return static_cast<HRESULT>(DISP_E_TYPEMISMATCH);
  });
}

// A put and a get of one property share an id and are told apart by the DISPATCH_ flag, so both
// rows must keep the same number. Tip and Angle have no get row and can only be written.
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

// The COM face of an ArrowShape. It keeps no numbers of its own: a write goes straight to the
// shape, so other holders of the same shape see it at once.
class CEdgeArrow : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<EdgeArrow> {
 public:
  static constexpr bool allowsAggregation = false;
  // With no shape passed in, the object starts on a fresh one that nothing else holds yet.
  CEdgeArrow() : DispatchImpl(kEdgeArrowTable), shape_(std::make_shared<ArrowShape>()) {}
  explicit CEdgeArrow(std::shared_ptr<ArrowShape> shape) : DispatchImpl(kEdgeArrowTable), shape_(std::move(shape)) {}
  // The cast comes before the conversion to void*, because a class with several bases can have its
  // EdgeArrow part at another address than the object itself.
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
  // Unlike put_Tip, the size, scale and angle setters only store the number. They do not call
  // polygon(), so a value it cannot work with is not refused here.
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
  // Takes the value by copy and reports a null result pointer as E_POINTER without writing.
  static HRESULT get(int32_t value, int32_t* v) {
    if (v == nullptr) return E_POINTER;
    *v = value;
    return S_OK;
  }
  std::shared_ptr<ArrowShape> shape_;
};

}  // namespace

// Wraps the given shape without copying it, so the new object edits the caller's shape. The
// object's reference passes to the caller, and on failure *out is left as it was.
HRESULT makeArrow(const std::shared_ptr<ArrowShape>& shape, EdgeArrow** out) {
  if (out == nullptr) return E_POINTER;
  platform::ComObject<CEdgeArrow>* object = nullptr;
  const HRESULT hr = platform::makeObject<CEdgeArrow>(&object, shape);
  if (FAILED(hr)) return hr;
  *out = object;
  return S_OK;
}

// A class factory has no shape to hand over, so objects made this way do not start on the arrow of
// a control.
HRESULT edgeArrowClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CEdgeArrow>(iid, out); }

}  // namespace graphview
