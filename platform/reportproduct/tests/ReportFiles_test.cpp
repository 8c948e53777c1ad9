// The report and catalog file readers.
#include <gtest/gtest.h>

#include "platform/reportproduct/ReportCatalog.h"
#include "platform/reportproduct/ReportFile.h"

namespace {

using platform::ReportCatalog;
using platform::ReportFile;

// Covers the tolerant side of the format: CRLF ends, blank lines, indented comments and spaces
// round "=". Repeated query lines are joined with a newline in file order. A column is a shown
// field; a plain field is known to the report but not shown.
TEST(ReportFileTest, ReadsAWholeReport) {
  ReportFile report;
  std::string error;
  ASSERT_TRUE(ReportFile::parse("# sales\r\ncatalog = sales.cat\r\ntitle=Sales = money\r\n\r\n"
                                "query=SELECT a, b\r\nquery=FROM t\r\n  # indented comment\r\n"
                                "column=a|First column\r\nfield=b\r\n",
                                "/data/reports", report, error))
      << error;
  // A relative catalog path is taken from the folder passed to parse, here "/data/reports".
  EXPECT_EQ(report.catalogPath, "/data/reports/sales.cat");
  EXPECT_EQ(report.title, "Sales = money");  // only the first "=" separates
  EXPECT_EQ(report.query, "SELECT a, b\nFROM t");
  ASSERT_EQ(report.fields.size(), 2u);
  EXPECT_EQ(report.fields[0].title, "First column");
  EXPECT_TRUE(report.fields[0].shown);
  EXPECT_EQ(report.fields[1].title, "b");  // no title: the name
  EXPECT_FALSE(report.fields[1].shown);
  // Field names match whatever their case: "B" finds the field declared as b, and an unknown name
  // gives a null pointer.
  ASSERT_NE(report.findField("B"), nullptr);
  EXPECT_EQ(report.findField("c"), nullptr);

  // An absolute catalog path is kept as it is, so the folder "/r" does not appear in the result.
  // The report object is used again after a full parse.
  ASSERT_TRUE(ReportFile::parse("catalog=/abs/c.cat\nquery=SELECT 1 AS x\ncolumn=x\n", "/r", report, error));
  EXPECT_EQ(report.catalogPath, "/abs/c.cat");
}

TEST(ReportFileTest, RefusesMalformedReportsWithTheLine) {
  const std::string base = "catalog=c.cat\nquery=SELECT 1\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {base + "column=a\nthis line has no equals sign\n", "line 4: expected key=value"},
      {base + "column=a\ncolour=red\n", "line 4: unknown key 'colour'"},
      {base + "column=a\ncolumn=A|again\n", "line 4: field 'A' is named twice"},
      {base + "column=a;DROP TABLE t|x\n", "line 3: field name 'a;DROP TABLE t' is not an identifier"},
      {base + "column=\"a\"\n", "line 3: field name '\"a\"' is not an identifier"},
      {base + "column=1a\n", "line 3: field name '1a' is not an identifier"},
      {"query=SELECT 1\ncolumn=a\n", "the report names no catalog"},
      {"catalog=c.cat\ncolumn=a\n", "the report has no query"},
      {base, "the report has no columns"},
      {base + "catalog=d.cat\ncolumn=a\n", "line 3: catalog is named twice"},
      {base + "title=a\ntitle=b\ncolumn=a\n", "line 4: title is given twice"},
  };
  for (const auto& c : cases) {
    ReportFile report;
    std::string error;
    EXPECT_FALSE(ReportFile::parse(c.text, "/r", report, error)) << c.text;
    EXPECT_EQ(error, c.message) << c.text;
  }
}

TEST(ReportFileTest, MissingFileNamesIt) {
  ReportFile report;
  std::string error;
  // A file that cannot be read is reported with its path, unlike parse errors, which carry a line
  // number or describe the whole report.
  EXPECT_FALSE(ReportFile::read("/no/such/report.rep", report, error));
  EXPECT_EQ(error, "cannot read the report file /no/such/report.rep");
}

TEST(ReportCatalogTest, ReadsDataSourceAndSignOn) {
  ReportCatalog catalog;
  std::string error;
  ASSERT_TRUE(ReportCatalog::parse("datasource=Sales\n", catalog, error)) << error;
  EXPECT_EQ(catalog.dataSource, "Sales");
  EXPECT_FALSE(catalog.wantsSignOn());
  // With no user class or password in the catalog, signing on is not wanted and whatever is
  // entered is accepted.
  EXPECT_TRUE(catalog.signOnAccepted("", ""));
  EXPECT_TRUE(catalog.signOnAccepted("anyone", "anything"));

  const std::string line = ReportCatalog::newPasswordLine("s3cret pass");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // generated line must also pass parse unchanged, which the next steps check by placing it in a
  // catalog.
  ASSERT_EQ(line.rfind("password=sha256:", 0), 0u) << line;
  EXPECT_EQ(line.find("s3cret"), std::string::npos);
  ASSERT_TRUE(ReportCatalog::parse("datasource=Sales\nuserclass=Managers\n" + line + "\n", catalog, error)) << error;
  EXPECT_TRUE(catalog.wantsSignOn());
  EXPECT_TRUE(catalog.signOnAccepted("Managers", "s3cret pass"));
  // The user class is compared without case, while the password is exact: "s3cret Pass" fails on
  // one capital letter.
  EXPECT_TRUE(catalog.signOnAccepted("MANAGERS", "s3cret pass"));
  EXPECT_FALSE(catalog.signOnAccepted("Managers", "s3cret Pass"));
  EXPECT_FALSE(catalog.signOnAccepted("Managers", ""));
  EXPECT_FALSE(catalog.signOnAccepted("Clerks", "s3cret pass"));
  EXPECT_FALSE(catalog.signOnAccepted("", "s3cret pass"));
  // Two lines for one password differ by their salt.
  EXPECT_NE(line, ReportCatalog::newPasswordLine("s3cret pass"));
  // The hash depends only on the password and the salt given. Checking a sign-on relies on that:
  // the stored salt must reproduce the stored hash.
  EXPECT_EQ(ReportCatalog::hashPassword("abc", "00"), ReportCatalog::hashPassword("abc", "00"));
  EXPECT_NE(ReportCatalog::hashPassword("abc", "00"), ReportCatalog::hashPassword("abc", "01"));
}

// A password in clear and a malformed sha256 form get the same message, which shows the expected
// shape but not the value found. A user class without a password is refused too, so a catalog
// cannot be left half protected.
TEST(ReportCatalogTest, RefusesClearPasswordsWithoutEchoingThem) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"datasource=S\nuserclass=M\npassword=hunter2\n", "line 3: the password must be stored as sha256:<salt>:<hash>"},
      {"datasource=S\nuserclass=M\npassword=sha256:zz:00\n",
       "line 3: the password must be stored as sha256:<salt>:<hash>"},
      {"datasource=S\nuserclass=M\n", "a user class and its password go together"},
      {"userclass=M\n", "the catalog names no data source"},
      {"datasource=S\ndatasource=T\n", "line 2: datasource is given twice"},
      {"datasource=S\nserver=x\n", "line 2: unknown key 'server'"},
  };
  for (const auto& c : cases) {
    ReportCatalog catalog;
    std::string error;
    EXPECT_FALSE(ReportCatalog::parse(c.text, catalog, error)) << c.text;
    EXPECT_EQ(error, c.message);
    // Checked apart from the exact message, so that rewording the messages later cannot let the
    // password slip into one.
    EXPECT_EQ(error.find("hunter2"), std::string::npos);
  }
}

}  // namespace
