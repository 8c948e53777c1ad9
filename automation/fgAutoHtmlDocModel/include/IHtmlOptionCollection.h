#pragma once
// The options of a selection list in page order, by zero-based index.
// Dual interface IHtmlOptionCollection of class HtmlOptionCollection.
#include <cstdint>

#include "platform/com/dispatch.h"

class IHtmlOption;

// {71A2A90C-E044-4518-AC90-3C5EA8BB2899}
inline const IID IID_IHtmlOptionCollection = {0x71A2A90C, 0xE044, 0x4518, {0xAC, 0x90, 0x3C, 0x5E, 0xA8, 0xBB, 0x28, 0x99}};
// {BBC70835-6772-4B9C-A9F3-EDFAEB6552C8}
inline const CLSID CLSID_HtmlOptionCollection = {0xBBC70835, 0x6772, 0x4B9C, {0xA9, 0xF3, 0xED, 0xFA, 0xEB, 0x65, 0x52, 0xC8}};

class IHtmlOptionCollection : public IDispatch {
 public:
  virtual HRESULT Item(int32_t Index, IHtmlOption** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
