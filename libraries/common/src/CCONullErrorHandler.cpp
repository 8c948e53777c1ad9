/*
 * Ignores whatever it is notified of and returns true.
 */
#include "CCONullErrorHandler.h"

bool CCONullErrorHandler::notify(const char*, Severity, ICOErrorContext*) { return true; }
