#pragma once

#include <string>

#include "CFGCmdHandlers.h"
#include "CFGCmdStatement.h"
#include "IFGCmdParser.h"

class ICOErrorHandler;

// The report script parser: splits the script into lines, tracks block and line numbers, parses
// each statement and hands it to the dispatcher.
class CFGCmdParser final : public IFGCmdParser {
 public:
  explicit CFGCmdParser(ICOErrorHandler* errorHandler);
  CFGCmdParser(const CFGCmdParser&) = delete;
  CFGCmdParser& operator=(const CFGCmdParser&) = delete;

  bool parse(const char* script, IFGReportCmdHandler& reportHandler,
             IFGQueryCmdHandler& queryHandler, IFGReportObjectCmdHandler& reportObjectHandler,
             IFGColumnTitleCmdHandler& columnTitleHandler) override;
  void reportError(int code, const char* text) override;
  void release() override;

 private:
  ~CFGCmdParser() override = default;

  void parseLines(const std::string& script, const CFGCmdHandlers& handlers);
  void handleLine(const std::string& rawLine, const CFGCmdHandlers& handlers);
  bool parseStatement(const std::string& line, CFGCmdStatement& statement);
  bool applySelector(const std::string& selector, const std::vector<std::string>& arguments,
                     CFGCmdStatement& statement);

  ICOErrorHandler* errorHandler_;  // not owned
  int block_ = 0;
  int line_ = 0;
};
