#pragma once
// One link between two pages.
// Dual interface IFALink of class FALink, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFAExpression;

// {7FCDB601-CFE7-420A-BB84-C18728B669FF}
inline const IID IID_IFALink = {0x7FCDB601, 0xCFE7, 0x420A, {0xBB, 0x84, 0xC1, 0x87, 0x28, 0xB6, 0x69, 0xFF}};
// {019A0B19-55F9-4BFE-8D55-160EA2C53C08}
inline const CLSID CLSID_FALink = {0x019A0B19, 0x55F9, 0x4BFE, {0x8D, 0x55, 0x16, 0x0E, 0xA2, 0xC5, 0x3C, 0x08}};

class IFALink : public IDispatch {
 public:
  virtual HRESULT get_FromPage(BSTR* pVal) = 0;
  virtual HRESULT get_ToPage(BSTR* pVal) = 0;
  virtual HRESULT get_Condition(IFAExpression** pVal) = 0;
};
