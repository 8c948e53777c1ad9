#pragma once
// What the in-place label editor edits: the label of an item, its font and where its text lies.
#include "platform/com/dispatch.h"

inline constexpr CLSID CLSID_IAmEditable = {0xFA2F25DD, 0x7211, 0x45E5, {0x8E, 0x27, 0x0B, 0x63, 0x51, 0xB5, 0x73, 0x9F}};
inline constexpr IID IID_IAmEditable = {0xCE364C4F, 0xA2DF, 0x4A86, {0x8B, 0x9D, 0xAD, 0x46, 0xD6, 0xB6, 0x2A, 0x66}};

// Left, top, right, bottom in graph co-ordinates.
struct EditableRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class IAmEditable : public IDispatch {
 public:
  virtual HRESULT put_IsBeingEditted(VARIANT_BOOL bNewValue) = 0;
  virtual HRESULT get_IsBeingEditted(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Label(BSTR sNewLabel) = 0;
  virtual HRESULT get_Label(BSTR* value) = 0;
  virtual HRESULT get_Font(IDispatch** font) = 0;
  virtual HRESULT get_TextRect(EditableRect* rect) = 0;
  virtual HRESULT Refresh() = 0;
};
