/*
 * Turns a failed automation call into a RaisedError and takes over returned strings. The inline
 * helpers of the header end in these two functions.
 */
#include "shell/modAutomation.h"

#include "shell/RaisedError.h"

#include <string>

#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/comptr.h"
#include "platform/com/errorinfo.h"

namespace modAutomation {

void Fail(HRESULT result, const std::string& source) {
  platform::ComPtr<IErrorInfo> info;
  std::string description;
  // GetErrorInfo also clears the thread's error object, so a second call would not find this
  // description.
  if (GetErrorInfo(0, info.put()) == S_OK && info) {
    BSTR text = nullptr;
    if (SUCCEEDED(info->GetDescription(&text))) description = platform::fromBstr(text);
    SysFreeString(text);
  }
  if (description.empty()) description = platform::ComError(result).errorMessage();
  throw RaisedError(result, source, description);
}

std::string TakeText(BSTR text) {
  std::string out = platform::fromBstr(text);
  SysFreeString(text);
  return out;
}

}  // namespace modAutomation
