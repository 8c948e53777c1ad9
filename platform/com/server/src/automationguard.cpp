/*
 * Turns the exception being handled into one line of text, records that text as error information
 * for a class and interface and answers E_FAIL, so both functions must run inside a catch handler.
 */
#include "platform/com/automationguard.h"

#include <stdexcept>

#include "CCOLogicException.h"
#include "UCOStringUtils.h"
#include "platform/com/comerror.h"
#include "platform/com/errorinfo.h"

namespace platform {

std::string currentExceptionText() noexcept {
  try {
    try {
      // Rethrows the exception in flight to sort it by type; with none in flight this would end
      // the process through std::terminate.
      throw;
    } catch (const CCOLogicException& e) {
      std::string text;
      const char* file = e.getFileName();
      UCOStringUtils::sprintf(text, "CCOLogicException: %s line: %d.", file != nullptr ? file : "", e.getLineNumber());
      return text;
    } catch (const std::runtime_error& e) {
      // Stands before std::exception because runtime_error derives from it: a range_error ends
      // here, an invalid_argument in the next handler.
      return std::string("Unhandled runtime_error exception: ") + e.what();
    } catch (const std::exception& e) {
      return std::string("Unhandled standard exception: ") + e.what();
    } catch (const ComError& e) {
      return "Unhandled exception in compiler COM support class: " + e.errorMessage();
    } catch (...) {
      return "Unrecognized exception.";
    }
  } catch (...) {
    // Building the text itself ran out of memory.
    return {};
  }
}

HRESULT reportCurrentException(const CLSID& clsid, const IID& iid) noexcept {
  try {
    reportErrorInfo(clsid, iid, currentExceptionText());
  } catch (...) {
    // The error information is lost; the failure itself still reaches the caller.
  }
  return E_FAIL;
}

}  // namespace platform
