#pragma once
// The forms of a document in page order, by zero-based index.
// Dual interface IHtmlFormCollection of class HtmlFormCollection.
#include <cstdint>

#include "platform/com/dispatch.h"

class IHtmlForm;

// {2150108F-DB75-4C30-AB0A-509CDCCA378E}
inline const IID IID_IHtmlFormCollection = {0x2150108F, 0xDB75, 0x4C30, {0xAB, 0x0A, 0x50, 0x9C, 0xDC, 0xCA, 0x37, 0x8E}};
// {B8837E2D-593F-4795-AB80-65F2013C8BA6}
inline const CLSID CLSID_HtmlFormCollection = {0xB8837E2D, 0x593F, 0x4795, {0xAB, 0x80, 0x65, 0xF2, 0x01, 0x3C, 0x8B, 0xA6}};

class IHtmlFormCollection : public IDispatch {
 public:
  virtual HRESULT Item(int32_t Index, IHtmlForm** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
