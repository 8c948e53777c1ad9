#pragma once

#include <exception>

#include "CCOLogicException.h"
#include "ICOErrorHandler.h"
#include "UFCUtility.h"

// What the pool guards' destructors do with an exception of the call they make: they report it
// instead of throwing (message 2 says where a logic exception was thrown, 4 gives a standard
// exception's text, 5 stands for anything else).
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
  } catch (const std::exception& exception) {
    try {
      UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, 4, exception.what());
    } catch (...) {
    }
  } catch (...) {
    try {
      UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, 5);
    } catch (...) {
    }
  }
}
