#pragma once
// The columns of one table, found by name. Dual interface IColumnCollection of class
// ColumnCollection.
#include <cstdint>

#include "platform/com/dispatch.h"

class IColumn;

// {2B1BF97D-E646-4CCE-BC70-FB0FDF6BE281}
inline const IID IID_IColumnCollection = {0x2B1BF97D, 0xE646, 0x4CCE, {0xBC, 0x70, 0xFB, 0x0F, 0xDF, 0x6B, 0xE2, 0x81}};
// {5C8BDE65-B8D6-4DFE-8D1B-21EBDC5047AF}
inline const CLSID CLSID_ColumnCollection = {
    0x5C8BDE65, 0xB8D6, 0x4DFE, {0x8D, 0x1B, 0x21, 0xEB, 0xDC, 0x50, 0x47, 0xAF}};

class IColumnCollection : public IDispatch {
 public:
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT Item(BSTR ColumnName, IColumn** pColumn) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
};
