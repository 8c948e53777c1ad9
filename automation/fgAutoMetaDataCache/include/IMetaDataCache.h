#pragma once
// The metadata of data sources, fetched on a thread of the server and kept per data source and
// user. Dual interface IMetaDataCache of class MetaDataCache, the one class clients create.
#include <cstdint>

#include "platform/com/dispatch.h"

class ICatalogCollection;
class ISchemaCollection;
class ITableCollection;

// {A459FD74-3B0F-4D68-BA5E-F28B670410BB}
inline const IID IID_IMetaDataCache = {0xA459FD74, 0x3B0F, 0x4D68, {0xBA, 0x5E, 0xF2, 0x8B, 0x67, 0x04, 0x10, 0xBB}};
// {77857525-E94C-4AB0-A348-F3B354B70865}
inline const CLSID CLSID_MetaDataCache = {0x77857525, 0xE94C, 0x4AB0, {0xA3, 0x48, 0xF3, 0xB3, 0x54, 0xB7, 0x08, 0x65}};

class IMetaDataCache : public IDispatch {
 public:
  virtual HRESULT get_Cancel(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT put_Cancel(VARIANT_BOOL newVal) = 0;
  virtual HRESULT get_DSN(BSTR* pVal) = 0;
  virtual HRESULT put_DSN(BSTR newVal) = 0;
  virtual HRESULT get_UserID(BSTR* pVal) = 0;
  virtual HRESULT put_UserID(BSTR newVal) = 0;
  virtual HRESULT get_Password(BSTR* pVal) = 0;
  virtual HRESULT put_Password(BSTR newVal) = 0;
  virtual HRESULT get_ConnectString(BSTR* pVal) = 0;
  virtual HRESULT put_ConnectString(BSTR newVal) = 0;
  virtual HRESULT get_FetchComplete(VARIANT_BOOL* pVal) = 0;
  virtual HRESULT get_FetchedTables(int32_t* pVal) = 0;
  virtual HRESULT get_FetchedColumns(int32_t* pVal) = 0;
  virtual HRESULT get_Catalogs(ICatalogCollection** pVal) = 0;
  virtual HRESULT get_Schemas(ISchemaCollection** pVal) = 0;
  virtual HRESULT get_Tables(ITableCollection** pVal) = 0;
  // An ODBC connect of the fetch waits at most "Metadata Login Timeout Seconds" (REG_DWORD under
  // the product key in the machine's hive; 15 when not set or outside 1 to 3600).
  virtual HRESULT PopulateOdbcMetadata(BSTR CatalogFilter, BSTR SchemaFilter, int32_t TableLimit,
                                       VARIANT_BOOL UnqualifiedOnly, VARIANT_BOOL Refresh) = 0;
  virtual HRESULT get_ErrorMessage(BSTR* pVal) = 0;
  virtual HRESULT IsOdbcCached(BSTR DSN, BSTR UserID, VARIANT_BOOL* IsCached) = 0;
  virtual HRESULT FlushCache() = 0;
};
