#pragma once

#include <string>
#include <vector>

// The command classes: which handler a statement goes to.
enum FGCmdClass : int {
  fgcReport = 1,
  fgcReportObject = 2,
  fgcQuery = 3,
  fgcColumnTitle = 4,
};

// One parsed script line: the command as written, its argument tokens (quoted ones still with
// their quotes) and the object its selector named.
struct CFGCmdStatement {
  std::string command;
  std::vector<std::string> arguments;
  FGCmdClass commandClass = fgcReport;
  std::string objectName;
};
