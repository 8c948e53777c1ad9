#pragma once
// The pages of the model, found by name.
// Dual interface IFAPageCollection of class FAPageCollection, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFAPage;

// {5BBD2417-92C6-4503-AB9C-9F2CBC8D502F}
inline const IID IID_IFAPageCollection = {0x5BBD2417, 0x92C6, 0x4503, {0xAB, 0x9C, 0x9F, 0x2C, 0xBC, 0x8D, 0x50, 0x2F}};
// {3E0F217B-3B50-43E8-BC13-336B55D5395A}
inline const CLSID CLSID_FAPageCollection = {
    0x3E0F217B, 0x3B50, 0x43E8, {0xBC, 0x13, 0x33, 0x6B, 0x55, 0xD5, 0x39, 0x5A}};

class IFAPageCollection : public IDispatch {
 public:
  virtual HRESULT Item(BSTR PageName, IFAPage** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT Add(BSTR PageName, BSTR Description, int32_t XPos, int32_t YPos, IFAPage** ppIObj) = 0;
  virtual HRESULT Remove(BSTR PageName) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
