#pragma once
// The standard font object, as far as the system's dialogs use it: name, size (currency, points
// times 10000), weight, character set and the three style flags.
#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

extern const IID IID_IFont;

using BOOL32 = int32_t;

class IFont : public IUnknown {
 public:
  virtual HRESULT get_Name(BSTR* name) = 0;
  virtual HRESULT put_Name(BSTR name) = 0;
  virtual HRESULT get_Size(CY* size) = 0;
  virtual HRESULT put_Size(CY size) = 0;
  virtual HRESULT get_Weight(int16_t* weight) = 0;
  virtual HRESULT put_Weight(int16_t weight) = 0;
  virtual HRESULT get_Charset(int16_t* charset) = 0;
  virtual HRESULT put_Charset(int16_t charset) = 0;
  virtual HRESULT get_Italic(BOOL32* italic) = 0;
  virtual HRESULT put_Italic(BOOL32 italic) = 0;
  virtual HRESULT get_Underline(BOOL32* underline) = 0;
  virtual HRESULT put_Underline(BOOL32 underline) = 0;
  virtual HRESULT get_Strikethrough(BOOL32* strikethrough) = 0;
  virtual HRESULT put_Strikethrough(BOOL32 strikethrough) = 0;
};

struct FONTDESC {
  uint32_t cbSizeofstruct;
  LPCOLESTR lpstrName;
  CY cySize;
  int16_t sWeight;
  int16_t sCharset;
  BOOL32 fItalic;
  BOOL32 fUnderline;
  BOOL32 fStrikethrough;
};

// A new font object from the description, asked for iid. Any thread may use it.
HRESULT OleCreateFontIndirect(const FONTDESC* description, REFIID iid, void** out);
