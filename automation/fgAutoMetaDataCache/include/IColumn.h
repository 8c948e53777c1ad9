#pragma once
// One column of a table. Dual interface IColumn of class Column.
#include "platform/com/dispatch.h"

// {40619F67-3F45-4AD1-B900-E65BB2DE9A73}
inline const IID IID_IColumn = {0x40619F67, 0x3F45, 0x4AD1, {0xB9, 0x00, 0xE6, 0x5B, 0xB2, 0xDE, 0x9A, 0x73}};
// {201C5274-DC3B-43C9-87F2-58CFBBAF9068}
inline const CLSID CLSID_Column = {0x201C5274, 0xDC3B, 0x43C9, {0x87, 0xF2, 0x58, 0xCF, 0xBB, 0xAF, 0x90, 0x68}};

class IColumn : public IDispatch {
 public:
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT get_Remarks(BSTR* pVal) = 0;
  virtual HRESULT get_Type(BSTR* pVal) = 0;
};
