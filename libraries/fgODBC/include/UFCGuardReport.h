#pragma once

#include "CCOLogicException.h"
#include "ICOErrorHandler.h"
#include "UFCUtility.h"

// What the ODBC guards' destructors do with an exception of the call they make: a broken handle
// (a logic exception) is reported as message 2, where it was thrown; anything else is dropped.
class UFCGuardReport {
 public:
  template <typename Call>
  static void run(ICOErrorHandler& handler, Call call) noexcept;
};

template <typename Call>
void UFCGuardReport::run(ICOErrorHandler& handler, Call call) noexcept {
  try {
    call();
  } catch (const CCOLogicException& exception) {
    try {
      UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, 2, exception.getFileName(),
                                 exception.getLineNumber());
    } catch (...) {
    }
  } catch (...) {
  }
}
