/*
 * Offers version numbers and product texts through getters alone, so a client can read but not
 * change them. Being derived from IDispatch, the interface serves late-bound callers as well as
 * those using the virtual table. By the COM rule, the caller frees each returned BSTR with
 * SysFreeString.
 */
#pragma once
// The product's version and legal texts, constants all.
// Dual interface IFAVersionInfo of class FAVersionInfo.
#include <cstdint>

#include "platform/com/dispatch.h"

// {FD41E6D7-8D6C-44A8-A106-AA9C4AAE4F95}
inline const IID IID_IFAVersionInfo = {0xFD41E6D7, 0x8D6C, 0x44A8, {0xA1, 0x06, 0xAA, 0x9C, 0x4A, 0xAE, 0x4F, 0x95}};
// {9C42E3B0-D42A-4D16-B864-F13AD2A1E559}
inline const CLSID CLSID_FAVersionInfo = {0x9C42E3B0, 0xD42A, 0x4D16, {0xB8, 0x64, 0xF1, 0x3A, 0xD2, 0xA1, 0xE5, 0x59}};

class IFAVersionInfo : public IDispatch {
 public:
  virtual HRESULT get_MajorVersion(int32_t* pVal) = 0;
  virtual HRESULT get_MinorVersion(int32_t* pVal) = 0;
  virtual HRESULT get_MajorBuild(int32_t* pVal) = 0;
  virtual HRESULT get_MinorBuild(int32_t* pVal) = 0;
  virtual HRESULT get_ProductName(BSTR* pVal) = 0;
  virtual HRESULT get_Company(BSTR* pVal) = 0;
  virtual HRESULT get_CompanyBrief(BSTR* pVal) = 0;
  virtual HRESULT get_LegalTrademarks(BSTR* pVal) = 0;
  virtual HRESULT get_LegalCopyright(BSTR* pVal) = 0;
};
