/*
 * Passes error notifications on to an event log object, mapping the severity to an entry type and
 * returning that object's result.
 */
#include "CCOEventLogErrorHandler.h"

#include <cerrno>

#include "CCOLogicException.h"
#include "platform/syserr.h"

CCOEventLogErrorHandler::CCOEventLogErrorHandler(CCOEventLogObject& eventLog) : eventLog_(eventLog) {}

bool CCOEventLogErrorHandler::notify(const char* message, Severity severity, ICOErrorContext*) {
  // reportEvent takes a std::string, which must not be built from a null pointer.
  if (message == nullptr) {
    platform::setLastError(EINVAL);
    throw CCOLogicException("CCOEventLogErrorHandler", __LINE__);
  }
  // Any severity other than information or warning is logged as an error.
  CCOEventLogObject::EventLogType type = CCOEventLogObject::eltError;
  if (severity == ecoInformation) type = CCOEventLogObject::eltInformation;
  if (severity == ecoWarning) type = CCOEventLogObject::eltWarning;
  return eventLog_.reportEvent(message, type);
}

CCOEventLogObject& CCOEventLogErrorHandler::getEventLog() const { return eventLog_; }
