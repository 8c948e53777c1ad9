#pragma once
// One catalog of a data source. Dual interface ICatalog of class Catalog.
#include "platform/com/dispatch.h"

// {94BC06D9-3150-4A33-A71C-E375CF47ABAB}
inline const IID IID_ICatalog = {0x94BC06D9, 0x3150, 0x4A33, {0xA7, 0x1C, 0xE3, 0x75, 0xCF, 0x47, 0xAB, 0xAB}};
// {91CADFD4-9340-4DE1-AA2B-9E94D2D4810A}
inline const CLSID CLSID_Catalog = {0x91CADFD4, 0x9340, 0x4DE1, {0xAA, 0x2B, 0x9E, 0x94, 0xD2, 0xD4, 0x81, 0x0A}};

class ICatalog : public IDispatch {
 public:
  virtual HRESULT get_Name(BSTR* pVal) = 0;
};
