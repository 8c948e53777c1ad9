#pragma once
// The tables and views of a data source, found by name. Dual interface ITableCollection of class
// TableCollection.
#include <cstdint>

#include "platform/com/dispatch.h"

class ITable;

// {D9740732-D91E-446B-B3FA-6FA6E11304D1}
inline const IID IID_ITableCollection = {0xD9740732, 0xD91E, 0x446B, {0xB3, 0xFA, 0x6F, 0xA6, 0xE1, 0x13, 0x04, 0xD1}};
// {F479C1FA-CBF6-4087-A8C2-088661B370FE}
inline const CLSID CLSID_TableCollection = {
    0xF479C1FA, 0xCBF6, 0x4087, {0xA8, 0xC2, 0x08, 0x86, 0x61, 0xB3, 0x70, 0xFE}};

class ITableCollection : public IDispatch {
 public:
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT Item(BSTR TableName, ITable** pTable) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
};
