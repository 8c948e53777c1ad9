#pragma once
// The schemas of a data source, found by name. Dual interface ISchemaCollection of class
// SchemaCollection; its members come in another order than the other collections'.
#include <cstdint>

#include "platform/com/dispatch.h"

class ISchema;

// {81CC9880-FE3B-4013-88D2-2E8BD9BDC9D0}
inline const IID IID_ISchemaCollection = {0x81CC9880, 0xFE3B, 0x4013, {0x88, 0xD2, 0x2E, 0x8B, 0xD9, 0xBD, 0xC9, 0xD0}};
// {69B8E2D8-7C02-444E-81C2-6B7300C959A4}
inline const CLSID CLSID_SchemaCollection = {
    0x69B8E2D8, 0x7C02, 0x444E, {0x81, 0xC2, 0x6B, 0x73, 0x00, 0xC9, 0x59, 0xA4}};

class ISchemaCollection : public IDispatch {
 public:
  virtual HRESULT Item(BSTR SchemaName, ISchema** pSchema) = 0;
  virtual HRESULT get_Count(int32_t* pVal) = 0;
  virtual HRESULT get__NewEnum(IUnknown** pVal) = 0;
};
