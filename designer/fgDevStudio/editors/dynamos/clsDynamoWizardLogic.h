#pragma once
// What the dynamo wizard decides apart from its dialog: the order of its pages, the checks on
// leaving them, the order of the HTML table's columns, and the dynamo it builds from the answers:
// the SQL and the three output templates of the chosen style, with the application server's
// run-time tags as plain text and CR LF line ends, and the summary shown before Finish.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTextDocument;

class clsDynamoWizardLogic {
 public:
  enum class Page { Intro, Name, Style, Connection, Table, Control, HtmlTable, Summary, Finish };
  // The display styles in the order of the style options.
  enum class Style { ListBox, DropDownList, RadioButtonGroup, CheckBoxGroup, Table };

  // One column of the HTML table page: its HTML title, its database column and its check mark.
  struct HtmlColumn {
    std::string title;
    std::string column;
    bool checked = true;
  };

  // The ten values of a built dynamo, in the order the summary shows them.
  struct Dynamo {
    std::string name;
    std::string style;
    std::string dsn;
    std::string userId;
    std::string password;
    std::string connectString;
    std::string sql;
    std::string header;
    std::string rowFormat;
    std::string footer;
  };

  // The answers of the pages.
  std::string name;
  Style style = Style::ListBox;
  std::string dsn;
  std::string userId;
  std::string password;
  std::string connectString;
  // The key of the selected table node: its qualified name as the metadata tree shows it.
  std::string tableReference;
  bool selectDistinct = false;
  std::string controlName;
  std::string valueColumn;
  std::string labelColumn;
  std::vector<HtmlColumn> htmlColumns;

  // The caption of a style option.
  static std::string StyleCaption(Style style);

  // The page Next goes to from page (Finish from the Summary) and the page Back goes to (the
  // Intro page stays).
  Page NextPage(Page page) const;
  Page BackPage(Page page) const;
  // Back is enabled on every page but Intro; Next reads "&Finish" on the Summary page.
  static bool BackEnabled(Page page);
  static std::string NextCaption(Page page);

  // The string number of the message of a failed check, 0 when the value passes.
  // exists says whether a dynamo of the open model has a name, letter case ignored.
  static int32_t ValidateName(const std::string& name, const std::function<bool(const std::string&)>& exists);
  static int32_t ValidateTable(bool tableNodeSelected);
  static int32_t ValidateControl(const std::string& controlName);
  int32_t ValidateColumns() const;

  // Moves the HTML column one place up or down with its title, column and check mark; false
  // (nothing moved) without such a place.
  bool MoveColumn(size_t index, bool up);

  Dynamo BuildDynamo() const;

  // The summary of the built dynamo: string 2060's layout with each value as plain text, the
  // password as one "*" per character. Replaces the document's content.
  void BuildSummary(QTextDocument& document) const;

 private:
  std::string columnReference(const std::string& column) const;
  std::string columnList() const;
};
