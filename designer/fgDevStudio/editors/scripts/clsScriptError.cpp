/*
 * Turns a logged error's number into its application string; TakeText runs before Check, so the
 * text is taken over even when Check raises.
 */
#include "editors/scripts/clsScriptError.h"

#include "IFAUtility.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"

std::string clsScriptError::ErrorText() const {
  if (code_ == -1) return std::string();
  BSTR text = nullptr;
  const HRESULT result = modGlobal::gUtility().LoadString(code_, &text);
  std::string message = modAutomation::TakeText(text);
  modAutomation::Check(result);
  return message;
}
