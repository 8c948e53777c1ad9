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
//   GetColumnTitle(field).ApplyStyle(style)    the style of the column's title
//
// Layout (styles are "Normal", "Bold", "Italic", "BoldItalic"; an object is "Title", a header
// item label or a shown column, whose cells it then means):
//   ApplyTemplate("Standard"|"Plain")  Standard: bold title and column titles; Plain: no bold
//   SetPrimaryFrame("List")            the one frame the report has; recorded
//   GetReportObject(object).ApplyStyle(style)
//   GetReportObject(object).VerticalAlign("Top"|"Middle"|"Bottom")   recorded: lines are one high
//   GetReportObject("Title" or item).HorizontalAlignToColumn(field, "Left"|"Center"|"Right")
//             draws the object inside the column's span instead of across the page
//   GetReportObject(field).AddConditionalFormat(condition, style)   cells of rows meeting the
//             named condition are drawn in the style
//
// Query:
//   GetQuery().AddNamedCondition(name, "field op value")  a condition for conditional formats,
//             written like a filter; the database evaluates it with the value bound
//   GetQuery().GroupBy(field, "Ascending"|"Descending")  one level: rows are ordered by the field
//             before the sort keys, and a heading line "Title: value" opens each group
//   GetQuery().AndSummaryFilterBy / OrSummaryFilterBy("COUNT op n" or "SUM(field) op n") keeps
//             the groups (the whole report when it is not grouped) meeting the conditions,
//             combined left to right; SetMaxRows then counts the rows kept
//   GetQuery().SetPromptValue(prompt, value)   a prompt of the report file; the query gets the
//             value as a bound parameter
//   GetQuery().AssociateColumn(column, field)  the shown column takes its values from the field
//
// A command naming something the report does not have, or with a word not listed here, is
// refused, so the parser reports it with its failure code.
#include <memory>
#include <string>
#include <vector>

#include "platform/reportproduct/ReportFile.h"

namespace platform {

class ReportModel {
 public:
  enum class Justification { Left, Center, Right };
  enum class Style { Normal, Bold, Italic, BoldItalic };
  enum class VerticalAlignment { Top, Middle, Bottom };

  // Where and how a title or header item is drawn.
  struct Layout {
    Style style = Style::Normal;
    VerticalAlignment vertical = VerticalAlignment::Top;
    std::string alignColumn;  // empty: across the page
    Justification columnJustification = Justification::Left;
  };
  struct Column {
    std::string name;  // the field's name as the report file spells it
    std::string title;
    Justification justification = Justification::Left;
    std::string source;  // the field whose values the column shows
    Style titleStyle = Style::Bold;
    Style cellStyle = Style::Normal;
    VerticalAlignment vertical = VerticalAlignment::Top;
  };
  struct DataItem {
    std::string label;
    std::string text;
    bool shown = true;
    Layout layout;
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
  struct NamedCondition {
    std::string name;
    Filter condition;
  };
  struct ConditionalFormat {
    std::string column;
    std::string condition;
    Style style = Style::Normal;
  };
  struct SummaryFilter {
    bool orWithPrevious = false;
    std::string sumField;  // empty: the count of rows
    std::string op;
    double value = 0;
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

  // The statement execute runs; its values are bound, never part of it.
  std::string selectStatement() const;

  const std::string& title() const { return title_; }
  bool titleShown() const { return titleShown_; }
  Justification titleJustification() const { return titleJustification_; }
  const Layout& titleLayout() const { return titleLayout_; }
  const std::string& templateName() const { return template_; }
  const std::string& primaryFrame() const { return primaryFrame_; }
  // The grouping field (empty when the report is not grouped) and its title.
  const std::string& groupField() const { return group_.field; }
  std::string groupTitle() const;
  const std::vector<SummaryFilter>& summaryFilters() const { return summaryFilters_; }
  const std::vector<NamedCondition>& namedConditions() const { return conditions_; }
  const std::vector<ConditionalFormat>& conditionalFormats() const { return formats_; }
  // The prompt's value, the script's or else the report file's default; null for an unknown one.
  const std::string* promptValue(const std::string& name) const;
  const std::vector<DataItem>& dataItems() const { return dataItems_; }
  const std::vector<Column>& columns() const { return columns_; }
  const std::vector<Filter>& filters() const { return filters_; }
  const std::vector<SortKey>& sortKeys() const { return sortKeys_; }
  int maxRows() const { return maxRows_; }
  bool executed() const { return executed_; }
  const std::vector<std::vector<std::string>>& rows() const { return rows_; }
  // Per executed row: its group's value (empty when not grouped) and the style of each cell.
  const std::vector<std::string>& rowGroups() const { return rowGroups_; }
  const std::vector<std::vector<Style>>& cellStyles() const { return cellStyles_; }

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
  bool setPromptValue(const std::string& prompt, const std::string& value);
  bool associateColumn(const std::string& column, const std::string& field);
  bool addNamedCondition(const std::string& name, const std::string& condition);
  bool groupBy(const std::string& field, const std::string& direction);
  bool addSummaryFilter(const std::string& condition, bool orWithPrevious);
  bool applyTemplate(const std::string& name);
  bool setPrimaryFrame(const std::string& name);
  bool applyObjectStyle(const std::string& object, const std::string& style);
  bool setVerticalAlign(const std::string& object, const std::string& alignment);
  bool alignToColumn(const std::string& object, const std::string& column, const std::string& justification);
  bool addConditionalFormat(const std::string& column, const std::string& condition, const std::string& style);
  bool applyColumnTitleStyle(const std::string& field, const std::string& style);
  Column* findColumn(const std::string& field);
  Layout* findLayout(const std::string& object);
  const NamedCondition* findCondition(const std::string& name) const;
  bool keepSummaryRows(std::vector<std::vector<std::string>>& rows, size_t firstSum) const;

  ReportFile report_;
  std::string title_;
  bool titleShown_ = true;
  Justification titleJustification_ = Justification::Left;
  Layout titleLayout_{Style::Bold, VerticalAlignment::Top, std::string(), Justification::Left};
  std::string template_ = "Standard";
  std::string primaryFrame_ = "List";
  SortKey group_;
  std::vector<SummaryFilter> summaryFilters_;
  std::vector<NamedCondition> conditions_;
  std::vector<ConditionalFormat> formats_;
  std::vector<ReportPrompt> promptValues_;  // set by the script
  std::vector<DataItem> dataItems_;
  std::vector<Column> columns_;
  size_t insertCursor_ = 0;
  bool cursorSet_ = false;
  std::vector<Filter> filters_;
  std::vector<SortKey> sortKeys_;
  int maxRows_ = 0;
  bool executed_ = false;
  std::vector<std::vector<std::string>> rows_;
  std::vector<std::string> rowGroups_;
  std::vector<std::vector<Style>> cellStyles_;
};

}  // namespace platform
