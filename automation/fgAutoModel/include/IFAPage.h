#pragma once
// One page of the model.
// Dual interface IFAPage of class FAPage, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

// {C161E7AE-99AC-410A-814C-2B8CD1A79977}
inline const IID IID_IFAPage = {0xC161E7AE, 0x99AC, 0x410A, {0x81, 0x4C, 0x2B, 0x8C, 0xD1, 0xA7, 0x99, 0x77}};
// {50F6C03F-1F43-417C-BCF5-D1E1FBC39FAE}
inline const CLSID CLSID_FAPage = {0x50F6C03F, 0x1F43, 0x417C, {0xBC, 0xF5, 0xD1, 0xE1, 0xFB, 0xC3, 0x9F, 0xAE}};

class IFAPage : public IDispatch {
 public:
  virtual HRESULT get_Top(int32_t* pVal) = 0;
  virtual HRESULT put_Top(int32_t newVal) = 0;
  virtual HRESULT get_Left(int32_t* pVal) = 0;
  virtual HRESULT put_Left(int32_t newVal) = 0;
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT get_Description(BSTR* pVal) = 0;
  virtual HRESULT put_Description(BSTR newVal) = 0;
  virtual HRESULT get_HtmlFile(BSTR* pVal) = 0;
};
