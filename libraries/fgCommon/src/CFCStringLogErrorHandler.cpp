#include "CFCStringLogErrorHandler.h"

bool CFCStringLogErrorHandler::notify(const char* message, Severity severity, ICOErrorContext*) {
  if (!text_.empty()) text_ += "\r\n\r\n";
  if (message != nullptr) text_ += message;  // the interface forbids null; treat it as empty
  if (static_cast<int32_t>(severity) > static_cast<int32_t>(severity_)) severity_ = severity;
  return true;
}
