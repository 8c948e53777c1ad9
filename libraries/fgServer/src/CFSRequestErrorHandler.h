#pragma once

#include <string>

#include "CCOEventLogErrorHandler.h"
#include "ICOErrorHandler.h"

class CFSRequest;

// Collects everything reported while one request is served; the request writes it out when it
// ends (CFSRequest::reportErrors). The handler that belongs to no request is never written out.
class CFSRequestErrorHandler : public ICOErrorHandler {
 public:
  // request may be null.
  explicit CFSRequestErrorHandler(CFSRequest* request);
  CFSRequestErrorHandler(const CFSRequestErrorHandler&) = delete;
  CFSRequestErrorHandler& operator=(const CFSRequestErrorHandler&) = delete;
  ~CFSRequestErrorHandler() = default;

  // The newest message first, "\n\n" before the earlier ones; keeps the highest severity.
  bool notify(const char* message, Severity severity, ICOErrorContext* context) override;

  const std::string& getMessages() const { return messages_; }
  Severity getHighestSeverity() const { return highestSeverity_; }
  CCOEventLogErrorHandler& getEventLogHandler() { return eventLogHandler_; }

 private:
  CFSRequest* request_;
  CCOEventLogErrorHandler eventLogHandler_;
  std::string messages_;
  Severity highestSeverity_ = ecoInformation;
};
