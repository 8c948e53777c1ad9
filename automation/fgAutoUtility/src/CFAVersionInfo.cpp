// FAVersionInfo: the product's version and legal texts; constants, none of which can fail.
#include "FGAUTOUTILITYLib.h"
#include "UtilityObjects.h"
#include "UtilityTypeLib.h"
#include "platform/com/automationobject.h"

namespace {

// Kept as 8-bit literals; text() makes a new BSTR from them at each call.
constexpr const char* kProductName = "Fieldgate";
constexpr const char* kCompany = "Kestrin";
constexpr const char* kCompanyBrief = "Kestrin Software Limited";
constexpr const char* kLegalTrademarks = "Fieldgate is a trademark of Kestrin Software Limited.";
constexpr const char* kLegalCopyright = "Copyright (C) 1999-2004 Kestrin Software Limited. All rights reserved.";

// Each getter pairs one constant with number() or text(). The class adds no fields of its own, so
// the getters can be called in any order and give the same values each time.
class CFAVersionInfo : public platform::AutomationObject<IFAVersionInfo> {
 public:
  static constexpr bool allowsAggregation = true;
  CFAVersionInfo() : AutomationObject(kIFAVersionInfoTable, CLSID_FAVersionInfo) {}

  // Read in order, the four number getters give 6, 0, 506 and 0.
  HRESULT get_MajorVersion(int32_t* pVal) override { return number(pVal, 6); }
  HRESULT get_MinorVersion(int32_t* pVal) override { return number(pVal, 0); }
  HRESULT get_MajorBuild(int32_t* pVal) override { return number(pVal, 506); }
  HRESULT get_MinorBuild(int32_t* pVal) override { return number(pVal, 0); }
  HRESULT get_ProductName(BSTR* pVal) override { return text(pVal, kProductName); }
  HRESULT get_Company(BSTR* pVal) override { return text(pVal, kCompany); }
  HRESULT get_CompanyBrief(BSTR* pVal) override { return text(pVal, kCompanyBrief); }
  HRESULT get_LegalTrademarks(BSTR* pVal) override { return text(pVal, kLegalTrademarks); }
  HRESULT get_LegalCopyright(BSTR* pVal) override { return text(pVal, kLegalCopyright); }

 private:
  static HRESULT number(int32_t* out, int32_t value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
  // The caller owns the returned string and frees it. When the string cannot be made, the output
  // is null and the call returns E_OUTOFMEMORY, so a success code here comes with a string.
  static HRESULT text(BSTR* out, const char* value) {
    if (out == nullptr) return E_POINTER;
    *out = platform::toBstr(value);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
};

}  // namespace

HRESULT getFAVersionInfoClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CFAVersionInfo>(iid, out); }
