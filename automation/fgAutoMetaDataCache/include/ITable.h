#pragma once
// One table or view with its columns. Dual interface ITable of class Table.
#include "platform/com/dispatch.h"

class IColumnCollection;

// {B99CE9A0-5890-4FC0-A1AF-444104388790}
inline const IID IID_ITable = {0xB99CE9A0, 0x5890, 0x4FC0, {0xA1, 0xAF, 0x44, 0x41, 0x04, 0x38, 0x87, 0x90}};
// {830AFE38-B647-4721-A9AB-71E62A640CE0}
inline const CLSID CLSID_Table = {0x830AFE38, 0xB647, 0x4721, {0xA9, 0xAB, 0x71, 0xE6, 0x2A, 0x64, 0x0C, 0xE0}};

class ITable : public IDispatch {
 public:
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT get_Columns(IColumnCollection** pVal) = 0;
  virtual HRESULT get_Remarks(BSTR* pVal) = 0;
  virtual HRESULT get_Catalog(BSTR* pVal) = 0;
  virtual HRESULT get_Schema(BSTR* pVal) = 0;
  virtual HRESULT get_Type(BSTR* pVal) = 0;
};
