#pragma once

#include "CCOEventLogObject.h"
#include "ICOErrorHandler.h"

// An error handler that writes each notification to an event-log source it does not own;
// the source outlives every handler over it.
class CCOEventLogErrorHandler : public ICOErrorHandler {
 public:
  explicit CCOEventLogErrorHandler(CCOEventLogObject& eventLog);
  CCOEventLogErrorHandler(const CCOEventLogErrorHandler&) = default;

  // Information, warning or error event by severity (fatal is an error); the result says
  // whether it was written. A null message throws CCOLogicException.
  bool notify(const char* message, Severity severity, ICOErrorContext* context) override;
  virtual ~CCOEventLogErrorHandler() = default;
  virtual CCOEventLogObject& getEventLog() const;

 private:
  CCOEventLogObject& eventLog_;
};
