// The standard font object the control hands out for its node and edge fonts.
#include "objects.h"

#include <memory>
#include <string>

namespace graphview {

namespace {

// These are the dispatch ids of the standard OLE font object, with Name as the default member at
// 0. readFont uses the same numbers on font objects of any origin, so changing one breaks reading
// those as well as this object's own table.
constexpr DISPID kFontName = 0, kFontSize = 2, kFontBold = 3, kFontItalic = 4, kFontUnderline = 5,
                 kFontStrikethrough = 6, kFontWeight = 7;

// Each property takes two rows with the same id, told apart by the get or put flag. The get row
// names the result type and has no parameters; the put row has one parameter and no result.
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

// Holds no values of its own: getters and setters work directly on the Font shared with the
// control, so a change is visible to every holder of that Font at once. Setting a property here
// does not notify the control. The pointer must not be null, as the accessors use it unchecked.
class CStdFont : public platform::ObjectRoot<platform::SingleThreaded>, public platform::DispatchImpl<StdFont> {
 public:
  static constexpr bool allowsAggregation = false;
  explicit CStdFont(std::shared_ptr<Font> font) : DispatchImpl(kFontTable), font_(std::move(font)) {}
  // All three interfaces are answered with the same StdFont pointer. The cast matters because the
  // result is an untyped pointer, which has to point at the interface part of the object.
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
  // Shared by the boolean getters, which get their check for a null target from here.
  static HRESULT out(VARIANT_BOOL* target, bool value) {
    if (target == nullptr) return E_POINTER;
    *target = platform::toVariantBool(value);
    return S_OK;
  }
  static HRESULT in(bool& target, VARIANT_BOOL value) {
    // Any non-zero value counts as true, so both VARIANT_TRUE, which is -1, and a plain 1 set the
    // flag.
    target = value != 0;
    return S_OK;
  }
  std::shared_ptr<Font> font_;
};

}  // namespace

// The new object shares ownership of the font, which therefore lives at least as long as the
// object does. On failure the caller's pointer is left as it was.
HRESULT makeFont(const std::shared_ptr<Font>& font, IDispatch** out) {
  if (out == nullptr) return E_POINTER;
  platform::ComObject<CStdFont>* object = nullptr;
  const HRESULT hr = platform::makeObject<CStdFont>(&object, font);
  if (FAILED(hr)) return hr;
  *out = static_cast<StdFont*>(object);
  return S_OK;
}

// All or nothing: values are gathered in a local Font and copied to the caller's only after the
// last read succeeded, so a false result leaves font unchanged.
bool readFont(IDispatch* object, Font& font) {
  if (object == nullptr) return false;
  // Fetches one property by its id and converts it to the wanted type, since a foreign font may
  // answer in another one: a size given as currency or single arrives as a double. The raw value
  // is cleared even when the conversion fails, because the converted one is a separate copy.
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
  // The name is the one value read here that owns memory. It has to be freed before the next read,
  // which initialises v again without clearing it.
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

}  // namespace graphview
