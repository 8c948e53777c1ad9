#pragma once

#include <cstdint>

class ICOErrorContext;

// The error sink of every operation that can fail for reasons outside the caller's control.
// No virtual destructor on purpose: handlers are owned and destroyed as their concrete type.
class ICOErrorHandler {
 public:
  enum Severity : int32_t {
    ecoInformation = 0,
    ecoWarning = 1,
    ecoError = 2,
    ecoFatal = 3,  // treated like ecoError everywhere
  };

  // message is never null; context may be null and is never owned.
  virtual bool notify(const char* message, Severity severity, ICOErrorContext* context) = 0;

 protected:
  ICOErrorHandler() = default;
  ICOErrorHandler(const ICOErrorHandler&) = default;
  ICOErrorHandler& operator=(const ICOErrorHandler&) = default;
  ~ICOErrorHandler() = default;
};
