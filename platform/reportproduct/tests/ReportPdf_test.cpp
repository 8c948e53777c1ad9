// Published PDF files, read back with pdftotext and checked with qpdf.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FullFolder.h"
#include "ReportTestFixture.h"
#include "platform/reportproduct/ReportModel.h"
#include "platform/reportproduct/ReportPdfWriter.h"

namespace {

using platform::ReportFile;
using platform::ReportModel;
using platform::ReportPdfWriter;

// Publishes executed reports as PDF files and checks the result from outside, through the text
// that pdftotext extracts and the structure check of qpdf. Each test reads a report, runs a
// script, executes the query and hands the finished model to the writer, which needs the rows in
// place. Searches in the extracted text then stand for layout: words on one line for a table row,
// form feeds for page ends. The failure tests look at the error text and at what remains in the
// folder.
class ReportPdfTest : public ReportTestFixture {
 protected:
  // Accepts only scripts without refused commands, since lines must be empty. The checks here do
  // not stop the test, so a model is returned even after a failure and the cause shows in the
  // messages.
  std::unique_ptr<ReportModel> executed(const std::string& reportPath, const std::string& script) {
    ReportFile file;
    std::string error;
    EXPECT_TRUE(ReportFile::read(reportPath, file, error)) << error;
    auto model = std::make_unique<ReportModel>(file);
    std::string lines;
    EXPECT_TRUE(model->runScript(FG_CMDPARSER_MODULE, script, lines, error)) << error;
    EXPECT_EQ(lines, "");
    EXPECT_TRUE(model->execute("DSN=Sales", error)) << error;
    return model;
  }
  // True when one line of the text holds the words in this order.
  static bool lineWith(const std::string& text, const std::vector<std::string>& words) {
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      // The last line may lack a newline; it then ends where the text ends.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      size_t at = 0;
      bool all = true;
      for (const std::string& word : words) {
        at = line.find(word, at);
        if (at == std::string::npos) {
          all = false;
          break;
        }
        // Moving past the match keeps words in order and stops them from overlapping: after
        // "North" the search for "Apples" starts behind it, whatever spacing lies between.
        at += word.size();
      }
      if (all) return true;
      start = end + 1;
    }
    return false;
  }
  static size_t count(const std::string& text, const std::string& word) {
    size_t n = 0;
    // Each search starts one character after the last match, so overlapping matches count too.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }
};

TEST_F(ReportPdfTest, OnePageShowsTitleHeaderColumnsRowsAndPageNumber) {
  // The three escaped bytes are the euro sign in UTF-8, which checks that a column title outside
  // ASCII survives into the PDF text.
  auto model = executed(salesReport(),
                        "GetQuery().AddColumn(\"amount\", \"Total \xE2\x82\xAC\")\r\n"
                        "GetQuery().AndFilterBy(\"region = 'North'\")\r\nGetQuery().SortBy(\"amount\", \"Descending\")\r\n"
                        "GetColumnTitle(\"amount\").SetTextJustification(\"Right\")\r\n"
                        "AddDataItem(\"Region\", \"North\")\r\n");
  const std::string path = folder_ + "/fgReport1.pdf";
  std::string error;
  ASSERT_TRUE(ReportPdfWriter::write(*model, path, error)) << error;
  EXPECT_EQ(qpdfCheck(path), 0);
  const std::string text = pdfText(path);
  EXPECT_NE(text.find("Sales by region"), std::string::npos) << text;
  EXPECT_NE(text.find("Region: North"), std::string::npos) << text;
  EXPECT_TRUE(lineWith(text, {"Region", "Product", "Total \xE2\x82\xAC"})) << text;
  EXPECT_TRUE(lineWith(text, {"North", "Apples", "120"})) << text;
  EXPECT_TRUE(lineWith(text, {"North", "Pears", "80"})) << text;
  // North holds the amounts 120 and 80, so this order shows that the descending sort reached the
  // page.
  EXPECT_LT(text.find("120"), text.find("80"));
  EXPECT_EQ(text.find("South"), std::string::npos);
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
  // Nothing is left beside the file, and the web server may read it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2);  // the report and the PDF
  struct stat info{};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(ReportPdfTest, RowsRunOverSeveralPagesWithTitlesOnEach) {
  auto model = executed(manyReport(), "");
  ASSERT_EQ(model->rows().size(), 150u);
  const int pages = ReportPdfWriter::pageCount(*model);
  // Three pages or more guarantee a middle page, which is neither first nor last.
  ASSERT_GE(pages, 3);
  const std::string path = folder_ + "/many.pdf";
  std::string error;
  ASSERT_TRUE(ReportPdfWriter::write(*model, path, error)) << error;
  EXPECT_EQ(qpdfCheck(path), 0);
  const std::string text = pdfText(path);
  // pdftotext ends each page with a form feed, so their number is the number of pages.
  EXPECT_EQ(count(text, "\f"), static_cast<size_t>(pages));
  EXPECT_EQ(count(text, "Number"), static_cast<size_t>(pages));  // the column titles on every page
  for (int p = 1; p <= pages; ++p)
    EXPECT_NE(text.find("Page " + std::to_string(p) + " of " + std::to_string(pages)), std::string::npos) << p;
  // These are the rows around the page boundary and at both ends, where an off-by-one error would
  // lose one. The newline in the search keeps "row 1" from matching "row 10".
  for (int r : {1, ReportPdfWriter::rowsPerPage(*model, true), ReportPdfWriter::rowsPerPage(*model, true) + 1, 150})
    EXPECT_NE(text.find("row " + std::to_string(r) + "\n"), std::string::npos) << r;
  // The first row of page two follows the page break.
  const size_t firstBreak = text.find('\f');
  EXPECT_GT(text.find("row " + std::to_string(ReportPdfWriter::rowsPerPage(*model, true) + 1) + "\n"), firstBreak);
}

TEST_F(ReportPdfTest, EmptyResultStillGivesOnePage) {
  // No row matches this region. The page must still carry the column titles and its number.
  auto model = executed(salesReport(), "GetQuery().AndFilterBy(\"region = 'Nowhere'\")\r\n");
  const std::string path = folder_ + "/empty.pdf";
  std::string error;
  ASSERT_TRUE(ReportPdfWriter::write(*model, path, error)) << error;
  EXPECT_EQ(qpdfCheck(path), 0);
  const std::string text = pdfText(path);
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
  EXPECT_NE(text.find("Region"), std::string::npos);
}

TEST_F(ReportPdfTest, BrokenTextAndUnwritableFolders) {
  exec("INSERT INTO many VALUES (999, 'bad \xFF\xFE bytes')");
  auto model = executed(write("bad.rep", "catalog=sales.cat\nquery=SELECT label FROM many WHERE n = 999\ncolumn=label\n"), "");
  std::string error;
  const std::string path = folder_ + "/bad.pdf";
  ASSERT_TRUE(ReportPdfWriter::write(*model, path, error)) << error;
  EXPECT_NE(pdfText(path).find("bad ?? bytes"), std::string::npos);
  // The PDF is already written, so the added row can go and the table holds its earlier rows
  // again.
  exec("DELETE FROM many WHERE n = 999");

  EXPECT_FALSE(ReportPdfWriter::write(*model, folder_ + "/no/such/folder/x.pdf", error));
  // rfind with position 0 tests for a prefix. The text after the colon gives the reason and is
  // left open.
  EXPECT_EQ(error.rfind("cannot write the PDF file " + folder_ + "/no/such/folder/x.pdf: ", 0), 0u) << error;
}

// A full disk must fail the write, and leave neither a short file nor a temporary one behind.
TEST_F(ReportPdfTest, AFileThatCannotBeWrittenWhollyFailsAndLeavesNothing) {
  auto model = executed(manyReport(), "");
  const std::string full = folder_ + "/full";
  std::filesystem::create_directories(full);
  std::string error;
  // Starting from true means that only a false returned by write can satisfy the check below.
  bool written = true;
  {
    // The disk object lives only in this block. The folder must be examined before it goes, and
    // the second write must come after.
    FullFolder disk(full);
    written = ReportPdfWriter::write(*model, full + "/report.pdf", error);
    for (const auto& entry : std::filesystem::directory_iterator(full))
      EXPECT_EQ(entry.path().filename(), FullFolder::kFiller);
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error.rfind("cannot write the PDF file " + full + "/report.pdf: ", 0), 0u) << error;
  // The same report writes in full where there is room.
  ASSERT_TRUE(ReportPdfWriter::write(*model, full + "/report.pdf", error)) << error;
  EXPECT_EQ(qpdfCheck(full + "/report.pdf"), 0);
}

}  // namespace
