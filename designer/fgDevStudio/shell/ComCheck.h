#pragma once
// A failed automation call raised the designer's way: the description the server left, else the
// system's text for the code.
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/comptr.h"
#include "platform/com/errorinfo.h"
#include "shell/RaisedError.h"

namespace comcheck {

[[noreturn]] inline void Raise(HRESULT result, const std::string& source) {
  platform::ComPtr<IErrorInfo> info;
  std::string description;
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = platform::fromBstr(text);
    SysFreeString(text);
  }
  if (description.empty()) description = platform::ComError(result).errorMessage();
  throw RaisedError(result, source, description);
}

inline void Check(HRESULT result, const std::string& source) {
  if (FAILED(result)) Raise(result, source);
}

// A string property read through its getter.
template <class I>
std::string Text(I& object, HRESULT (I::*getter)(BSTR*), const std::string& source) {
  BSTR text = nullptr;
  const HRESULT result = (object.*getter)(&text);
  if (FAILED(result)) {
    SysFreeString(text);
    Raise(result, source);
  }
  std::string value = platform::fromBstr(text);
  SysFreeString(text);
  return value;
}

}  // namespace comcheck
