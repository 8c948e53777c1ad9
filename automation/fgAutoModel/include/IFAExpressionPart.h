/*
 * Declares how a client reads and writes a single comparison and its join to the next one, as two
 * strings and two operator codes, each behind a get and put pair.
 */
#pragma once
// One condition part, detached from any model.
// Dual interface IFAExpressionPart of class FAExpressionPart, which clients create.
#include <cstdint>

#include "FALogicalOp.h"
#include "FARelationalOp.h"
#include "platform/com/dispatch.h"

// {8BEBDFB6-1A52-4091-80ED-6013F0CAD98C}
inline const IID IID_IFAExpressionPart = {0x8BEBDFB6, 0x1A52, 0x4091, {0x80, 0xED, 0x60, 0x13, 0xF0, 0xCA, 0xD9, 0x8C}};
// {92E71A06-6652-42BE-B657-0EF7AAB280FD}
inline const CLSID CLSID_FAExpressionPart = {
    0x92E71A06, 0x6652, 0x42BE, {0xB6, 0x57, 0x0E, 0xF7, 0xAA, 0xB2, 0x80, 0xFD}};

// Declaration order fixes the virtual table slots, so it must stay the same for compiled clients.
class IFAExpressionPart : public IDispatch {
 public:
  virtual HRESULT get_variable(BSTR* pVal) = 0;
  virtual HRESULT put_variable(BSTR newVal) = 0;
  virtual HRESULT get_relationalOp(FARelationalOp* pVal) = 0;
  virtual HRESULT put_relationalOp(FARelationalOp newVal) = 0;
  virtual HRESULT get_value(BSTR* pVal) = 0;
  virtual HRESULT put_value(BSTR newVal) = 0;
  virtual HRESULT get_logicalOp(FALogicalOp* pVal) = 0;
  virtual HRESULT put_logicalOp(FALogicalOp newVal) = 0;
};
