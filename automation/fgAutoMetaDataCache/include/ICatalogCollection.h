#pragma once
// The catalogs of a data source, found by name. Dual interface ICatalogCollection of class
// CatalogCollection, which has no error-information support.
#include <cstdint>

#include "platform/com/dispatch.h"

class ICatalog;

// {1DB149D2-2F8D-4418-BC84-C0717A089C60}
inline const IID IID_ICatalogCollection = {
    0x1DB149D2, 0x2F8D, 0x4418, {0xBC, 0x84, 0xC0, 0x71, 0x7A, 0x08, 0x9C, 0x60}};
// {4E5F5AD3-62BA-440C-869A-F900C80F8478}
inline const CLSID CLSID_CatalogCollection = {
    0x4E5F5AD3, 0x62BA, 0x440C, {0x86, 0x9A, 0xF9, 0x00, 0xC8, 0x0F, 0x84, 0x78}};

class ICatalogCollection : public IDispatch {
 public:
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
  virtual HRESULT Item(BSTR CatalogName, ICatalog** pCatalog) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
};
