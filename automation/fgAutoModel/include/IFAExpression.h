#pragma once
// The condition of a link or script block.
// Dual interface IFAExpression of class FAExpression, which only the server makes.
#include <cstdint>

#include "FALogicalOp.h"
#include "FARelationalOp.h"
#include "platform/com/dispatch.h"

class IFAExpressionPart;

// {1C9C9F12-57A7-4304-966F-F960345734E0}
inline const IID IID_IFAExpression = {0x1C9C9F12, 0x57A7, 0x4304, {0x96, 0x6F, 0xF9, 0x60, 0x34, 0x57, 0x34, 0xE0}};
// {E918B2B2-486C-487C-A43D-1FE3A0FEAF98}
inline const CLSID CLSID_FAExpression = {0xE918B2B2, 0x486C, 0x487C, {0xA4, 0x3D, 0x1F, 0xE3, 0xA0, 0xFE, 0xAF, 0x98}};

class IFAExpression : public IDispatch {
 public:
  virtual HRESULT AddRelationalExpr(BSTR variable, FARelationalOp relationalOp, BSTR value, FALogicalOp logicalOp) = 0;
  virtual HRESULT Clear() = 0;
  virtual HRESULT get_Text(BSTR* pVal) = 0;
  virtual HRESULT get_Parts(int32_t Index, IFAExpressionPart** pVal) = 0;
};
