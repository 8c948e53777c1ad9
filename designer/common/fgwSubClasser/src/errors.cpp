#include "errors.h"

#include "platform/com/errorinfo.h"

namespace subclasser {

HRESULT raiseError(const IID& iid, int32_t number, const std::string& description) {
  const HRESULT hr = static_cast<HRESULT>(0x80040000u + static_cast<uint32_t>(number));
  ICreateErrorInfo* record = nullptr;
  if (FAILED(CreateErrorInfo(&record))) return hr;
  record->SetGUID(iid);
  BSTR source = platform::toBstr("fgwSubClasser.WindowProc");
  record->SetSource(source);
  SysFreeString(source);
  BSTR text = platform::toBstr(description);
  record->SetDescription(text);
  SysFreeString(text);
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(record->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  record->Release();
  return hr;
}

}  // namespace subclasser
