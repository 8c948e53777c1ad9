#pragma once

#include "CFGCmdHandlers.h"
#include "CFGCmdStatement.h"

class IFGCmdParser;

// Checks a parsed statement against the commands of its class and calls the handler operation.
class UFGCmdDispatcher {
 public:
  // False when the command is not one of its class, has the wrong number of arguments, has a bad
  // number, or the handler refused it; the reason (but for a refusal) is reported to reporter.
  static bool dispatch(const CFGCmdStatement& statement, const CFGCmdHandlers& handlers,
                       IFGCmdParser& reporter);
  // The code that follows a false dispatch, by command class.
  static int failureCode(FGCmdClass commandClass);
};
