#pragma once
// One report script block.
// Dual interface IFAScriptBlock of class FAScriptBlock, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFAExpression;

// {483932EF-99B5-49F3-8DB1-48F6064CF324}
inline const IID IID_IFAScriptBlock = {0x483932EF, 0x99B5, 0x49F3, {0x8D, 0xB1, 0x48, 0xF6, 0x06, 0x4C, 0xF3, 0x24}};
// {674D441C-2E49-4B92-A53D-4694A95986E4}
inline const CLSID CLSID_FAScriptBlock = {0x674D441C, 0x2E49, 0x4B92, {0xA5, 0x3D, 0x46, 0x94, 0xA9, 0x59, 0x86, 0xE4}};

class IFAScriptBlock : public IDispatch {
 public:
  virtual HRESULT get_Condition(IFAExpression** pVal) = 0;
  virtual HRESULT get_Script(BSTR* pVal) = 0;
  virtual HRESULT put_Script(BSTR newVal) = 0;
};
