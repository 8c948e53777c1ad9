/*
 * Declares the contract between the server and clients that hold a dynamo: text properties reached
 * either through the virtual table or through the inherited IDispatch. Each call reports success
 * in its HRESULT and hands its value over through the parameter.
 */
#pragma once
// One dynamo.
// Dual interface IFADynamo of class FADynamo, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

// {9461A29F-60EC-4233-9865-EB340050CB35}
inline const IID IID_IFADynamo = {0x9461A29F, 0x60EC, 0x4233, {0x98, 0x65, 0xEB, 0x34, 0x00, 0x50, 0xCB, 0x35}};
// {2ABBCA2C-746F-4882-83CC-812FE9674598}
inline const CLSID CLSID_FADynamo = {0x2ABBCA2C, 0x746F, 0x4882, {0x83, 0xCC, 0x81, 0x2F, 0xE9, 0x67, 0x45, 0x98}};

// Compiled clients call these methods by their position in the virtual table, so reordering or
// inserting one breaks them.
class IFADynamo : public IDispatch {
 public:
  // Has no matching put here; a dynamo is renamed through IFADynamoMgr::renameDynamo.
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  // By COM convention the caller frees a returned string with SysFreeString.
  virtual HRESULT get_Description(BSTR* pVal) = 0;
  virtual HRESULT put_Description(BSTR newVal) = 0;
  virtual HRESULT get_DSN(BSTR* pVal) = 0;
  virtual HRESULT put_DSN(BSTR newVal) = 0;
  virtual HRESULT get_UserID(BSTR* pVal) = 0;
  virtual HRESULT put_UserID(BSTR newVal) = 0;
  virtual HRESULT get_Password(BSTR* pVal) = 0;
  virtual HRESULT put_Password(BSTR newVal) = 0;
  virtual HRESULT get_ConnectString(BSTR* pVal) = 0;
  virtual HRESULT put_ConnectString(BSTR newVal) = 0;
  virtual HRESULT get_SQL(BSTR* pVal) = 0;
  virtual HRESULT put_SQL(BSTR newVal) = 0;
  virtual HRESULT get_DataHeader(BSTR* pVal) = 0;
  virtual HRESULT put_DataHeader(BSTR newVal) = 0;
  virtual HRESULT get_DataRowFmt(BSTR* pVal) = 0;
  virtual HRESULT put_DataRowFmt(BSTR newVal) = 0;
  virtual HRESULT get_DataFooter(BSTR* pVal) = 0;
  virtual HRESULT put_DataFooter(BSTR newVal) = 0;
  virtual HRESULT get_HttpHeader(BSTR* pVal) = 0;
  virtual HRESULT put_HttpHeader(BSTR newVal) = 0;
};
