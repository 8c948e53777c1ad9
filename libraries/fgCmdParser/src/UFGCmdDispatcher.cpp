/*
 * Turns a parsed statement into one handler call. Each command class has a table of keywords,
 * argument counts and Command values, joined with the two error codes of that class. dispatch
 * looks the name up in the table of the statement's class, checks the argument count, unquotes the
 * string arguments and leaves the call to callHandler. That order matters, because callHandler
 * indexes the arguments without checking them. Problems found on the way are reported here, while
 * a handler's refusal just comes back as false.
 */
#include "UFGCmdDispatcher.h"

#include <cstddef>
#include <string>
#include <vector>

#include "FGCmdParserCodes.h"
#include "IFGCmdParser.h"
#include "IFGColumnTitleCmdHandler.h"
#include "IFGQueryCmdHandler.h"
#include "IFGReportCmdHandler.h"
#include "IFGReportObjectCmdHandler.h"
#include "UCOStringUtils.h"
#include "UFGCmdText.h"

namespace {

// A keyword that exists in two classes has a value for each, such as ObjectSetText and
// TitleSetText for "settext", because callHandler picks the handler from this value alone.
enum class Command {
  AddDataItem,
  RemoveReportObject,
  ApplyTemplate,
  SetPrimaryFrame,
  SetListInsertCursor,
  ObjectApplyStyle,
  ObjectAddConditionalFormat,
  ObjectSetText,
  ObjectVerticalAlign,
  ObjectHorizontalAlign,
  ObjectHorizontalAlignToColumn,
  ObjectSetTextJustification,
  AddColumn,
  RemoveColumn,
  AndFilterBy,
  OrFilterBy,
  AndSummaryFilterBy,
  OrSummaryFilterBy,
  SortBy,
  GroupBy,
  SetMaxRows,
  SetPromptValue,
  AssociateColumn,
  AddNamedCondition,
  TitleSetText,
  TitleApplyStyle,
  TitleSetTextJustification,
};

struct CommandEntry {
  const char* keyword;
  // Must be 1 or 2: callHandler reads the first argument unconditionally and passes on at most
  // two, and dispatch has error codes for these two counts.
  size_t argumentCount;
  Command command;
};

constexpr CommandEntry kReportCommands[] = {
    {"adddataitem", 2, Command::AddDataItem},
    {"removereportobject", 1, Command::RemoveReportObject},
    {"applytemplate", 1, Command::ApplyTemplate},
    {"setprimaryframe", 1, Command::SetPrimaryFrame},
    {"setlistinsertcursor", 1, Command::SetListInsertCursor},
};

constexpr CommandEntry kReportObjectCommands[] = {
    {"addconditionalformat", 2, Command::ObjectAddConditionalFormat},
    {"horizontalaligntocolumn", 2, Command::ObjectHorizontalAlignToColumn},
    {"applystyle", 1, Command::ObjectApplyStyle},
    {"settext", 1, Command::ObjectSetText},
    {"verticalalign", 1, Command::ObjectVerticalAlign},
    {"horizontalalign", 1, Command::ObjectHorizontalAlign},
    {"settextjustification", 1, Command::ObjectSetTextJustification},
};

constexpr CommandEntry kQueryCommands[] = {
    {"addcolumn", 2, Command::AddColumn},
    {"sortby", 2, Command::SortBy},
    {"groupby", 2, Command::GroupBy},
    {"setpromptvalue", 2, Command::SetPromptValue},
    {"associatecolumn", 2, Command::AssociateColumn},
    {"addnamedcondition", 2, Command::AddNamedCondition},
    {"removecolumn", 1, Command::RemoveColumn},
    {"andfilterby", 1, Command::AndFilterBy},
    {"orfilterby", 1, Command::OrFilterBy},
    {"andsummaryfilterby", 1, Command::AndSummaryFilterBy},
    {"orsummaryfilterby", 1, Command::OrSummaryFilterBy},
    {"setmaxrows", 1, Command::SetMaxRows},
};

constexpr CommandEntry kColumnTitleCommands[] = {
    {"settext", 1, Command::TitleSetText},
    {"applystyle", 1, Command::TitleApplyStyle},
    {"settextjustification", 1, Command::TitleSetTextJustification},
};

struct CommandClassInfo {
  const CommandEntry* begin;
  // One past the last entry.
  const CommandEntry* end;
  // Reported by dispatch itself when the name is not in the table; failureCode is reported by the
  // parser after a false dispatch, whatever the cause.
  int unknownCommandCode;
  int failureCode;
};

// The table size is deduced from the array, so a new entry in a table needs no change here.
template <size_t N>
constexpr CommandClassInfo classOf(const CommandEntry (&table)[N], int unknownCode,
                                   int failureCode) {
  return {table, table + N, unknownCode, failureCode};
}

// Returns a reference to a static, so it stays valid after the call, and so do the entry pointers
// found through it.
const CommandClassInfo& infoFor(FGCmdClass commandClass) {
  static const CommandClassInfo report =
      classOf(kReportCommands, fgcUnknownReportCommand, fgcReportCommandFailed);
  static const CommandClassInfo reportObject = classOf(
      kReportObjectCommands, fgcUnknownReportObjectCommand, fgcReportObjectCommandFailed);
  static const CommandClassInfo query =
      classOf(kQueryCommands, fgcUnknownQueryCommand, fgcQueryCommandFailed);
  static const CommandClassInfo columnTitle = classOf(
      kColumnTitleCommands, fgcUnknownColumnTitleCommand, fgcColumnTitleCommandFailed);
  switch (commandClass) {
    case fgcReportObject:
      return reportObject;
    case fgcQuery:
      return query;
    case fgcColumnTitle:
      return columnTitle;
    // Leaves the switch for the return below, which also serves a value outside the enumerators.
    case fgcReport:
      break;
  }
  return report;
}

// Linear search without regard to case; null when the class has no such command, even if another
// class has it.
const CommandEntry* findCommand(const CommandClassInfo& info, const std::string& name) {
  for (const CommandEntry* entry = info.begin; entry != info.end; ++entry) {
    if (UCOStringUtils::cmpNoCase(name, entry->keyword)) return entry;
  }
  return nullptr;
}

// Signs, blanks and quotes make it false; an empty text passes.
bool isDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The row count of SetMaxRows: plain decimal digits, at most six of them.
bool readMaxRows(const CFGCmdStatement& statement, int& number, IFGCmdParser& reporter) {
  const std::string digits = UCOStringUtils::stripWhiteSpace(statement.arguments[0], 3);
  // Checked before the length, so a long text with a letter in it gives 307 and not 306.
  if (!isDigits(digits)) {
    reporter.reportError(fgcMaxRowsNotDigits, statement.command.c_str());
    return false;
  }
  // Counts characters, not the value: 000012 is accepted as 12, but 0000012 is refused. Six digits
  // reach 999999 at most, so toInt has nothing to clamp.
  if (digits.size() > 6) {
    reporter.reportError(fgcMaxRowsTooLong, statement.command.c_str());
    return false;
  }
  number = UFGCmdText::toInt(digits.c_str());
  return true;
}

// Needs a command whose argument count has been checked. The pointers it passes belong to
// statement and texts, and texts is gone once dispatch returns, so a handler that wants to keep a
// text must copy it.
bool callHandler(Command command, const CFGCmdStatement& statement,
                 const std::vector<std::string>& texts, const CFGCmdHandlers& handlers,
                 IFGCmdParser& reporter) {
  // Empty for report commands, which don't use it, and for query commands, whose selector names no
  // object.
  const char* name = statement.objectName.c_str();
  const char* text1 = texts[0].c_str();
  // Commands with one argument don't use text2; the empty text keeps texts[1] from being read
  // beyond the end.
  const char* text2 = texts.size() > 1 ? texts[1].c_str() : "";
  IFGReportCmdHandler& report = handlers.report;
  IFGReportObjectCmdHandler& object = handlers.reportObject;
  IFGQueryCmdHandler& query = handlers.query;
  IFGColumnTitleCmdHandler& title = handlers.columnTitle;
  switch (command) {
    case Command::AddDataItem:
      return report.AddDataItem(text1, text2);
    case Command::RemoveReportObject:
      return report.RemoveReportObject(text1);
    case Command::ApplyTemplate:
      return report.ApplyTemplate(text1);
    case Command::SetPrimaryFrame:
      return report.SetPrimaryFrame(text1);
    case Command::SetListInsertCursor:
      // Read from the raw token, since texts[0] is left empty for number commands. A quoted "4"
      // gives 0 because toInt stops at the quote, and 7abc gives 7.
      return report.SetListInsertCursor(UFGCmdText::toInt(statement.arguments[0].c_str()));
    case Command::ObjectApplyStyle:
      return object.ApplyStyle(name, text1);
    case Command::ObjectAddConditionalFormat:
      return object.AddConditionalFormat(name, text1, text2);
    case Command::ObjectSetText:
      return object.SetText(name, text1);
    case Command::ObjectVerticalAlign:
      return object.VerticalAlign(name, text1);
    case Command::ObjectHorizontalAlign:
      return object.HorizontalAlign(name, text1);
    case Command::ObjectHorizontalAlignToColumn:
      return object.HorizontalAlignToColumn(name, text1, text2);
    case Command::ObjectSetTextJustification:
      return object.SetTextJustification(name, text1);
    case Command::AddColumn:
      return query.AddColumn(name, text1, text2);
    case Command::RemoveColumn:
      return query.RemoveColumn(name, text1);
    case Command::AndFilterBy:
      return query.AndFilterBy(name, text1);
    case Command::OrFilterBy:
      return query.OrFilterBy(name, text1);
    case Command::AndSummaryFilterBy:
      return query.AndSummaryFilterBy(name, text1);
    case Command::OrSummaryFilterBy:
      return query.OrSummaryFilterBy(name, text1);
    case Command::SortBy:
      return query.SortBy(name, text1, text2);
    case Command::GroupBy:
      return query.GroupBy(name, text1, text2);
    case Command::SetMaxRows: {
      int number = 0;
      // A bad number is already reported here and the query handler is not called; the parser then
      // adds 258.
      if (!readMaxRows(statement, number, reporter)) return false;
      return query.SetMaxRows(name, number);
    }
    case Command::SetPromptValue:
      return query.SetPromptValue(name, text1, text2);
    case Command::AssociateColumn:
      return query.AssociateColumn(name, text1, text2);
    case Command::AddNamedCondition:
      return query.AddNamedCondition(name, text1, text2);
    case Command::TitleSetText:
      return title.SetText(name, text1);
    case Command::TitleApplyStyle:
      return title.ApplyStyle(name, text1);
    case Command::TitleSetTextJustification:
      return title.SetTextJustification(name, text1);
  }
  // Reached by a value outside the enumerators; the switch has no default, so compilers can warn
  // about a command without a case.
  return false;
}

// Number arguments are read as they stand; every other argument is a quoted string.
bool takesNumber(Command command) {
  // For these two dispatch leaves the texts empty, so their cases in callHandler must read
  // statement.arguments. A new number command belongs here too, or its plain number would be
  // reported as an unquoted string.
  return command == Command::SetListInsertCursor || command == Command::SetMaxRows;
}

}  // namespace

