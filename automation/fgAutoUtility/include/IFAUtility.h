#pragma once
// File and path services, application strings and registry bases for the designer.
// A plain interface of class FAUtility (one object per process): bound through its virtual table
// only. 8-bit strings are UTF-8 texts ending at their first NUL; the two name lists of
// FileOperation are automation strings, whose length bounds their NUL-separated names.
#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// {978FCB02-096B-4974-8CEE-DD74D6E59292}
inline const IID IID_IFAUtility = {0x978FCB02, 0x096B, 0x4974, {0x8C, 0xEE, 0xDD, 0x74, 0xD6, 0xE5, 0x92, 0x92}};
// {AD02B1B2-0BD4-41F8-987F-DA6BC500F278}
inline const CLSID CLSID_FAUtility = {0xAD02B1B2, 0x0BD4, 0x41F8, {0x98, 0x7F, 0xDA, 0x6B, 0xC5, 0x00, 0xF2, 0x78}};

class IFAUtility : public IUnknown {
 public:
  virtual HRESULT FileExists(const char* sFileName, VARIANT_BOOL* bExists) = 0;
  virtual HRESULT SplitPath(BSTR* Path, BSTR* Drive, BSTR* Directory, BSTR* Filename, BSTR* Extension) = 0;
  virtual HRESULT DirectoryExists(BSTR DirectoryName, VARIANT_BOOL* bExists) = 0;
  virtual HRESULT IsValidFileName(BSTR sFileName, VARIANT_BOOL* bSuccess) = 0;
  virtual HRESULT SaveFileText(BSTR sFileName, BSTR sText, VARIANT_BOOL* bSuccess) = 0;
  virtual HRESULT GetFileText(BSTR sFileName, BSTR* sFileText, VARIANT_BOOL* bSuccess) = 0;
  virtual HRESULT FileOperation(int32_t hWnd, int16_t wFunc, BSTR sFrom, BSTR sTo, const char* sProgressTitle, int16_t fFlags,
                                VARIANT_BOOL* pRetval) = 0;
  virtual HRESULT GetRelativePath(BSTR sPathFrom, BSTR sPathTo, BSTR* sRelativePath) = 0;
  virtual HRESULT GetLongPath(BSTR sFilePath, BSTR* psFullPath) = 0;
  virtual HRESULT LoadString(int32_t idsString, BSTR* pRet) = 0;
  virtual HRESULT Deltree(BSTR DirectoryName, VARIANT_BOOL* bSuccess) = 0;
  virtual HRESULT get_RegistryBaseProduct(BSTR* pVal) = 0;
  virtual HRESULT get_RegistryBaseKestrin(BSTR* pVal) = 0;
  virtual HRESULT CenterWindow(int32_t hWndChild, int32_t hWndParent) = 0;
};
