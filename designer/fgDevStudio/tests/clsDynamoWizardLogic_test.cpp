// The dynamo wizard's logic: the SQL and templates of the five styles against their texts byte
// for byte, unique values, the HTML table's column order and titles, the page order with its
// buttons, the checks on leaving a page, and the summary with its values as plain text.
#include "editors/dynamos/clsDynamoWizardLogic.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QString>

#include "designer_fixture.h"
#include "platform/qtapplication.h"

namespace {

using Logic = clsDynamoWizardLogic;
using Page = Logic::Page;
using Style = Logic::Style;

// The answers of the examples: table Customers in a tree without catalogs or schemas, control
// Cust with value column ID and label column Name, and three HTML columns of which the second
// is not checked.
Logic customers(Style style) {
  // Every answer is set here, so a test changes only the fields it is about. Callers get their own
  // copy and may edit it freely.
  Logic logic;
  logic.name = "Pick";
  logic.style = style;
  logic.dsn = "Shop";
  logic.userId = "sa";
  logic.password = "secret";
  logic.connectString = "Timeout=5";
  logic.tableReference = "\"Customers\"";
  logic.controlName = "Cust";
  logic.valueColumn = "ID";
  logic.labelColumn = "Name";
  // Each entry is title, column name and check mark. The third differs in the first two on
  // purpose: Town must show up in the table header and City in the SQL, so mixing up the two
  // fields fails the table case.
  logic.htmlColumns = {{"ID", "ID", true}, {"Name", "Name", false}, {"Town", "City", true}};
  return logic;
}

TEST(DynamoWizardLogic, EachStyleWritesItsSqlAndTemplates) {
  // The four control styles share one statement. The value column comes first and the label
  // second, which is why their row formats read the value from GetDataCol(1) and the label from
  // GetDataCol(2). The blank after the comma is expected here but not in the table's statement.
  const std::string controls = "SELECT \"Customers\".\"ID\", \"Customers\".\"Name\" FROM \"Customers\"";
  struct Case {
    Style style;
    const char* caption;
    std::string sql, header, rowFormat, footer;
  };
  // IfDataRow appears only in the drop down list and the radio group, the two that preselect a
  // row. In the table the unchecked Name is skipped everywhere and the placeholders count checked
  // columns only: City is third in the list but second in the SELECT, so its cell is
  // GetDataCol(2). The table's pieces also end without the line break that closes the control
  // templates.
  const Case cases[] = {
      {Style::ListBox, "List box", controls, "<select name=\"Cust\" size=\"10\" multiple>\r\n",
       "<option value=\"<%GetDataCol(1)%>\"><%GetDataCol(2)%></option>\r\n", "</select>\r\n"},
      {Style::DropDownList, "Drop down list", controls, "<select name=\"Cust\">\r\n",
       "<option value=\"<%GetDataCol(1)%>\"<%IfDataRow(1, \" selected\", \"\")%>><%GetDataCol(2)%></option>\r\n",
       "</select>\r\n"},
      {Style::RadioButtonGroup, "Radio button group", controls, "",
       "<input type=\"Radio\" name=\"Cust\" value=\"<%GetDataCol(1)%>\"<%IfDataRow(1, \" checked\", \"\")%>> "
       "<%GetDataCol(2)%><br>\r\n",
       ""},
      {Style::CheckBoxGroup, "Check box group", controls, "",
       "<input type=\"Checkbox\" name=\"Cust\" value=\"<%GetDataCol(1)%>\"> <%GetDataCol(2)%><br>\r\n", ""},
      {Style::Table, "Table", "SELECT \"Customers\".\"ID\",\"Customers\".\"City\" FROM \"Customers\"",
       "<table border=\"1\">\r\n<tr>\r\n\t<th>ID</th><th>Town</th>\r\n</tr>",
       "<tr>\r\n\t<td><%GetDataCol(1)%></td><td><%GetDataCol(2)%></td>\r\n</tr>", "</table>"},
  };
  for (const Case& c : cases) {
    // Answers are built afresh for each style, so nothing can carry over from the style before.
    const Logic::Dynamo built = customers(c.style).BuildDynamo();
    EXPECT_EQ(built.style, c.caption);
    EXPECT_EQ(built.sql, c.sql) << c.caption;
    EXPECT_EQ(built.header, c.header) << c.caption;
    EXPECT_EQ(built.rowFormat, c.rowFormat) << c.caption;
    EXPECT_EQ(built.footer, c.footer) << c.caption;
    // Joined into one string, so a single comparison covers the fields passed through unchanged
    // and also catches two of them being swapped.
    EXPECT_EQ(built.name + "|" + built.dsn + "|" + built.userId + "|" + built.password + "|" + built.connectString,
              "Pick|Shop|sa|secret|Timeout=5")
        << c.caption << ": the connection as typed, the password unmasked";
  }
}

TEST(DynamoWizardLogic, UniqueValuesAndQualifiedTablesAndNamesAsTyped) {
  Logic logic = customers(Style::DropDownList);
  // The unique values option puts its word after SELECT with a blank of its own, hence the two
  // blanks in the expected text.
  logic.selectDistinct = true;
  // The reference is already quoted when it reaches the logic and is pasted as it stands before
  // each column and after FROM. The quote inside the table name is therefore neither doubled nor
  // removed.
  logic.tableReference = "\"cat\".\"dbo\".\"Cust\"omers\"";
  logic.valueColumn = "ID";
  // Choosing one column for both value and label still lists it twice, because the row format
  // needs a second result column for GetDataCol(2).
  logic.labelColumn = "ID";
  logic.controlName = "my \"control\"";
  const Logic::Dynamo built = logic.BuildDynamo();
  EXPECT_EQ(built.sql,
            "SELECT  DISTINCT \"cat\".\"dbo\".\"Cust\"omers\".\"ID\", \"cat\".\"dbo\".\"Cust\"omers\".\"ID\" FROM "
            "\"cat\".\"dbo\".\"Cust\"omers\"");
  EXPECT_EQ(built.header, "<select name=\"my \"control\"\">\r\n") << "no escaping";
  EXPECT_EQ(Logic::ValidateControl(logic.controlName), 0) << "blanks and quotes are accepted";
}

TEST(DynamoWizardLogic, MovingAndRenamingColumnsChangesCellsAndSqlAlike) {
  Logic logic = customers(Style::Table);
  // MoveColumn takes a zero-based index and true for up, and tells whether it moved anything. A
  // refused move must leave the order alone, since the texts checked further down start from ID,
  // Name, Town.
  EXPECT_FALSE(logic.MoveColumn(0, true)) << "the first cannot go up";
  EXPECT_FALSE(logic.MoveColumn(2, false)) << "the last cannot go down";
  EXPECT_FALSE(logic.MoveColumn(3, true)) << "no such column";
  // Town changes places with the unchecked Name, giving ID, Town, Name. The SQL stays as it was,
  // because the checked columns keep their order among themselves.
  ASSERT_TRUE(logic.MoveColumn(2, true));
  // The new title reaches the heading only; the SQL goes on reading City.
  logic.htmlColumns[1].title = "Where";
  const Logic::Dynamo built = logic.BuildDynamo();
  EXPECT_EQ(built.sql, "SELECT \"Customers\".\"ID\",\"Customers\".\"City\" FROM \"Customers\"");
  EXPECT_EQ(built.header, "<table border=\"1\">\r\n<tr>\r\n\t<th>ID</th><th>Where</th>\r\n</tr>");
  // Now two checked columns change places, so the SQL and the header must both turn round. If only
  // one did, the cells would stand under the wrong headings.
  ASSERT_TRUE(logic.MoveColumn(1, true));
  EXPECT_EQ(logic.BuildDynamo().sql, "SELECT \"Customers\".\"City\",\"Customers\".\"ID\" FROM \"Customers\"");
  EXPECT_EQ(logic.BuildDynamo().header, "<table border=\"1\">\r\n<tr>\r\n\t<th>Where</th><th>ID</th>\r\n</tr>");
  // The order is now Town, ID, Name, so the last entry is the unchecked one that began in the
  // middle.
  EXPECT_EQ(logic.htmlColumns[2].checked, false) << "the check mark moves with its column";
}

TEST(DynamoWizardLogic, PagesFollowTheStyleAndTheButtonsThePage) {
  struct Case {
    Page page;
    Page nextOther, nextTable, backOther, backTable;
  };
  // The style matters in two places only: going on from Table, and going back from Summary.
  // Intro's back page is Intro itself. Control and HtmlTable answer alike for both styles, so
  // neither step depends on the page suiting the style.
  const Case cases[] = {
      {Page::Intro, Page::Name, Page::Name, Page::Intro, Page::Intro},
      {Page::Name, Page::Style, Page::Style, Page::Intro, Page::Intro},
      {Page::Style, Page::Connection, Page::Connection, Page::Name, Page::Name},
      {Page::Connection, Page::Table, Page::Table, Page::Style, Page::Style},
      {Page::Table, Page::Control, Page::HtmlTable, Page::Connection, Page::Connection},
      {Page::Control, Page::Summary, Page::Summary, Page::Table, Page::Table},
      {Page::HtmlTable, Page::Summary, Page::Summary, Page::Table, Page::Table},
      {Page::Summary, Page::Finish, Page::Finish, Page::Control, Page::HtmlTable},
  };
  const Logic other = customers(Style::RadioButtonGroup);
  const Logic table = customers(Style::Table);
  for (const Case& c : cases) {
    // The page's number goes into the failure message to tell which row failed.
    const int page = static_cast<int>(c.page);
    EXPECT_EQ(other.NextPage(c.page), c.nextOther) << page;
    EXPECT_EQ(table.NextPage(c.page), c.nextTable) << page;
    EXPECT_EQ(other.BackPage(c.page), c.backOther) << page;
    EXPECT_EQ(table.BackPage(c.page), c.backTable) << page;
    EXPECT_EQ(Logic::BackEnabled(c.page), c.page != Page::Intro) << page;
    EXPECT_EQ(Logic::NextCaption(c.page), c.page == Page::Summary ? "&Finish" : "&Next >") << page;
  }
}

TEST(DynamoWizardLogic, ChecksOnLeavingAPage) {
  // The callback answers whether a name is taken and ignores letter case, so newdynamo1 clashes
  // with NewDynamo1.
  const auto existing = [](const std::string& name) {
    return QString::fromStdString(name).compare("NewDynamo1", Qt::CaseInsensitive) == 0;
  };
  // A check returns 0 when the page may be left and otherwise the code of what is wrong. The
  // callback says no to the empty name, so 2049 comes from the emptiness alone.
  EXPECT_EQ(Logic::ValidateName("", existing), 2049);
  EXPECT_EQ(Logic::ValidateName("newdynamo1", existing), 2048);
  EXPECT_EQ(Logic::ValidateName("NewDynamo2", existing), 0);
  EXPECT_EQ(Logic::ValidateTable(false), 2050);
  EXPECT_EQ(Logic::ValidateTable(true), 0);
  EXPECT_EQ(Logic::ValidateControl(""), 2051);
  Logic logic = customers(Style::Table);
  EXPECT_EQ(logic.ValidateColumns(), 0);
  // With every mark removed the columns are still listed, yet the result equals that of an empty
  // list: what counts is at least one checked column.
  for (Logic::HtmlColumn& column : logic.htmlColumns) column.checked = false;
  EXPECT_EQ(logic.ValidateColumns(), 2061);
  logic.htmlColumns.clear();
  EXPECT_EQ(logic.ValidateColumns(), 2061) << "a table without columns";
}

// The layout's control words make the lines and the headings; every value is plain text, so a
// backslash or a brace in one is shown as typed and changes nothing else.
TEST(DynamoWizardLogic, TheSummaryShowsEachValueAsPlainText) {
  Logic logic;
  // Backslashes, braces and a whole control word in one value: taken as markup they would open a
  // group or break the line.
  logic.name = "a\\b{c}\\par";
  logic.dsn = "Shop";
  logic.userId = "sa";
  // The last character takes two bytes in UTF-8. The mask counts characters, so these four bytes
  // show as three stars.
  logic.password = "pw\xC3\xA9";
  logic.connectString = "X={1}";
  logic.tableReference = "\"T\"";
  logic.controlName = "N";
  logic.valueColumn = "V";
  logic.labelColumn = "L";
  QTextDocument document;
  // BuildSummary has to replace what the document holds; this text must not appear in the result.
  document.setPlainText("left over");
  logic.BuildSummary(document);
  // The style was never set, so List box is the default. A template's own CR LF counts as one line
  // break, which is why the header is followed by a break, then the layout's blank and its two
  // breaks.
  EXPECT_EQ(document.toPlainText().toStdString(),
            "Click Finish to create a Dynamo with the following attributes: \n\n"
            "Name: \t\ta\\b{c}\\par \nStyle: \t\tList box \nDSN: \t\tShop \nUser Id: \t\tsa \n"
            "Password: \t*** \nConnectString: \tX={1} \n\n"
            "SQL \n\nSELECT \"T\".\"V\", \"T\".\"L\" FROM \"T\" \n\n"
            "Data Header \n\n<select name=\"N\" size=\"10\" multiple>\n \n\n"
            "Data Row Format \n\n<option value=\"<%GetDataCol(1)%>\"><%GetDataCol(2)%></option>\n \n\n"
            "Data Footer \n\n</select>\n");
  int headings = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // A fragment is a run of text in one format, so a heading counts once and a value that picked
    // up the heading's format would be found here.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      // Bold and underline must come together: a fragment with just one of them fails the next
      // check.
      const bool heading = fragment.charFormat().fontWeight() == QFont::Bold;
      EXPECT_EQ(fragment.charFormat().fontUnderline(), heading) << fragment.text().toStdString();
      if (heading) {
        ++headings;
        EXPECT_TRUE(fragment.text() == "SQL " || fragment.text().startsWith("Data ")) << fragment.text().toStdString();
      }
    }
  }
  // SQL, Data Header, Data Row Format and Data Footer. The count keeps the loop from passing when
  // no heading is formatted at all.
  EXPECT_EQ(headings, 4);
}

}  // namespace
