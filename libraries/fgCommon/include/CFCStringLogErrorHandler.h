#pragma once

#include <string>

#include "ICOErrorHandler.h"

// Collects every message into one text, a blank line between two messages, and keeps the
// highest severity seen. It only grows: a caller that wants a fresh log makes a new handler.
class CFCStringLogErrorHandler : public ICOErrorHandler {
 public:
  CFCStringLogErrorHandler() = default;
  CFCStringLogErrorHandler(const CFCStringLogErrorHandler&) = default;
  CFCStringLogErrorHandler& operator=(const CFCStringLogErrorHandler&) = default;
  ~CFCStringLogErrorHandler() = default;

  bool notify(const char* message, Severity severity, ICOErrorContext* context) override;

  const std::string& getErrorMsg() const { return text_; }
  Severity getSeverity() const { return severity_; }

 private:
  std::string text_;
  Severity severity_ = ecoInformation;
};
