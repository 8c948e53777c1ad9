/*
 * Declares the automation interface through which a font's attributes are read and written, one
 * get and put pair per attribute.
 */
#pragma once
// A standard font object's six compared attributes and its two others.
#include "platform/com/dispatch.h"

inline constexpr IID IID_StdFont = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

class StdFont : public IDispatch {
 public:
  // VARIANT_BOOL true is -1, so test for non-zero instead of comparing with 1.
  virtual HRESULT get_Bold(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Bold(VARIANT_BOOL value) = 0;
  virtual HRESULT get_Italic(VARIANT_BOOL* value) = 0;
  virtual HRESULT put_Italic(VARIANT_BOOL value) = 0;
  // By COM convention the returned string belongs to the caller, who frees it with SysFreeString.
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
