#pragma once
// The script manager: reaches the script block collection.
// Dual interface IFAScriptMgr of class FAScriptMgr, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFAScriptBlockCollection;

// {AF47C1F9-6ED7-4CE5-884B-8AD94BEDDC6A}
inline const IID IID_IFAScriptMgr = {0xAF47C1F9, 0x6ED7, 0x4CE5, {0x88, 0x4B, 0x8A, 0xD9, 0x4B, 0xED, 0xDC, 0x6A}};
// {DEFA009C-EC8F-499D-81F7-0727BF86DF6F}
inline const CLSID CLSID_FAScriptMgr = {0xDEFA009C, 0xEC8F, 0x499D, {0x81, 0xF7, 0x07, 0x27, 0xBF, 0x86, 0xDF, 0x6F}};

class IFAScriptMgr : public IDispatch {
 public:
  virtual HRESULT get_ScriptBlocks(IFAScriptBlockCollection** pVal) = 0;
};
