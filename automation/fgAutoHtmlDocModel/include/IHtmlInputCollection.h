#pragma once
// The fields of a form in page order, by zero-based index.
// Dual interface IHtmlInputCollection of class HtmlInputCollection.
#include <cstdint>

#include "platform/com/dispatch.h"

class IHtmlInput;

// {EC648057-6F45-4548-9AAF-D79AC6EA72D4}
inline const IID IID_IHtmlInputCollection = {0xEC648057, 0x6F45, 0x4548, {0x9A, 0xAF, 0xD7, 0x9A, 0xC6, 0xEA, 0x72, 0xD4}};
// {285896C3-667D-4997-B15E-4BF4FBD8022F}
inline const CLSID CLSID_HtmlInputCollection = {0x285896C3, 0x667D, 0x4997, {0xB1, 0x5E, 0x4B, 0xF4, 0xFB, 0xD8, 0x02, 0x2F}};

class IHtmlInputCollection : public IDispatch {
 public:
  virtual HRESULT Item(int32_t Index, IHtmlInput** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
