#pragma once
// The dynamo manager: reaches the dynamo collection and renames dynamos.
// Dual interface IFADynamoMgr of class FADynamoMgr, which only the server makes.
#include <cstdint>

#include "platform/com/dispatch.h"

class IFADynamoCollection;

// {ECB2DA44-C9DC-4D70-912A-53A8A565ADA7}
inline const IID IID_IFADynamoMgr = {0xECB2DA44, 0xC9DC, 0x4D70, {0x91, 0x2A, 0x53, 0xA8, 0xA5, 0x65, 0xAD, 0xA7}};
// {A1635214-B930-4F43-ABB6-D18C968B61FC}
inline const CLSID CLSID_FADynamoMgr = {0xA1635214, 0xB930, 0x4F43, {0xAB, 0xB6, 0xD1, 0x8C, 0x96, 0x8B, 0x61, 0xFC}};

class IFADynamoMgr : public IDispatch {
 public:
  virtual HRESULT get_Dynamos(IFADynamoCollection** pVal) = 0;
  virtual HRESULT renameDynamo(BSTR DynamoName, BSTR NewName) = 0;
};
