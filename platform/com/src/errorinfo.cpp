/*
 * Keeps one COM error record per thread, so that a failing call can leave details for its caller
 * to fetch. reportErrorInfo fills a new ErrorRecord through ICreateErrorInfo, then stores its
 * IErrorInfo side with SetErrorInfo; GetErrorInfo hands the record out and empties the slot. The
 * slot owns one reference to whatever it holds.
 */
#include "platform/com/errorinfo.h"

#include <new>

#include "platform/com/dispatch.h"
#include "platform/com/standaloneobject.h"
#include "platform/registry.h"

namespace {

class ErrorRecord final : public platform::StandaloneObject<IErrorInfo, IID_IErrorInfo, ICreateErrorInfo> {
 public:
  ErrorRecord() = default;

  HRESULT GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = guid_;
    return S_OK;
  }
  HRESULT GetSource(BSTR* text) override { return copyOut(source_, text); }
  HRESULT GetDescription(BSTR* text) override { return copyOut(description_, text); }
  HRESULT GetHelpFile(BSTR* text) override { return copyOut(helpFile_, text); }
  HRESULT GetHelpContext(uint32_t* context) override {
    if (context == nullptr) return E_INVALIDARG;
    *context = helpContext_;
    return S_OK;
  }

  HRESULT SetGUID(REFIID guid) override {
    guid_ = guid;
    return S_OK;
  }
  HRESULT SetSource(LPCOLESTR text) override { return copyIn(text, source_); }
  HRESULT SetDescription(LPCOLESTR text) override { return copyIn(text, description_); }
  HRESULT SetHelpFile(LPCOLESTR text) override { return copyIn(text, helpFile_); }
  HRESULT SetHelpContext(uint32_t context) override {
    helpContext_ = context;
    return S_OK;
  }

 private:
  ~ErrorRecord() override = default;

  // ICreateErrorInfo is a second base with its own subobject, so the cast must pick that address;
  // other identifiers go to the base class.
  void* findInterface(REFIID iid) override {
    if (iid == IID_ICreateErrorInfo) return static_cast<ICreateErrorInfo*>(this);
    return StandaloneObject::findInterface(iid);
  }

  // An empty field comes back as an allocated zero-length BSTR, so null can only mean that the
  // allocation failed.
  static HRESULT copyOut(const std::u16string& from, BSTR* to) {
    if (to == nullptr) return E_INVALIDARG;
    *to = SysAllocStringLen(from.data(), static_cast<uint32_t>(from.size()));
    return *to == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  // Null stores an empty string. The new string is built before the assignment, so running out of
  // memory leaves the field as it was.
  static HRESULT copyIn(LPCOLESTR from, std::u16string& to) {
    try {
      to = from == nullptr ? std::u16string() : std::u16string(from);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  GUID guid_ = GUID_NULL;
  std::u16string source_;
  std::u16string description_;
  std::u16string helpFile_;
  uint32_t helpContext_ = 0;
};

// The thread's current record; released when the thread ends.
struct CurrentRecord {
  IErrorInfo* info = nullptr;
  ~CurrentRecord() {
    if (info != nullptr) info->Release();
  }
};

// One slot per thread, which is why the functions below take no lock.
thread_local CurrentRecord current;

}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  if (out == nullptr) return E_INVALIDARG;
  auto* record = new (std::nothrow) ErrorRecord();
  *out = record;
  if (record == nullptr) return E_OUTOFMEMORY;
  record->AddRef();
  return S_OK;
}

HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info) {
  if (reserved != 0) return E_INVALIDARG;
  // The new record is referenced before the old one is released: when both are the same object,
  // the reverse order could destroy it.
  if (info != nullptr) info->AddRef();
  IErrorInfo* old = current.info;
  current.info = info;
  if (old != nullptr) old->Release();
  return S_OK;
}

HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info) {
  if (reserved != 0 || info == nullptr) return E_INVALIDARG;
  *info = current.info;
  // The slot's reference passes to the caller, hence no AddRef; a second call without a new
  // SetErrorInfo gives null and S_FALSE.
  current.info = nullptr;
  return *info == nullptr ? S_FALSE : S_OK;
}

namespace platform {

// Zeroes the struct after freeing its strings, so that a second call finds only null pointers,
// which SysFreeString ignores.
void clearExcepInfo(EXCEPINFO* info) {
  if (info == nullptr) return;
  SysFreeString(info->bstrSource);
  SysFreeString(info->bstrDescription);
  SysFreeString(info->bstrHelpFile);
  *info = EXCEPINFO{};
}

// The class's ProgID serves as the source. If it cannot be read, the error is still reported, with
// an empty source.
HRESULT reportErrorInfo(const CLSID& clsid, const IID& iid, const std::string& text) {
  std::string progId;
  if (Registry::queryString(Registry::Hive::ClassesRoot, "CLSID\\" + guidToString(clsid), "ProgID", progId) !=
      Registry::Success)
    progId.clear();
  return reportErrorInfo(iid, progId, text);
}

// S_OK means that the record was stored; it says nothing about the error being reported.
HRESULT reportErrorInfo(const IID& iid, const std::string& source, const std::string& text) {
  ICreateErrorInfo* record = nullptr;
  HRESULT hr = CreateErrorInfo(&record);
  if (FAILED(hr)) return hr;
  record->SetGUID(iid);
  BSTR sourceText = toBstr(source);
  record->SetSource(sourceText);
  // The record made its own copy, so the BSTR still has to be freed here.
  SysFreeString(sourceText);
  BSTR description = toBstr(text);
  record->SetDescription(description);
  SysFreeString(description);
  IErrorInfo* info = nullptr;
  hr = record->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  record->Release();
  if (FAILED(hr)) return hr;
  SetErrorInfo(0, info);
  // SetErrorInfo took its own reference, so the local one is given up.
  info->Release();
  return S_OK;
}

}  // namespace platform
