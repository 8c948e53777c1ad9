#pragma once
// The data of a drag: values by clipboard format (1 text, 15 a file list as paths separated by
// line feeds, other numbers the application's own formats). Text and the file list are read as
// strings; the application's own formats as byte arrays, so their bytes travel unchanged.
#include "platform/com/dispatch.h"

inline constexpr IID IID_DataObject = {0x2334D2B1, 0x713E, 0x11CF, {0x8A, 0xE5, 0x00, 0xAA, 0x00, 0xC0, 0x09, 0x05}};
class DataObject : public IDispatch {
 public:
  virtual HRESULT Clear() = 0;
  virtual HRESULT GetData(int16_t format, VARIANT* data) = 0;
  virtual HRESULT GetFormat(int16_t format, VARIANT_BOOL* present) = 0;
  // A missing format stores the value as text; a byte array is stored as its bytes.
  virtual HRESULT SetData(VARIANT value, VARIANT format) = 0;
};