bool UFGCmdDispatcher::dispatch(const CFGCmdStatement& statement, const CFGCmdHandlers& handlers,
                                IFGCmdParser& reporter) {
  const CommandClassInfo& info = infoFor(statement.commandClass);
  const CommandEntry* entry = findCommand(info, statement.command);
  if (entry == nullptr) {
    reporter.reportError(info.unknownCommandCode, statement.command.c_str());
    return false;
  }
  // The count must match exactly: AddDataItem with one or three arguments gives 260 here and then
  // 256 from the parser.
  if (statement.arguments.size() != entry->argumentCount) {
    const int code = entry->argumentCount == 2 ? fgcTwoArgumentsExpected : fgcOneArgumentExpected;
    reporter.reportError(code, statement.command.c_str());
    return false;
  }
  // Sized by the arguments even for number commands, so that texts[0] exists when callHandler
  // reads it.
  std::vector<std::string> texts(statement.arguments.size());
  if (!takesNumber(entry->command)) {
    for (size_t i = 0; i < texts.size(); ++i) {
      // The result is ignored on purpose of the flow: an unquoted argument is reported with 266
      // and still passed on as it stands, so AddDataItem(x, "y") reaches the handler with x and y.
      UFGCmdText::unquote(statement.arguments[i], texts[i], reporter);
    }
  }
  return callHandler(entry->command, statement, texts, handlers, reporter);
}

int UFGCmdDispatcher::failureCode(FGCmdClass commandClass) {
  return infoFor(commandClass).failureCode;
}
