/*
 * Holds font properties behind IFont; nothing here loads or draws a font. OleCreateFontIndirect
 * copies a FONTDESC into a new Font and returns the interface asked for. From then on the getters
 * and setters work on the copied fields and hold the object's mutex for each access, so one call
 * sees a whole value, but another thread can change the font between two calls.
 */
#include "platform/com/font.h"

#include <mutex>
#include <new>
#include <string>

#include "platform/com/standaloneobject.h"

const IID IID_IFont = {0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

class Font final : public platform::StandaloneObject<IFont, IID_IFont> {
 public:
  // A null name becomes an empty string and the integer flags become bool. The name is copied, so
  // the caller's FONTDESC need not outlive the call.
  explicit Font(const FONTDESC& d)
      : name_(d.lpstrName == nullptr ? std::u16string() : std::u16string(d.lpstrName)),
        size_(d.cySize),
        weight_(d.sWeight),
        charset_(d.sCharset),
        italic_(d.fItalic != 0),
        underline_(d.fUnderline != 0),
        strikethrough_(d.fStrikethrough != 0) {}

  HRESULT get_Name(BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    // Held across the allocation, because that reads name_ while put_Name could be replacing it.
    std::lock_guard<std::mutex> lock(mutex_);
    *name = SysAllocStringLen(name_.data(), static_cast<uint32_t>(name_.size()));
    return *name == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT put_Name(BSTR name) override {
    // Unlike in the constructor, a null name is refused rather than taken as empty.
    if (name == nullptr) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::u16string(platform::bstrView(name));
    return S_OK;
  }
  HRESULT get_Size(CY* size) override { return get(size, size_); }
  HRESULT put_Size(CY size) override { return put(size_, size); }
  HRESULT get_Weight(int16_t* weight) override { return get(weight, weight_); }
  HRESULT put_Weight(int16_t weight) override { return put(weight_, weight); }
  HRESULT get_Charset(int16_t* charset) override { return get(charset, charset_); }
  HRESULT put_Charset(int16_t charset) override { return put(charset_, charset); }
  HRESULT get_Italic(BOOL32* italic) override { return getFlag(italic, italic_); }
  // Any nonzero value counts as set: put_Italic(5) stores true, and get_Italic then returns 1.
  HRESULT put_Italic(BOOL32 italic) override { return put(italic_, italic != 0); }
  HRESULT get_Underline(BOOL32* underline) override { return getFlag(underline, underline_); }
  HRESULT put_Underline(BOOL32 underline) override { return put(underline_, underline != 0); }
  HRESULT get_Strikethrough(BOOL32* strikethrough) override { return getFlag(strikethrough, strikethrough_); }
  HRESULT put_Strikethrough(BOOL32 strikethrough) override { return put(strikethrough_, strikethrough != 0); }

 private:
  // The field comes by reference so that it is read under the lock; passed by value, it would be
  // read before the lock is taken.
  template <class T>
  HRESULT get(T* out, const T& value) {
    if (out == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *out = value;
    return S_OK;
  }
  template <class T>
  HRESULT put(T& field, const T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    field = value;
    return S_OK;
  }
  // Separate from get because the field is a bool while the caller's variable is a BOOL32.
  HRESULT getFlag(BOOL32* out, const bool& value) {
    if (out == nullptr) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *out = value ? 1 : 0;
    return S_OK;
  }

  std::mutex mutex_;
  std::u16string name_;
  CY size_;
  int16_t weight_;
  int16_t charset_;
  bool italic_;
  bool underline_;
  bool strikethrough_;
};

}  // namespace

HRESULT OleCreateFontIndirect(const FONTDESC* description, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (description == nullptr) return E_POINTER;
  auto* font = new (std::nothrow) Font(*description);
  if (font == nullptr) return E_OUTOFMEMORY;
  // This reference keeps the font alive during QueryInterface. Releasing it afterwards leaves the
  // caller's reference in place, or destroys the font when the interface is not supported.
  font->AddRef();
  const HRESULT hr = font->QueryInterface(iid, out);
  font->Release();
  return hr;
}
