/*
 * Walks a script line by line, turns each statement into a CFGCmdStatement and hands it to
 * UFGCmdDispatcher, which calls the handlers. block_ and line_ are the position shared by all of
 * this: marker lines and the line loop move them, and reportError writes them into its message. A
 * statement that fails is reported and skipped, and the next line is handled as usual; an
 * exception ends the parse early.
 */
#include "CFGCmdParser.h"

#include <vector>

#include "FGCmdParserCodes.h"
#include "ICOErrorHandler.h"
#include "UCOParse.h"
#include "UCOStringUtils.h"
#include "UFGCmdDispatcher.h"
#include "UFGCmdText.h"

CFGCmdParser::CFGCmdParser(ICOErrorHandler* errorHandler) : errorHandler_(errorHandler) {}

bool CFGCmdParser::parse(const char* script, IFGReportCmdHandler& reportHandler,
                         IFGQueryCmdHandler& queryHandler,
                         IFGReportObjectCmdHandler& reportObjectHandler,
                         IFGColumnTitleCmdHandler& columnTitleHandler) {
  // A parser can be used again, even after a parse that ended with an exception, so the old
  // position must go first.
  block_ = 0;
  line_ = 0;
  const CFGCmdHandlers handlers{reportHandler, queryHandler, reportObjectHandler,
                                columnTitleHandler};
  try {
    parseLines(script != nullptr ? script : "", handlers);
  } catch (...) {
    // block_ and line_ still hold the line being handled when the exception was thrown, so the
    // message points at it.
    reportError(fgcExceptionInParse, nullptr);
    throw;
  }
  return true;
}

void CFGCmdParser::reportError(int code, const char* text) {
  if (errorHandler_ == nullptr) return;
  std::string line;
  if (text != nullptr) {
    UCOStringUtils::sprintf(line, "%i,%i,%i,%s", block_, line_, code, text);
  } else {
    UCOStringUtils::sprintf(line, "%i,%i,%i,", block_, line_, code);
  }
  errorHandler_->notify(line.c_str(), ICOErrorHandler::ecoError, nullptr);
}

// The destructor is private, so this is how a caller frees the parser; it must have been made with
// new.
void CFGCmdParser::release() { delete this; }

void CFGCmdParser::parseLines(const std::string& script, const CFGCmdHandlers& handlers) {
  size_t start = 0;
  for (;;) {
    const size_t feed = script.find('\n', start);
    if (feed == std::string::npos) {
      // The text after the last line feed is a line too, so a script needs no final line end.
      handleLine(script.substr(start), handlers);
      return;
    }
    // Lines end with CR LF; a bare LF ends a line too, and then no character of it is lost.
    size_t end = feed;
    if (end > start && script[end - 1] == '\r') --end;
    handleLine(script.substr(start, end - start), handlers);
    // Counted after the line is handled: the first line is 0, and the line after a marker, which
    // sets line_ to 0, is 1.
    ++line_;
    start = feed + 1;
  }
}

void CFGCmdParser::handleLine(const std::string& rawLine, const CFGCmdHandlers& handlers) {
  const std::string line = UCOStringUtils::stripWhiteSpace(rawLine, 1);
  if (line.empty()) return;
  if (line[0] == '\'') {
    // For a lone quote, position 1 equals the length, which compare accepts as an empty rest.
    if (line.compare(1, 2, "##") == 0) {
      block_ = UFGCmdText::toInt(line.c_str() + 3);
      line_ = 0;
    }
    return;
  }
  CFGCmdStatement statement;
  if (!parseStatement(line, statement)) return;
  if (UFGCmdDispatcher::dispatch(statement, handlers, *this)) return;
  // Follows the specific message, if there was one: an unknown report command gives 262 and then
  // 256, a refusal by the handler gives 256 alone.
  reportError(UFGCmdDispatcher::failureCode(statement.commandClass), statement.command.c_str());
}

bool CFGCmdParser::parseStatement(const std::string& line, CFGCmdStatement& statement) {
  std::string first;
  std::vector<std::string> firstArguments;
  const char* position = nullptr;
  if (!UCOParse::parseMethodCall(line, first, firstArguments, position)) {
    reportError(fgcNotAMethodCall, line.c_str());
    return false;
  }
  // Without a "." right after the call it is a report command, and the rest of the line is
  // ignored.
  if (position == nullptr || *position != '.') {
    statement.command = first;
    statement.arguments = firstArguments;
    statement.commandClass = fgcReport;
    return true;
  }
  const char* unused = nullptr;
  // Parsed before the selector is checked, so GetChart().SetText gives 267, not 265.
  if (!UCOParse::parseMethodCall(position + 1, statement.command, statement.arguments, unused)) {
    reportError(fgcNotAMethodCall, line.c_str());
    return false;
  }
  return applySelector(first, firstArguments, statement);
}

bool CFGCmdParser::applySelector(const std::string& selector,
                                 const std::vector<std::string>& arguments,
                                 CFGCmdStatement& statement) {
  if (UCOStringUtils::cmpNoCase(selector, "getreportobject")) {
    statement.commandClass = fgcReportObject;
  } else if (UCOStringUtils::cmpNoCase(selector, "getquery")) {
    statement.commandClass = fgcQuery;
  } else if (UCOStringUtils::cmpNoCase(selector, "getcolumntitle")) {
    statement.commandClass = fgcColumnTitle;
  } else {
    reportError(fgcUnknownSelector, selector.c_str());
    return false;
  }
  if (statement.commandClass == fgcQuery) {
    if (arguments.empty()) return true;
    reportError(fgcQuerySelectorTakesNoArgument, selector.c_str());
    return false;
  }
  if (arguments.size() != 1) {
    reportError(fgcOneArgumentExpected, selector.c_str());
    return false;
  }
  // An unquoted object name ends the statement here, whereas an unquoted command argument is still
  // passed on.
  return UFGCmdText::unquote(arguments[0], statement.objectName, *this);
}
