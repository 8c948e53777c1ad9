// The report model: scripts applied through the real command parser, the query run over the
// SQLite ODBC driver.
#include <gtest/gtest.h>

#include "ReportModelFixture.h"
#include "platform/reportproduct/ReportModel.h"

namespace {

using platform::ReportFile;
using platform::ReportModel;

// Takes report models from script text to fetched rows and checks what each stage leaves behind. A
// test opens a report, applies scripts through the parser module, then reads the column, title and
// filter state directly or calls execute and reads the rows. Scripts change state held in the
// model, so a second script in one test builds on the first. Refused commands come back as text
// lines, while load, connection and query failures come back as false with an error string.
class ReportModelTest : public ReportModelFixture {
 protected:
  // The index counts the shown columns from zero, in their current order. A row that is too short
  // makes at() throw, which fails the test instead of reading past the end.
  static std::vector<std::string> column(const ReportModel& model, size_t index) {
    std::vector<std::string> out;
    for (const auto& row : model.rows()) out.push_back(row.at(index));
    return out;
  }
  // Joins name and title, as in "amount:Sum", so one vector comparison covers the order, the names
  // and the titles together.
  static std::vector<std::string> names(const ReportModel& model) {
    std::vector<std::string> out;
    for (const auto& c : model.columns()) out.push_back(c.name + ":" + c.title);
    return out;
  }
  // An empty user and password leave out UID and PWD, so this yields just "DSN=Sales".
  std::string connection() const { return ReportModel::connectionString("Sales", "", ""); }
};

TEST_F(ReportModelTest, TheParserBesideTheLibraryIsTheOneBuilt) {
  // Normalizing works on the path text alone, so "." and ".." parts do not matter, but symbolic
  // links are not followed.
  EXPECT_EQ(std::filesystem::path(ReportModel::defaultParserPath()).lexically_normal(),
            std::filesystem::path(FG_CMDPARSER_MODULE).lexically_normal());
}

TEST_F(ReportModelTest, ScriptShapesColumnsTitlesAndHeader) {
  auto model = open(salesReport());
  // An empty result means that no command was refused. The order of the lines matters: amount must
  // be shown before its title can be changed, and the insert cursor must be at 0 before product is
  // added again.
  EXPECT_EQ(script(*model,
                   "'##1\r\n"
                   "GetQuery().AddColumn(\"amount\", \"Sum\")\r\n"
                   "GetColumnTitle(\"region\").SetText(\"Area\")\r\n"
                   "GetColumnTitle(\"AMOUNT\").SetTextJustification(\"Right\")\r\n"
                   "AddDataItem(\"Prepared for\", \"Ann\")\r\n"
                   "GetReportObject(\"Title\").SetText(\"Fruit sales\")\r\n"
                   "GetReportObject(\"Title\").HorizontalAlign(\"Center\")\r\n"
                   "'##3\r\n"
                   "SetListInsertCursor(0)\r\n"
                   "GetQuery().RemoveColumn(\"product\")\r\n"
                   "GetQuery().AddColumn(\"product\", \"\")\r\n"),
            "");
  // The columns start as region, product. Adding amount puts it last, removing product leaves
  // region, amount, and adding product at cursor 0 puts it first. Its empty title argument falls
  // back to the report's own title, "Product".
  EXPECT_EQ(names(*model), (std::vector<std::string>{"product:Product", "region:Area", "amount:Sum"}));
  EXPECT_EQ(model->columns()[2].justification, ReportModel::Justification::Right);
  EXPECT_EQ(model->title(), "Fruit sales");
  EXPECT_EQ(model->titleJustification(), ReportModel::Justification::Center);
  ASSERT_EQ(model->dataItems().size(), 1u);
  EXPECT_EQ(model->dataItems()[0].label + "=" + model->dataItems()[0].text, "Prepared for=Ann");

  // One command removes three kinds of object, and the data item is found although its label
  // differs in case. A removed title or data item is only marked as not shown and its entry stays,
  // while a removed column leaves columns().
  script(*model, "RemoveReportObject(\"Title\")\r\nRemoveReportObject(\"prepared for\")\r\n"
                 "RemoveReportObject(\"region\")\r\n");
  EXPECT_FALSE(model->titleShown());
  EXPECT_FALSE(model->dataItems()[0].shown);
  EXPECT_EQ(names(*model), (std::vector<std::string>{"product:Product", "amount:Sum"}));
}

TEST_F(ReportModelTest, RefusedCommandsComeBackAsParserLines) {
  auto model = open(salesReport());
  // Unknown names and bad words are refused; the parser reports each with
  // its block and line.
  EXPECT_EQ(script(*model,
                   "'##2\r\n"
                   "GetQuery().AddColumn(\"price\", \"Price\")\r\n"
                   "GetQuery().AddColumn(\"region\", \"again\")\r\n"
                   "GetQuery().SortBy(\"amount\", \"sideways\")\r\n"
                   "GetQuery().AndFilterBy(\"nosuch = 1\")\r\n"
                   "GetQuery().AndFilterBy(\"amount ~ 1\")\r\n"
                   "GetQuery().GroupBy(\"region\", \"x\")\r\n"
                   "ApplyTemplate(\"Fancy\")\r\n"
                   "GetColumnTitle(\"amount\").SetText(\"not shown\")\r\n"
                   "GetReportObject(\"Footer\").SetText(\"x\")\r\n"
                   "SetListInsertCursor(9)\r\n"),
            "2,1,258,AddColumn\n2,2,258,AddColumn\n2,3,258,SortBy\n2,4,258,AndFilterBy\n2,5,258,AndFilterBy\n"
            "2,6,258,GroupBy\n2,7,256,ApplyTemplate\n2,8,297,SetText\n2,9,257,SetText\n"
            "2,10,256,SetListInsertCursor\n");
  // Refused commands must leave the model as it was: the two starting columns and no half-added
  // filter.
  EXPECT_EQ(names(*model), (std::vector<std::string>{"region:Region", "product:Product"}));
  EXPECT_TRUE(model->filters().empty());
  // Errors the parser finds itself arrive the same way.
  EXPECT_EQ(script(*model, "GetQuery().SetMaxRows(\"5\")\r\nFoo(1)\r\n"),
            "0,0,307,SetMaxRows\n0,0,258,SetMaxRows\n0,1,262,Foo\n0,1,256,Foo\n");
}

TEST_F(ReportModelTest, FiltersSortAndMaxRowsSelectTheRows) {
  // The first case gives the unfiltered order that the others select from. An empty sort direction
  // means ascending, and SetMaxRows(0) means no limit. A positive limit applies after sorting:
  // SetMaxRows(2) with amount descending keeps the Apples rows of 200 and 120.
  const struct {
    std::string script;
    std::vector<std::string> products;
  } cases[] = {
      {"", {"Apples", "Pears", "Apples", "Plums", "Pears", "Figs"}},
      {"GetQuery().AndFilterBy(\"region = 'North'\")", {"Apples", "Pears"}},
      {"GetQuery().AndFilterBy(\"amount > 90\")\r\nGetQuery().SortBy(\"amount\", \"Descending\")",
       {"Apples", "Apples", "Pears"}},
      {"GetQuery().AndFilterBy(\"amount >= 80\")\r\nGetQuery().AndFilterBy(\"region <> 'South'\")\r\n"
       "GetQuery().SortBy(\"product\", \"Ascending\")\r\nGetQuery().SortBy(\"amount\", \"\")",
       {"Apples", "Pears", "Pears"}},
      {"GetQuery().AndFilterBy(\"region = 'West'\")\r\nGetQuery().OrFilterBy(\"amount < 60\")\r\n"
       "GetQuery().SortBy(\"amount\", \"asc\")",
       {"Figs", "Plums"}},
      {"GetQuery().AndFilterBy(\"product LIKE 'P%'\")\r\nGetQuery().SortBy(\"amount\", \"desc\")",
       {"Pears", "Pears", "Plums"}},
      {"GetQuery().SortBy(\"amount\", \"Descending\")\r\nGetQuery().SetMaxRows(2)", {"Apples", "Apples"}},
      {"GetQuery().SetMaxRows(0)\r\nGetQuery().AndFilterBy(\"region != 'North'\")\r\n"
       "GetQuery().SortBy(\"region\", \"\")\r\nGetQuery().SortBy(\"amount\", \"\")",
       {"Pears", "Plums", "Apples", "Figs"}},
      {"GetQuery().AndFilterBy(\"product = 'Figs'\")\r\nGetQuery().AndFilterBy(\"region = 'North'\")", {}},
  };
  for (const auto& c : cases) {
    // Filters and sorts add up within a model, so each case needs a fresh one.
    auto model = open(salesReport());
    EXPECT_EQ(script(*model, c.script), "") << c.script;
    std::string error;
    ASSERT_TRUE(model->execute(connection(), error)) << error << "\n" << model->selectStatement();
    // Index 1 is product, as region is column 0 and no case changes the columns.
    EXPECT_EQ(column(*model, 1), c.products) << c.script;
  }
}

TEST_F(ReportModelTest, FilterValuesNeverBecomeSql) {
  auto model = open(salesReport());
  // Inside a quoted value two quotes stand for one, so the OR parts stay within a single value.
  // The unquoted value runs to the end of the filter, semicolon included.
  EXPECT_EQ(script(*model, "GetQuery().AndFilterBy(\"region = 'x'' OR 1=1 OR ''a'='a'\")\r\n"
                           "GetQuery().OrFilterBy(\"product = Figs; DROP TABLE sales\")\r\n"),
            "");
  // The report's own query is nested as q, and the filters outside it carry only quoted column
  // names and placeholders. The values travel separately as parameters.
  EXPECT_EQ(model->selectStatement(),
            "SELECT q.\"region\", q.\"product\" FROM (\nSELECT region, product, amount\nFROM sales\n) q"
            " WHERE (q.\"region\" = ? OR q.\"product\" = ?)");
  EXPECT_EQ(model->filters()[0].value, "x' OR 1=1 OR 'a'='a");
  std::string error;
  ASSERT_TRUE(model->execute(connection(), error)) << error;
  EXPECT_TRUE(model->rows().empty());
  exec("SELECT count(*) FROM sales");  // still there
}

TEST_F(ReportModelTest, QueryFailuresAreClearErrors) {
  auto broken = open(write("broken.rep", "catalog=sales.cat\nquery=SELECT nothing FROM nowhere\ncolumn=nothing\n"));
  std::string error;
  EXPECT_FALSE(broken->execute(connection(), error));
  EXPECT_NE(error.find("the report's query is not valid"), std::string::npos) << error;
  EXPECT_FALSE(broken->executed());

  auto model = open(salesReport());
  EXPECT_FALSE(model->execute(ReportModel::connectionString("NoSuchSource", "", ""), error));
  EXPECT_NE(error.find("cannot connect to the data source"), std::string::npos) << error;

  // With both columns removed there is nothing to select, so execute fails with its own message.
  // The exact comparison also shows that the earlier connection error was replaced.
  script(*model, "GetQuery().RemoveColumn(\"region\")\r\nGetQuery().RemoveColumn(\"product\")\r\n");
  EXPECT_FALSE(model->execute(connection(), error));
  EXPECT_EQ(error, "the report shows no columns");
}

TEST_F(ReportModelTest, ConnectionStringKeepsValuesValues) {
  EXPECT_EQ(ReportModel::connectionString("Sales", "", ""), "DSN=Sales");
  // A semicolon would end the value and start a new key, so the value is put in braces and a
  // closing brace inside it is doubled: x}y becomes x}}y.
  EXPECT_EQ(ReportModel::connectionString("Sales", "ann", "a;DSN=x}y"), "DSN=Sales;UID=ann;PWD={a;DSN=x}}y}");
  // A leading space or a brace also calls for quoting. {p} becomes {p}} after doubling, then
  // {{p}}} with the outer braces.
  EXPECT_EQ(ReportModel::connectionString("Sales", " ann", "{p}"), "DSN=Sales;UID={ ann};PWD={{p}}}");
}

TEST_F(ReportModelTest, AMissingParserIsAnError) {
  auto model = open(salesReport());
  std::string lines;
  std::string error;
  // A parser that cannot be loaded is reported by the return value and error, not through lines,
  // which carry only what the parser says about commands.
  EXPECT_FALSE(model->runScript(folder_ + "/libnothing.so", "Foo(1)", lines, error));
  EXPECT_NE(error.find("cannot load the script parser"), std::string::npos);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
