#pragma once
// The page's HTML file read into forms, fields and options; the only class the designer creates.
// Dual interface IHtmlDocument of class HtmlDocument.
#include <cstdint>

#include "platform/com/dispatch.h"

class IHtmlFormCollection;

// {32D3D837-C386-4F98-B301-8E8BF8933C74}
inline const IID IID_IHtmlDocument = {0x32D3D837, 0xC386, 0x4F98, {0xB3, 0x01, 0x8E, 0x8B, 0xF8, 0x93, 0x3C, 0x74}};
// {53670848-B337-492A-A529-5BFD145D8DE8}
inline const CLSID CLSID_HtmlDocument = {0x53670848, 0xB337, 0x492A, {0xA5, 0x29, 0x5B, 0xFD, 0x14, 0x5D, 0x8D, 0xE8}};

class IHtmlDocument : public IDispatch {
 public:
  virtual HRESULT Parse(BSTR filePath, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_Forms(IHtmlFormCollection** pVal) = 0;
};
