#pragma once
// One field of a form (input, selection list or text area): its attributes and its options.
// Dual interface IHtmlInput of class HtmlInput.
#include <cstdint>

#include "platform/com/dispatch.h"

class IHtmlOptionCollection;

// {47DEDE62-7C4B-46D1-AD1D-D91EED215E87}
inline const IID IID_IHtmlInput = {0x47DEDE62, 0x7C4B, 0x46D1, {0xAD, 0x1D, 0xD9, 0x1E, 0xED, 0x21, 0x5E, 0x87}};
// {7F5A5DC2-A1CE-4D21-BEC6-215D612E86CF}
inline const CLSID CLSID_HtmlInput = {0x7F5A5DC2, 0xA1CE, 0x4D21, {0xBE, 0xC6, 0x21, 0x5D, 0x61, 0x2E, 0x86, 0xCF}};

class IHtmlInput : public IDispatch {
 public:
  virtual HRESULT GetAttribute(BSTR attributeName, BSTR* pValue, VARIANT_BOOL* pRetVal) = 0;
  virtual HRESULT get_Options(IHtmlOptionCollection** pVal) = 0;
};
