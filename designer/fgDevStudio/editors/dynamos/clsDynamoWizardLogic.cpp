/*
 * Makes a wizard's decisions without its widgets: which page follows, whether an answer passes,
 * and what dynamo the answers give. The caller fills the public fields, and the other methods read
 * them. BuildDynamo takes the SQL's columns from columnList and writes the HTML templates for the
 * style; BuildSummary calls it and has SummaryWriter lay the values into a resource text. The
 * SELECT list and the numbers in the GetDataCol tags count the same columns in the same order and
 * must be changed together.
 */
#include "editors/dynamos/clsDynamoWizardLogic.h"

#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <cctype>

#include "shell/modResources.h"

namespace {

constexpr int32_t kNextCaption = 5604;
constexpr int32_t kFinishCaption = 5605;
constexpr int32_t kSummaryLayout = 2060;
// The numbers from here on are what the Validate functions return for a failed check; none may be
// 0, which means passed.
constexpr int32_t kNameUnique = 2048;
constexpr int32_t kNameEmpty = 2049;
constexpr int32_t kTableNotSelected = 2050;
constexpr int32_t kInvalidControlName = 2051;
constexpr int32_t kNoColumnChecked = 2061;

constexpr const char kCrLf[] = "\r\n";

using Page = clsDynamoWizardLogic::Page;

// The layout's text with its control words (\par, \tab, \b, \b0, \ul, \ulnone and the group
// braces) applied, and each "%s" replaced by the next value as plain text.
class SummaryWriter {
 public:
  // The document is empty.
  SummaryWriter(QTextDocument& document, std::vector<std::string> values)
      : cursor_(&document), values_(std::move(values)) {}

  // Plain characters gather in text, which is flushed before each mark, so a run is written in the
  // format that held when it was read. For example "\b Name:\b0  %s\par" writes "Name:" in bold,
  // then a blank and the next value in normal weight, and starts a new block.
  void Write(const std::string& layout) {
    std::string text;
    size_t next = 0;
    for (size_t i = 0; i < layout.size();) {
      const char c = layout[i];
      if (c == '{' || c == '}') {
        // A brace is dropped and opens no scope: a format set inside a group lasts until its own
        // off word.
        flush(text);
        ++i;
      } else if (c == '\\' && i + 1 < layout.size() && std::isalpha(static_cast<unsigned char>(layout[i + 1]))) {
        flush(text);
        size_t end = i + 1;
        while (end < layout.size() && std::isalpha(static_cast<unsigned char>(layout[end]))) ++end;
        // The digits after the letters join the word, so \b0 reaches control as "b0" and not as
        // "b" followed by the text "0".
        std::string word = layout.substr(i + 1, end - i - 1);
        while (end < layout.size() && std::isdigit(static_cast<unsigned char>(layout[end]))) word += layout[end++];
        // The blank that ends a control word belongs to it.
        if (end < layout.size() && layout[end] == ' ') ++end;
        control(word);
        i = end;
      } else if (c == '%' && i + 1 < layout.size() && layout[i + 1] == 's') {
        flush(text);
        // Values are handed out by position. A "%s" beyond the last value leaves nothing in its
        // place.
        if (next < values_.size()) insertPlain(values_[next++]);
        i += 2;
      } else {
        text += c;
        ++i;
      }
    }
    flush(text);
  }

 private:
  // A word not listed here has no effect and does not show in the text either, since Write has
  // already taken it out.
  void control(const std::string& word) {
    if (word == "par") {
      cursor_.insertBlock();
    } else if (word == "tab") {
      cursor_.insertText("\t", format_);
    } else if (word == "b") {
      format_.setFontWeight(QFont::Bold);
    } else if (word == "b0") {
      format_.setFontWeight(QFont::Normal);
    } else if (word == "ul") {
      format_.setFontUnderline(true);
    } else if (word == "ulnone") {
      format_.setFontUnderline(false);
    }
  }
  void flush(std::string& text) {
    if (text.empty()) return;
    cursor_.insertText(QString::fromStdString(text), format_);
    text.clear();
  }
  // A value's own line ends start new lines; nothing in it is read as a control word.
  void insertPlain(const std::string& value) {
    std::string lines;
    for (size_t i = 0; i < value.size(); ++i) {
      // Only the CR of a pair is dropped, so "a\r\nb" becomes "a\nb" with one line end; a lone CR
      // is kept.
      if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
      lines += value[i];
    }
    cursor_.insertText(QString::fromStdString(lines), format_);
  }

