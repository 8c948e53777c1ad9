#pragma once
// The dynamos in insertion order, found by name.
// Dual interface IFADynamoCollection of class FADynamoCollection, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFADynamo;

// {0CEC7DF6-D6BC-4463-BD11-6A48F90C93FA}
inline const IID IID_IFADynamoCollection = {
    0x0CEC7DF6, 0xD6BC, 0x4463, {0xBD, 0x11, 0x6A, 0x48, 0xF9, 0x0C, 0x93, 0xFA}};
// {ED634053-2473-4FC8-9985-8D4762925C34}
inline const CLSID CLSID_FADynamoCollection = {
    0xED634053, 0x2473, 0x4FC8, {0x99, 0x85, 0x8D, 0x47, 0x62, 0x92, 0x5C, 0x34}};

class IFADynamoCollection : public IDispatch {
 public:
  virtual HRESULT Item(BSTR DynamoName, IFADynamo** ppIObj) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT Add(BSTR DynamoName, IFADynamo** ppIObj) = 0;
  virtual HRESULT Remove(BSTR DynamoName) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
