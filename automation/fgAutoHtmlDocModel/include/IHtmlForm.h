#pragma once
// One form of a page: its attributes and its fields.
// Dual interface IHtmlForm of class HtmlForm.
#include <cstdint>

#include "platform/com/dispatch.h"

class IHtmlInputCollection;

// {9510FF5F-8EF0-40C1-A9D8-965F65E939C4}
inline const IID IID_IHtmlForm = {0x9510FF5F, 0x8EF0, 0x40C1, {0xA9, 0xD8, 0x96, 0x5F, 0x65, 0xE9, 0x39, 0xC4}};
// {5876A04E-AA0D-4874-82E2-ACD18B661F0A}
inline const CLSID CLSID_HtmlForm = {0x5876A04E, 0xAA0D, 0x4874, {0x82, 0xE2, 0xAC, 0xD1, 0x8B, 0x66, 0x1F, 0x0A}};

class IHtmlForm : public IDispatch {
 public:
  virtual HRESULT GetAttribute(BSTR attributeName, BSTR* pValue, VARIANT_BOOL* pRetVal) = 0;
  virtual HRESULT get_Elements(IHtmlInputCollection** pVal) = 0;
};
