#pragma once
// One opened report: its layout (title, header items, shown columns with titles), its query
// (filters, sort keys, maximum rows) and, once executed, its rows. A report script changes it
// through the command parser's four handler interfaces:
//
//   AddDataItem(label, text)          a header line "label: text" under the title
//   RemoveReportObject(name)          hides "Title", a header item or a column
//   SetListInsertCursor(n)            where the next AddColumn puts its column (0 = first)
//   GetReportObject("Title" or a header item label).SetText(text)
//   GetReportObject("Title").HorizontalAlign / SetTextJustification("Left"|"Center"|"Right")
//   GetQuery().AddColumn(field, title) / RemoveColumn(field)
//   GetQuery().AndFilterBy / OrFilterBy("field op value"), op one of = <> != < <= > >= LIKE; a
//             value in single quotes is text, an unquoted number a number; filters combine left
//             to right; values are always bound as parameters
//   GetQuery().SortBy(field, "Ascending"|"Descending"), in the order given
//   GetQuery().SetMaxRows(n)          at most n rows, 0 for all
//   GetColumnTitle(field).SetText(text) / SetTextJustification("Left"|"Center"|"Right")
//
// Every other command is refused (the parser reports it), and so is any name the report does not
// have.
#include <memory>
#include <string>
#include <vector>

#include "platform/reportproduct/ReportFile.h"

namespace platform {

class ReportModel {
 public:
  enum class Justification { Left, Center, Right };

  struct Column {
    std::string name;  // the field's name as the report file spells it
    std::string title;
    Justification justification = Justification::Left;
  };
  struct DataItem {
    std::string label;
    std::string text;
    bool shown = true;
  };
  struct Filter {
    bool orWithPrevious = false;
    std::string field;
    std::string op;  // upper case
    std::string value;
    bool numeric = false;
  };
  struct SortKey {
    std::string field;
    bool descending = false;
  };

  explicit ReportModel(ReportFile report);
  ~ReportModel();
  ReportModel(const ReportModel&) = delete;
  ReportModel& operator=(const ReportModel&) = delete;

  // The command parser beside this library in the programs folder.
  static std::string defaultParserPath();

  // Loads the parser and applies the script. errorText receives the parser's error lines, each
  // ended by a line feed. False (with error set) only when the parser cannot be loaded or made,
  // or a command threw.
  bool runScript(const std::string& parserPath, const std::string& script, std::string& errorText,
                 std::string& error);

  // "DSN={..}" with UID and PWD when given; braces keep any character of a value a value.
  static std::string connectionString(const std::string& dataSource, const std::string& userId,
                                      const std::string& password);
  // Runs the query over ODBC and keeps the rows (texts; NULL gives empty text).
  bool execute(const std::string& connectionString, std::string& error);

  // The statement execute runs, and the values it binds in order.
  std::string selectStatement() const;

  const std::string& title() const { return title_; }
  bool titleShown() const { return titleShown_; }
  Justification titleJustification() const { return titleJustification_; }
  const std::vector<DataItem>& dataItems() const { return dataItems_; }
  const std::vector<Column>& columns() const { return columns_; }
  const std::vector<Filter>& filters() const { return filters_; }
  const std::vector<SortKey>& sortKeys() const { return sortKeys_; }
  int maxRows() const { return maxRows_; }
  bool executed() const { return executed_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }

 private:
  class Handlers;
  friend class Handlers;

  bool addDataItem(const std::string& label, const std::string& text);
  bool removeReportObject(const std::string& name);
  bool setListInsertCursor(int position);
  bool setObjectText(const std::string& name, const std::string& text);
  bool setObjectJustification(const std::string& name, const std::string& text);
  bool addColumn(const std::string& field, const std::string& title);
  bool removeColumn(const std::string& field);
  bool addFilter(const std::string& condition, bool orWithPrevious);
  bool sortBy(const std::string& field, const std::string& direction);
  bool setMaxRows(int rows);
  bool setColumnTitle(const std::string& field, const std::string& text);
  bool setColumnJustification(const std::string& field, const std::string& text);
  Column* findColumn(const std::string& field);

  ReportFile report_;
  std::string title_;
  bool titleShown_ = true;
  Justification titleJustification_ = Justification::Left;
  std::vector<DataItem> dataItems_;
  std::vector<Column> columns_;
  size_t insertCursor_ = 0;
  bool cursorSet_ = false;
  std::vector<Filter> filters_;
  std::vector<SortKey> sortKeys_;
  int maxRows_ = 0;
  bool executed_ = false;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace platform
