// Grouping, summary filters, prompts, associations, named conditions and layout commands, applied
// through the real command parser, run over the SQLite ODBC driver and drawn with cairo.
#include <gtest/gtest.h>

#include "ReportModelFixture.h"
#include "platform/reportproduct/ReportModel.h"
#include "platform/reportproduct/ReportPdfWriter.h"

namespace {

using platform::ReportFile;
using platform::ReportModel;
using platform::ReportPdfWriter;
using Style = ReportModel::Style;

// Each test opens a report as a model, applies script commands through the fixture's script
// function, then executes the model before looking at its rows or writing a PDF. An empty string
// from script means that no command failed.
class ReportLayoutCommandsTest : public ReportModelFixture {
 protected:
  // Hides the fixture's own run, which takes a shell command; tests needing that one must write
  // ReportTestFixture::run. A failed ASSERT leaves only this helper, not the calling test.
  static void run(ReportModel& model) {
    std::string error;
    ASSERT_TRUE(model.execute("DSN=Sales", error)) << error << "\n" << model.selectStatement();
  }
  // Joins one column's cells with commas in row order, so a single comparison checks both which
  // rows came back and their order. No rows give an empty string, and at throws if the column does
  // not exist.
  static std::string joined(const ReportModel& model, size_t column) {
    std::string out;
    for (const auto& row : model.rows()) out += (out.empty() ? "" : ",") + row.at(column);
    return out;
  }
  // Writes to the same path on every call, so a later PDF replaces the earlier one within a test.
  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
  std::string writePdf(const ReportModel& model) {
    const std::string path = folder_ + "/out.pdf";
    std::string error;
    EXPECT_TRUE(ReportPdfWriter::write(model, path, error)) << error;
    EXPECT_EQ(qpdfCheck(path), 0);
    return path;
  }
  // The report whose query takes a prompt.
  std::string promptReport() const {
    // The marker {?area} stands twice, so one prompt value must fill two places: it can match a
    // region or a product. North is the default used when no value is set.
    return write("prompt.rep",
                 "catalog=sales.cat\nprompt=area|North\nquery=SELECT region, product, amount FROM sales\n"
                 "query=WHERE region = {?area} OR product = {?area}\ncolumn=region|Region\ncolumn=product|Product\n"
                 "field=amount|Amount\n");
  }
};

TEST_F(ReportLayoutCommandsTest, UnknownNamesAndWordsAreRefusedWithTheFailureCodes) {
  auto model = open(salesReport());
  EXPECT_EQ(script(*model,
                   "'##4\r\n"
                   "ApplyTemplate(\"Fancy\")\r\n"
                   "SetPrimaryFrame(\"Chart\")\r\n"
                   "GetReportObject(\"Title\").ApplyStyle(\"Huge\")\r\n"
                   "GetReportObject(\"Footer\").ApplyStyle(\"Bold\")\r\n"
                   "GetReportObject(\"region\").AddConditionalFormat(\"nosuch\", \"Bold\")\r\n"
                   "GetReportObject(\"Title\").VerticalAlign(\"Sideways\")\r\n"
                   "GetReportObject(\"Title\").HorizontalAlignToColumn(\"amount\", \"Left\")\r\n"
                   "GetReportObject(\"Title\").HorizontalAlignToColumn(\"region\", \"Up\")\r\n"
                   "GetQuery().GroupBy(\"price\", \"Ascending\")\r\n"
                   "GetQuery().AndSummaryFilterBy(\"SUM(price) > 1\")\r\n"
                   "GetQuery().OrSummaryFilterBy(\"COUNT ~ 1\")\r\n"
                   "GetQuery().AndSummaryFilterBy(\"COUNT > many\")\r\n"
                   "GetQuery().SetPromptValue(\"area\", \"x\")\r\n"
                   "GetQuery().AssociateColumn(\"amount\", \"region\")\r\n"
                   "GetQuery().AssociateColumn(\"region\", \"price\")\r\n"
                   "GetQuery().AddNamedCondition(\"big\", \"price > 1\")\r\n"
                   "GetQuery().AddNamedCondition(\"\", \"amount > 1\")\r\n"
                   "GetColumnTitle(\"region\").ApplyStyle(\"Loud\")\r\n"
                   "GetColumnTitle(\"amount\").ApplyStyle(\"Bold\")\r\n"),
            "4,1,256,ApplyTemplate\n4,2,256,SetPrimaryFrame\n4,3,257,ApplyStyle\n4,4,257,ApplyStyle\n"
            "4,5,257,AddConditionalFormat\n4,6,257,VerticalAlign\n4,7,257,HorizontalAlignToColumn\n"
            "4,8,257,HorizontalAlignToColumn\n4,9,258,GroupBy\n4,10,258,AndSummaryFilterBy\n"
            "4,11,258,OrSummaryFilterBy\n4,12,258,AndSummaryFilterBy\n4,13,258,SetPromptValue\n"
            "4,14,258,AssociateColumn\n4,15,258,AssociateColumn\n4,16,258,AddNamedCondition\n"
            "4,17,258,AddNamedCondition\n4,18,297,ApplyStyle\n4,19,297,ApplyStyle\n");
  // A refused command must leave the model as it was: no group, filter or condition from the
  // failed lines may remain, and the template is still the default one.
  EXPECT_EQ(model->templateName(), "Standard");
  EXPECT_TRUE(model->groupField().empty());
  EXPECT_TRUE(model->summaryFilters().empty());
  EXPECT_TRUE(model->namedConditions().empty());
  // One grouping level, and a condition name is given once.
  EXPECT_EQ(script(*model, "GetQuery().GroupBy(\"region\", \"\")\r\nGetQuery().GroupBy(\"product\", \"\")\r\n"
                           "GetQuery().AddNamedCondition(\"big\", \"amount > 1\")\r\n"
                           "GetQuery().AddNamedCondition(\"BIG\", \"amount > 2\")\r\n"),
            "0,1,258,GroupBy\n0,3,258,AddNamedCondition\n");
  // The second GroupBy failed without replacing the first, so the grouping by region stands.
  EXPECT_EQ(model->groupField(), "region");
}

// Names and choice words are matched without case but recorded in their declared spelling: "list"
// becomes "List" and "AMOUNT" becomes "amount". The added amount column comes last, at index 2,
// after region and product.
TEST_F(ReportLayoutCommandsTest, LayoutChoicesAreRecorded) {
  auto model = open(salesReport());
  EXPECT_EQ(script(*model,
                   "GetQuery().AddColumn(\"amount\", \"Amount\")\r\n"
                   "AddDataItem(\"Prepared for\", \"Ann\")\r\n"
                   "SetPrimaryFrame(\"list\")\r\n"
                   "GetReportObject(\"Title\").ApplyStyle(\"Italic\")\r\n"
                   "GetReportObject(\"prepared for\").ApplyStyle(\"BoldItalic\")\r\n"
                   "GetReportObject(\"amount\").ApplyStyle(\"Bold\")\r\n"
                   "GetReportObject(\"Title\").VerticalAlign(\"Middle\")\r\n"
                   "GetReportObject(\"product\").VerticalAlign(\"Bottom\")\r\n"
                   "GetReportObject(\"Prepared for\").HorizontalAlignToColumn(\"AMOUNT\", \"Right\")\r\n"
                   "GetColumnTitle(\"region\").ApplyStyle(\"Normal\")\r\n"),
            "");
  EXPECT_EQ(model->primaryFrame(), "List");
  EXPECT_EQ(model->titleLayout().style, Style::Italic);
  EXPECT_EQ(model->titleLayout().vertical, ReportModel::VerticalAlignment::Middle);
  EXPECT_EQ(model->dataItems()[0].layout.style, Style::BoldItalic);
  EXPECT_EQ(model->dataItems()[0].layout.alignColumn, "amount");
  EXPECT_EQ(model->dataItems()[0].layout.columnJustification, ReportModel::Justification::Right);
  EXPECT_EQ(model->columns()[0].titleStyle, Style::Normal);
  EXPECT_EQ(model->columns()[1].vertical, ReportModel::VerticalAlignment::Bottom);
  EXPECT_EQ(model->columns()[2].cellStyle, Style::Bold);

  // The plain template takes the bold away again; columns added later follow it.
  EXPECT_EQ(script(*model, "ApplyTemplate(\"Plain\")\r\nGetQuery().RemoveColumn(\"amount\")\r\n"
                           "GetQuery().AddColumn(\"amount\", \"\")\r\n"),
            "");
  EXPECT_EQ(model->templateName(), "Plain");
  // Applying a template also overrides styles set one by one before it, here the italic title. A
  // script that wants both must apply the template first.
  EXPECT_EQ(model->titleLayout().style, Style::Normal);
  for (const auto& column : model->columns()) {
    EXPECT_EQ(column.titleStyle, Style::Normal) << column.name;
    EXPECT_EQ(column.cellStyle, Style::Normal) << column.name;
  }
}

// By region the count and sum are North 2 and 200, South 2 and 250, East 1 and 95, West 1 and 10.
// So "SUM(amount) < 20" or "SUM(amount) > 240" keeps West and South, and COUNT != 1 keeps four
// rows, of which the limit of 3 leaves North, North, South. With amount > 60 applied first, South
// drops to one row and only North has COUNT = 2. Ungrouped, the total is 555, so a filter above
// 1000 leaves no rows at all.
TEST_F(ReportLayoutCommandsTest, GroupingAndSummaryFiltersSelectTheRows) {
  // Sales: North Apples 120, Pears 80; South Apples 200, Plums 50; East Pears 95; West Figs 10.
  const struct {
    std::string script;
    // Always compared, so an empty string here means that the report must have no rows.
    std::string regions;
    // Empty means not compared. It is given where the order inside a group matters: the group
    // field sorts first and SortBy then orders the rows within each group, so North gives Apples
    // 120 before Pears 80.
    std::string products;
  } cases[] = {
      {"GetQuery().GroupBy(\"region\", \"Ascending\")\r\nGetQuery().SortBy(\"amount\", \"Descending\")",
       "East,North,North,South,South,West", "Pears,Apples,Pears,Apples,Plums,Figs"},
      {"GetQuery().GroupBy(\"region\", \"Descending\")", "West,South,South,North,North,East", ""},
      {"GetQuery().GroupBy(\"region\", \"\")\r\nGetQuery().AndSummaryFilterBy(\"COUNT > 1\")",
       "North,North,South,South", ""},
      {"GetQuery().GroupBy(\"region\", \"\")\r\nGetQuery().AndSummaryFilterBy(\"sum( amount ) >= 95\")\r\n"
       "GetQuery().AndSummaryFilterBy(\"count = 1\")",
       "East", ""},
      {"GetQuery().GroupBy(\"region\", \"\")\r\nGetQuery().AndSummaryFilterBy(\"SUM(amount) < 20\")\r\n"
       "GetQuery().OrSummaryFilterBy(\"SUM(amount) > 240\")",
       "South,South,West", ""},
      // The row limit counts the rows the summary filter keeps.
      {"GetQuery().GroupBy(\"region\", \"\")\r\nGetQuery().AndSummaryFilterBy(\"COUNT != 1\")\r\n"
       "GetQuery().SetMaxRows(3)",
       "North,North,South", ""},
      // Row filters come first, then the groups are judged on what is left.
      {"GetQuery().AndFilterBy(\"amount > 60\")\r\nGetQuery().GroupBy(\"region\", \"\")\r\n"
       "GetQuery().AndSummaryFilterBy(\"COUNT = 2\")",
       "North,North", ""},
      // Not grouped: the whole report is the one group.
      {"GetQuery().AndSummaryFilterBy(\"SUM(amount) > 1000\")", "", ""},
      {"GetQuery().AndSummaryFilterBy(\"COUNT = 6\")", "North,North,South,South,East,West", ""},
  };
  for (const auto& c : cases) {
    // Commands add up in a model, so each case needs a fresh one; otherwise the filters of one
    // case would narrow the next.
    auto model = open(salesReport());
    EXPECT_EQ(script(*model, c.script), "") << c.script;
    run(*model);
    EXPECT_EQ(joined(*model, 0), c.regions) << c.script;
    if (!c.products.empty()) {
      EXPECT_EQ(joined(*model, 1), c.products) << c.script;
    }
    // There is one group value for each row, not for each group. This has to be an ASSERT, since
    // the loop below indexes both lists with the same number.
    ASSERT_EQ(model->rowGroups().size(), model->rows().size());
    for (size_t r = 0; r < model->rows().size(); ++r) {
      // Column 0 is the region, and each grouped case groups by it, so the group value must equal
      // that cell. Without grouping it is empty.
      const std::string expected = model->groupField().empty() ? "" : model->rows()[r][0];
      EXPECT_EQ(model->rowGroups()[r], expected) << c.script;
      EXPECT_EQ(model->rows()[r].size(), 2u);  // the hidden values are not columns
    }
  }
}

// The region column is removed, so a region name can reach the page only through a group heading.
// This also shows that a report can be grouped by a field it does not display.
TEST_F(ReportLayoutCommandsTest, GroupHeadingsOpenEachGroupInThePdf) {
  auto model = open(salesReport());
  EXPECT_EQ(script(*model, "GetQuery().GroupBy(\"region\", \"\")\r\nGetQuery().RemoveColumn(\"region\")\r\n"
                           "GetQuery().AddColumn(\"amount\", \"\")\r\nGetQuery().SortBy(\"amount\", \"Descending\")\r\n"),
            "");
  run(*model);
  const std::string text = pdfText(writePdf(*model));
  const std::vector<std::string> order = {"Region: East",  "Pears",  "Region: North", "Apples", "Pears",
                                          "Region: South", "Apples", "Plums",         "Region: West", "Figs"};
  // Each search starts after the previous match, which checks the order as well as the presence.
  // Pears and Apples occur twice and would otherwise match the first occurrence again.
  size_t at = 0;
  for (const std::string& word : order) {
    const size_t found = text.find(word, at);
    // Must stop the test: going on with npos would wrap the next start position round to a small
    // number and search from the wrong place.
    ASSERT_NE(found, std::string::npos) << word << "\n" << text;
    at = found + word.size();
  }
  // North has two rows but only one heading; a second match would mean that the heading is
  // repeated for each row.
  EXPECT_EQ(text.find("Region: North", text.find("Region: North") + 1), std::string::npos);
}

// The remainder by 20 puts the 150 rows into 20 bands. With one heading for each band, the pages
// must hold 170 lines, and pageCount has to agree with what is really drawn.
TEST_F(ReportLayoutCommandsTest, GroupHeadingsCountAsLinesOfThePage) {
  const std::string report = write("groups.rep", "catalog=sales.cat\nquery=SELECT n, label, n % 20 AS band FROM many\n"
                                                 "column=label|Label\nfield=band|Band\n");
  auto model = open(report);
  EXPECT_EQ(script(*model, "GetQuery().GroupBy(\"band\", \"\")\r\n"), "");
  run(*model);
  ASSERT_EQ(model->rows().size(), 150u);
  const int perPage = ReportPdfWriter::rowsPerPage(*model, true);
  const int lines = 150 + 20;
  // The first page has its own capacity, and the remaining lines are divided by that of later
  // pages, rounded up. If the first held 40 and the others 45, 130 lines would remain, (130 + 44)
  // / 45 gives 3, and the total is 4 pages.
  const int expected = lines <= perPage ? 1 : 1 + (lines - perPage + ReportPdfWriter::rowsPerPage(*model, false) - 1) /
                                                       ReportPdfWriter::rowsPerPage(*model, false);
  EXPECT_EQ(ReportPdfWriter::pageCount(*model), expected);
  const std::string text = pdfText(writePdf(*model));
  // The extracted text has a form feed for each page, so counting them gives the number of pages
  // drawn, independently of pageCount.
  size_t pages = 0;
  for (char c : text) pages += c == '\f' ? 1 : 0;
  EXPECT_EQ(pages, static_cast<size_t>(expected));
  // The last row and the highest band must both be present: a page count that is too low could
  // otherwise cut off the end unnoticed.
  EXPECT_NE(text.find("row 150"), std::string::npos);
  EXPECT_NE(text.find("Band: 19"), std::string::npos);
}

// Covers the default value, a prompt name in another case, a value that matches the product
// instead of the region, and a second SetPromptValue replacing the first. The value with quotes is
// compared as plain text, equals no region or product, and so gives no rows.
TEST_F(ReportLayoutCommandsTest, PromptValuesAreBoundNeverSpliced) {
  const struct {
    std::string script;
    std::string products;
  } cases[] = {
      {"", "Apples,Pears"},
      {"GetQuery().SetPromptValue(\"AREA\", \"South\")", "Apples,Plums"},
      {"GetQuery().SetPromptValue(\"area\", \"Figs\")", "Figs"},
      {"GetQuery().SetPromptValue(\"area\", \"x' OR '1'='1\")", ""},
      {"GetQuery().SetPromptValue(\"area\", \"East\")\r\nGetQuery().SetPromptValue(\"area\", \"West\")", "Figs"},
  };
  for (const auto& c : cases) {
    auto model = open(promptReport());
    EXPECT_EQ(script(*model, c.script), "") << c.script;
    // The statement is the same for every case, whatever the value: each marker becomes a question
    // mark and the value travels separately. The two question marks both take the value of area.
    EXPECT_EQ(model->selectStatement(),
              "SELECT q.\"region\", q.\"product\" FROM (\nSELECT region, product, amount FROM sales\n"
              "WHERE region = ? OR product = ?\n) q");
    run(*model);
    EXPECT_EQ(joined(*model, 1), c.products) << c.script;
  }
  auto model = open(promptReport());
  // promptValue returns a pointer, null for an unknown prompt, so a caller must test it before
  // reading the value.
  EXPECT_EQ(*model->promptValue("area"), "North");
  EXPECT_EQ(model->promptValue("other"), nullptr);
  // Queries the sales table once more after the values above have been through the database.
  exec("SELECT count(*) FROM sales");
}

TEST_F(ReportLayoutCommandsTest, PromptsOfTheReportFileAreChecked) {
  const struct {
    std::string lines;
    std::string error;
  } cases[] = {
      {"prompt=area|North\nquery=SELECT region FROM sales WHERE region = {?place}\n",
       "the query names an unknown prompt 'place'"},
      {"prompt=area|North\nquery=SELECT region FROM sales WHERE region = {?area\n",
       "a prompt marker of the query is not closed"},
      {"prompt=1area|North\nquery=SELECT region FROM sales\n", "line 2: prompt name '1area' is not an identifier"},
      {"prompt=area|a\nprompt=AREA|b\nquery=SELECT region FROM sales\n", "line 3: prompt 'AREA' is named twice"},
  };
  for (const auto& c : cases) {
    ReportFile file;
    std::string error;
    EXPECT_FALSE(ReportFile::parse("catalog=x.cat\n" + c.lines + "column=region\n", folder_, file, error)) << c.lines;
    EXPECT_EQ(error, c.error);
  }
}

// Associating a column changes only what its cells show; the title and the sort key stay with the
// original field. For North, sorting by product puts Apples (120) before Pears (80), whereas
// sorting by the shown amount would give 80 first.
TEST_F(ReportLayoutCommandsTest, AssociatedColumnsShowAnotherField) {
  auto model = open(salesReport());
  EXPECT_EQ(script(*model, "GetQuery().AssociateColumn(\"product\", \"amount\")\r\n"
                           "GetQuery().AndFilterBy(\"region = 'North'\")\r\n"
                           "GetQuery().SortBy(\"product\", \"\")\r\n"),
            "");
  run(*model);
  EXPECT_EQ(model->columns()[1].title, "Product");
  EXPECT_EQ(joined(*model, 1), "120,80");  // sorted by the product, showing the amount
}

// Conditions are defined by name first and then attached to a column; the name is matched without
// case, so "BIG" finds "big". A condition changes the style of one cell and never removes a row.
// The third one has SQL inside its quoted text and must match nothing.
TEST_F(ReportLayoutCommandsTest, ConditionalFormatsStyleTheCellsOfRowsMeetingTheCondition) {
  auto model = open(salesReport());
  EXPECT_EQ(script(*model,
                   "GetQuery().AddColumn(\"amount\", \"Amount\")\r\n"
                   "GetQuery().AddNamedCondition(\"big\", \"amount >= 100\")\r\n"
                   "GetQuery().AddNamedCondition(\"north\", \"region = 'North'\")\r\n"
                   "GetQuery().AddNamedCondition(\"sly\", \"region = 'x'' OR 1=1 OR ''a'='a'\")\r\n"
                   "GetReportObject(\"amount\").AddConditionalFormat(\"BIG\", \"Bold\")\r\n"
                   "GetReportObject(\"region\").AddConditionalFormat(\"north\", \"Italic\")\r\n"
                   "GetReportObject(\"product\").AddConditionalFormat(\"sly\", \"BoldItalic\")\r\n"
                   "GetQuery().AndFilterBy(\"amount > 40\")\r\n"
                   "GetQuery().SortBy(\"amount\", \"Descending\")\r\n"),
            "");
  // The condition's text must not appear in the statement.
  EXPECT_EQ(model->selectStatement().find("1=1"), std::string::npos);
  run(*model);
  EXPECT_EQ(joined(*model, 2), "200,120,95,80,50");
  // One inner list for each row, in column order region, product, amount. The sorted rows are
  // South 200, North 120, East 95, North 80 and South 50; West with 10 is filtered out. Amounts of
  // 100 or more are bold and North regions italic, so only the second row has both. The product
  // column stays normal throughout.
  const std::vector<std::vector<Style>> expected = {
      {Style::Normal, Style::Normal, Style::Bold}, {Style::Italic, Style::Normal, Style::Bold},
      {Style::Normal, Style::Normal, Style::Normal}, {Style::Italic, Style::Normal, Style::Normal},
      {Style::Normal, Style::Normal, Style::Normal}};
  EXPECT_EQ(model->cellStyles(), expected);
  exec("SELECT count(*) FROM sales");
}

TEST_F(ReportLayoutCommandsTest, StylesReachTheFontsOfThePdf) {
  // Lists the fonts used by the PDF a script produces, on a fresh model each time. Font names are
  // the evidence here, since the text of a PDF does not show its style.
  const auto fonts = [&](const std::string& scriptText) {
    auto model = open(salesReport());
    EXPECT_EQ(script(*model, scriptText), "") << scriptText;
    run(*model);
    return ReportTestFixture::run("pdffonts '" + writePdf(*model) + "' 2>/dev/null");
  };
  const std::string standard = fonts("");
  EXPECT_NE(standard.find("Bold"), std::string::npos) << standard;
  EXPECT_EQ(standard.find("Oblique"), std::string::npos) << standard;
  // The plain template gives a baseline without bold. The later cases start from it, so a bold or
  // slanted font found there can come only from the command under test.
  const std::string plain = fonts("ApplyTemplate(\"Plain\")\r\n");
  EXPECT_EQ(plain.find("Bold"), std::string::npos) << plain;
  const std::string italic = fonts("ApplyTemplate(\"Plain\")\r\nGetReportObject(\"region\").ApplyStyle(\"Italic\")\r\n");
  EXPECT_EQ(italic.find("Bold"), std::string::npos) << italic;
  // Font families name their slanted face either Oblique or Italic, so both are accepted.
  EXPECT_TRUE(italic.find("Oblique") != std::string::npos || italic.find("Italic") != std::string::npos) << italic;
  const std::string formatted = fonts("ApplyTemplate(\"Plain\")\r\nGetQuery().AddNamedCondition(\"n\", \"region = 'North'\")\r\n"
                                      "GetReportObject(\"product\").AddConditionalFormat(\"n\", \"Bold\")\r\n");
  EXPECT_NE(formatted.find("Bold"), std::string::npos) << formatted;
}

// "Zq" is a short word that no other cell contains, so it can be found again in the page. The
// amount heading is set to the right as well; only then does its right edge mark the edge of the
// column that the title should meet.
TEST_F(ReportLayoutCommandsTest, ATitleAlignedToAColumnIsDrawnOverIt) {
  auto model = open(salesReport());
  EXPECT_EQ(script(*model, "GetQuery().AddColumn(\"amount\", \"Amount\")\r\n"
                           "GetColumnTitle(\"amount\").SetTextJustification(\"Right\")\r\n"
                           "GetReportObject(\"Title\").SetText(\"Zq\")\r\n"
                           "GetReportObject(\"Title\").HorizontalAlignToColumn(\"amount\", \"Right\")\r\n"),
            "");
  run(*model);
  // In the bounding boxes the title ends where the amount column's cells end.
  const std::string boxes = ReportTestFixture::run("pdftotext -bbox '" + writePdf(*model) + "' - 2>/dev/null");
  // Finds the word's text, goes back to the opening of its element and reads the xMax value there.
  // The 6 skips the characters of xMax=" and stod stops at the closing quote. A word drawn more
  // than once would give its first position.
  const auto xMaxOf = [&](const std::string& word) {
    const size_t at = boxes.find(">" + word + "</word>");
    EXPECT_NE(at, std::string::npos) << word;
    const size_t line = boxes.rfind("<word", at);
    const size_t x = boxes.find("xMax=\"", line);
    return std::stod(boxes.substr(x + 6));
  };
  EXPECT_NEAR(xMaxOf("Zq"), xMaxOf("Amount"), 25.0);
  // Being close to each other is not enough, as both words could lie at the left; this places them
  // in the right part of the page.
  EXPECT_GT(xMaxOf("Zq"), 400.0);
}

}  // namespace
