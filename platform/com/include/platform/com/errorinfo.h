#pragma once
// Error information: the record a failing method leaves for its caller, one current record per
// thread.
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;
extern const IID IID_ISupportErrorInfo;

class IErrorInfo : public IUnknown {
 public:
  virtual HRESULT GetGUID(GUID* guid) = 0;
  virtual HRESULT GetSource(BSTR* source) = 0;
  virtual HRESULT GetDescription(BSTR* description) = 0;
  virtual HRESULT GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT GetHelpContext(uint32_t* helpContext) = 0;
};

class ICreateErrorInfo : public IUnknown {
 public:
  virtual HRESULT SetGUID(REFIID guid) = 0;
  virtual HRESULT SetSource(LPCOLESTR source) = 0;
  virtual HRESULT SetDescription(LPCOLESTR description) = 0;
  virtual HRESULT SetHelpFile(LPCOLESTR helpFile) = 0;
  virtual HRESULT SetHelpContext(uint32_t helpContext) = 0;
};

class ISupportErrorInfo : public IUnknown {
 public:
  virtual HRESULT InterfaceSupportsErrorInfo(REFIID iid) = 0;
};

HRESULT CreateErrorInfo(ICreateErrorInfo** out);
// Replaces the thread's current record (null clears it); reserved must be 0.
HRESULT SetErrorInfo(uint32_t reserved, IErrorInfo* info);
// Hands the current record to the caller and clears it; S_FALSE and null when there is none.
HRESULT GetErrorInfo(uint32_t reserved, IErrorInfo** info);

namespace platform {

// Makes a new record the thread's current one: GUID iid, source the class's "ProgID" registry value
// (empty when the class has none), description the 8-bit text. No help file, no help context.
HRESULT reportErrorInfo(const CLSID& clsid, const IID& iid, const std::string& text);
// The same with the source given as 8-bit text.
HRESULT reportErrorInfo(const IID& iid, const std::string& source, const std::string& text);

}  // namespace platform