  QTextCursor cursor_;
  QTextCharFormat format_;
  std::vector<std::string> values_;
};

// One "*" per character, as the password box shows it.
std::string masked(const std::string& password) {
  size_t characters = 0;
  for (const char byte : password) {
    // Skips UTF-8 continuation bytes (10xxxxxx), so a two-byte letter such as C3 A9 gives one star
    // and not two.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  return std::string(characters, '*');
}

}  // namespace

std::string clsDynamoWizardLogic::StyleCaption(Style style) {
  switch (style) {
    case Style::ListBox: return "List box";
    case Style::DropDownList: return "Drop down list";
    case Style::RadioButtonGroup: return "Radio button group";
    case Style::CheckBoxGroup: return "Check box group";
    case Style::Table: return "Table";
  }
  return "";
}

// The path forks after the Table page, to HtmlTable for Style::Table and to Control for the other
// styles, and meets again at Summary. Finish leads to itself.
Page clsDynamoWizardLogic::NextPage(Page page) const {
  switch (page) {
    case Page::Intro: return Page::Name;
    case Page::Name: return Page::Style;
    case Page::Style: return Page::Connection;
    case Page::Connection: return Page::Table;
    case Page::Table: return style == Style::Table ? Page::HtmlTable : Page::Control;
    case Page::Control:
    case Page::HtmlTable: return Page::Summary;
    case Page::Summary:
    case Page::Finish: return Page::Finish;
  }
  return page;
}

// No history of visited pages is kept: the way back from Summary is worked out from the present
// style, by the same test that NextPage uses.
Page clsDynamoWizardLogic::BackPage(Page page) const {
  switch (page) {
    case Page::Intro:
    case Page::Name: return Page::Intro;
    case Page::Style: return Page::Name;
    case Page::Connection: return Page::Style;
    case Page::Table: return Page::Connection;
    case Page::Control:
    case Page::HtmlTable: return Page::Table;
    case Page::Summary:
    case Page::Finish: return style == Style::Table ? Page::HtmlTable : Page::Control;
  }
  return page;
}

bool clsDynamoWizardLogic::BackEnabled(Page page) { return page != Page::Intro; }

std::string clsDynamoWizardLogic::NextCaption(Page page) {
  return modResources::LoadResString(page == Page::Summary ? kFinishCaption : kNextCaption);
}

int32_t clsDynamoWizardLogic::ValidateName(const std::string& name,
                                           const std::function<bool(const std::string&)>& exists) {
  // The empty name is caught first, so exists is not asked about it. Without an exists function
  // the name counts as unique.
  if (name.empty()) return kNameEmpty;
  if (exists && exists(name)) return kNameUnique;
  return 0;
}

int32_t clsDynamoWizardLogic::ValidateTable(bool tableNodeSelected) { return tableNodeSelected ? 0 : kTableNotSelected; }

int32_t clsDynamoWizardLogic::ValidateControl(const std::string& controlName) {
  return controlName.empty() ? kInvalidControlName : 0;
}

// One checked column is enough. An empty list fails as well.
int32_t clsDynamoWizardLogic::ValidateColumns() const {
  for (const HtmlColumn& column : htmlColumns) {
    if (column.checked) return 0;
  }
  return kNoColumnChecked;
}

bool clsDynamoWizardLogic::MoveColumn(size_t index, bool up) {
  if (index >= htmlColumns.size()) return false;
  // The ends have no neighbour to swap with: of three columns, index 0 cannot go up and index 2
  // cannot go down, while index 1 going up changes places with index 0.
  if (up ? index == 0 : index + 1 == htmlColumns.size()) return false;
  std::swap(htmlColumns[index], htmlColumns[up ? index - 1 : index + 1]);
  return true;
}

// The table's name goes in as it stands and only the column gets quotes here: Orders and ID give
// Orders."ID".
std::string clsDynamoWizardLogic::columnReference(const std::string& column) const {
  return tableReference + ".\"" + column + "\"";
}

std::string clsDynamoWizardLogic::columnList() const {
  // The value column comes first and the label second, as the templates of these styles read them
  // with GetDataCol(1) and GetDataCol(2).
  if (style != Style::Table) return columnReference(valueColumn) + ", " + columnReference(labelColumn);
  std::string list;
  for (const HtmlColumn& column : htmlColumns) {
    if (!column.checked) continue;
    if (!list.empty()) list += ",";
    list += columnReference(column.column);
  }
  return list;
}

clsDynamoWizardLogic::Dynamo clsDynamoWizardLogic::BuildDynamo() const {
  // The initializers follow the field order of Dynamo. The four empty ones are sql, header,
  // rowFormat and footer; the radio button and check box styles leave header and footer empty.
  Dynamo built{name, StyleCaption(style), dsn, userId, password, connectString, {}, {}, {}, {}};
  built.sql = "SELECT ";
  if (selectDistinct) built.sql += " DISTINCT ";
  built.sql += columnList() + " FROM " + tableReference;
  const std::string& n = controlName;
  switch (style) {
    case Style::ListBox:
      built.header = "<select name=\"" + n + "\" size=\"10\" multiple>" + kCrLf;
      built.rowFormat = std::string("<option value=\"<%GetDataCol(1)%>\"><%GetDataCol(2)%></option>") + kCrLf;
      built.footer = std::string("</select>") + kCrLf;
      break;
    case Style::DropDownList:
      built.header = "<select name=\"" + n + "\">" + kCrLf;
      built.rowFormat =
          std::string("<option value=\"<%GetDataCol(1)%>\"<%IfDataRow(1, \" selected\", \"\")%>><%GetDataCol(2)%></option>") +
          kCrLf;
      built.footer = std::string("</select>") + kCrLf;
      break;
    case Style::RadioButtonGroup:
      built.rowFormat = "<input type=\"Radio\" name=\"" + n +
                        "\" value=\"<%GetDataCol(1)%>\"<%IfDataRow(1, \" checked\", \"\")%>> <%GetDataCol(2)%><br>" +
                        kCrLf;
      break;
    case Style::CheckBoxGroup:
      built.rowFormat =
          "<input type=\"Checkbox\" name=\"" + n + "\" value=\"<%GetDataCol(1)%>\"> <%GetDataCol(2)%><br>" + kCrLf;
      break;
    case Style::Table: {
      built.header = std::string("<table border=\"1\">") + kCrLf + "<tr>" + kCrLf + "\t";
      built.rowFormat = std::string("<tr>") + kCrLf + "\t";
      // Counts only the checked columns, as columnList does. With A, B and C and B unchecked, A is
      // read as column 1 and C as column 2.
      int32_t k = 0;
      for (const HtmlColumn& column : htmlColumns) {
        if (!column.checked) continue;
        built.header += "<th>" + column.title + "</th>";
        built.rowFormat += "<td><%GetDataCol(" + std::to_string(++k) + ")%></td>";
      }
      built.header += std::string(kCrLf) + "</tr>";
      built.rowFormat += std::string(kCrLf) + "</tr>";
      built.footer = "</table>";
      break;
    }
  }
  return built;
}

void clsDynamoWizardLogic::BuildSummary(QTextDocument& document) const {
  const Dynamo built = BuildDynamo();
  // SummaryWriter starts from an empty document, so the old content goes first.
  document.clear();
  // Write fills the layout's "%s" marks in this order, so the list and the resource text must
  // agree. Of the password only the stars are passed on.
  SummaryWriter writer(document, {built.name, built.style, built.dsn, built.userId, masked(built.password),
                                  built.connectString, built.sql,
                                  built.header, built.rowFormat, built.footer});
  writer.Write(modResources::LoadResString(kSummaryLayout));
}
