#pragma once
// One option of a selection list: its attributes.
// Dual interface IHtmlOption of class HtmlOption.
#include <cstdint>

#include "platform/com/dispatch.h"

// {35DB25FA-0274-43DC-822E-04510D89DF86}
inline const IID IID_IHtmlOption = {0x35DB25FA, 0x0274, 0x43DC, {0x82, 0x2E, 0x04, 0x51, 0x0D, 0x89, 0xDF, 0x86}};
// {40F2496E-1413-4417-AAA6-751F2124DC19}
inline const CLSID CLSID_HtmlOption = {0x40F2496E, 0x1413, 0x4417, {0xAA, 0xA6, 0x75, 0x1F, 0x21, 0x24, 0xDC, 0x19}};

class IHtmlOption : public IDispatch {
 public:
  virtual HRESULT GetAttribute(BSTR attributeName, BSTR* pValue, VARIANT_BOOL* pRetVal) = 0;
};
