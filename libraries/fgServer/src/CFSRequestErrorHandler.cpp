/*
 * Gathers messages into one text, newest first: "A" and then "B" gives "B\n\nA".
 */
#include "CFSRequestErrorHandler.h"

#include "UFSServerObjects.h"

CFSRequestErrorHandler::CFSRequestErrorHandler(CFSRequest* request)
    : request_(request), eventLogHandler_(UFSServerObjects::eventLog()) {}

bool CFSRequestErrorHandler::notify(const char* message, Severity severity, ICOErrorContext* /*context*/) {
  // A null message counts as empty, since a std::string must not be built from a null pointer.
  std::string text = message != nullptr ? message : "";
  if (!messages_.empty()) {
    text += "\n\n";
    text += messages_;
  }
  messages_.swap(text);
  if (severity > highestSeverity_) highestSeverity_ = severity;
  return true;
}
