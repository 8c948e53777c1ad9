#pragma once
// The script blocks in report order, counted from 1.
// Dual interface IFAScriptBlockCollection of class FAScriptBlockCollection, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFAScriptBlock;

// {8BED4F06-E175-4E35-BDE2-6F0A39DC9FDC}
inline const IID IID_IFAScriptBlockCollection = {
    0x8BED4F06, 0xE175, 0x4E35, {0xBD, 0xE2, 0x6F, 0x0A, 0x39, 0xDC, 0x9F, 0xDC}};
// {08DAC986-27D1-432B-8EBF-E20424765410}
inline const CLSID CLSID_FAScriptBlockCollection = {
    0x08DAC986, 0x27D1, 0x432B, {0x8E, 0xBF, 0xE2, 0x04, 0x24, 0x76, 0x54, 0x10}};

class IFAScriptBlockCollection : public IDispatch {
 public:
  virtual HRESULT Item(int32_t Index, IFAScriptBlock** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT Add(int32_t Index, IFAScriptBlock** ppIObj) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT Remove(int32_t Index) = 0;
  virtual HRESULT Move(int32_t CurrentIndex, int32_t NewIndex) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
