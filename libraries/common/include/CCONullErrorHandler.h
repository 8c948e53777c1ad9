#pragma once

#include "ICOErrorHandler.h"

// An error handler that accepts and drops every notification (cleaner threads use it).
class CCONullErrorHandler : public ICOErrorHandler {
 public:
  CCONullErrorHandler() = default;
  bool notify(const char* message, Severity severity, ICOErrorContext* context) override;
  virtual ~CCONullErrorHandler() = default;
};
