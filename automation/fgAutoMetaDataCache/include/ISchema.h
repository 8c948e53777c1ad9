#pragma once
// One schema of a data source with the name of its catalog. Dual interface ISchema of class
// Schema.
#include "platform/com/dispatch.h"

// {FAF12563-2947-4295-987A-4FF9445CB04D}
inline const IID IID_ISchema = {0xFAF12563, 0x2947, 0x4295, {0x98, 0x7A, 0x4F, 0xF9, 0x44, 0x5C, 0xB0, 0x4D}};
// {65D1851D-3E86-4FD1-BBED-922061472B44}
inline const CLSID CLSID_Schema = {0x65D1851D, 0x3E86, 0x4FD1, {0xBB, 0xED, 0x92, 0x20, 0x61, 0x47, 0x2B, 0x44}};

class ISchema : public IDispatch {
 public:
  virtual HRESULT get_Name(BSTR* pVal) = 0;
  virtual HRESULT get_Catalog(BSTR* pVal) = 0;
};
