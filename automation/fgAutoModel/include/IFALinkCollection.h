#pragma once
// The links of the model, found by their pair of page names.
// Dual interface IFALinkCollection of class FALinkCollection, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFALink;

// {56CCD3B0-73CB-43A7-A24C-08784A71B546}
inline const IID IID_IFALinkCollection = {0x56CCD3B0, 0x73CB, 0x43A7, {0xA2, 0x4C, 0x08, 0x78, 0x4A, 0x71, 0xB5, 0x46}};
// {4E9EF0C1-85D1-47F9-B644-5C34655C5224}
inline const CLSID CLSID_FALinkCollection = {
    0x4E9EF0C1, 0x85D1, 0x47F9, {0xB6, 0x44, 0x5C, 0x34, 0x65, 0x5C, 0x52, 0x24}};

class IFALinkCollection : public IDispatch {
 public:
  virtual HRESULT Item(BSTR FromPage, BSTR ToPage, IFALink** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT Add(BSTR FromPage, BSTR ToPage, IFALink** ppIObj) = 0;
  virtual HRESULT Remove(BSTR FromPage, BSTR ToPage) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
