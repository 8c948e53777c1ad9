// A report run through the report product's own local server: a real process, a real query over
// ODBC and a real PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "FGReportRun.h"
#include "RSSalesDatabase.h"
#include "OdbcTestConfig.h"
#include "RSTestContext.h"
#include "RSTestEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::string();
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

class RealProductTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    odbc_ = new OdbcTestConfig();
    odbc_->addSqliteSource("Sales", "sales.db");
    // A failure here would only skip the tests: each test checks it instead.
    databaseError_ = rsExecSql("Sales", {"CREATE TABLE sales (region TEXT, product TEXT, amount INTEGER)",
                                         "INSERT INTO sales VALUES ('North','Apples',120),('North','Pears',80),"
                                         "('South','Quinces',200),('South','Plums',50),('East','Figs',95)"});
  }
  static void TearDownTestSuite() {
    delete odbc_;
    odbc_ = nullptr;
  }

  void SetUp() override {
    ASSERT_EQ(databaseError_, "");
    const std::string command = std::string("'") + FG_REPPROD_PROGRAM + "' -register '" + reportProductProgramId() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    installation_.files().writeFile("reports/sales.cat", "datasource=Sales\n");
    report_ = installation_.files().writeFile(
        "reports/sales.rep",
        "catalog=sales.cat\ntitle=Sales by region\nquery=SELECT region, product, amount\nquery=FROM sales\n"
        "column=region|Region\ncolumn=product|Product\nfield=amount|Amount\n");
  }

  std::string onlyPdf() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(installation_.tempFolder())) files.push_back(entry.path());
    EXPECT_EQ(files.size(), 1u);
    return files.empty() ? std::string() : files[0];
  }

  static inline OdbcTestConfig* odbc_ = nullptr;
  static inline std::string databaseError_;
  RSTestInstallation installation_;
  std::string report_;
};

const char* const kSouthScript =
    "'##1\r\nGetQuery().AndFilterBy(\"region = 'South'\")\r\nGetQuery().AddColumn(\"amount\", \"Amount\")\r\n"
    "'##2\r\nGetQuery().SortBy(\"amount\", \"Ascending\")\r\n";

TEST_F(RealProductTest, PublishesTheRowsTheScriptSelectsAsAPdf) {
  RSTestContext context;
  installation_.signedRequest(context, report_, "/apps/sales/app.fgm", kSouthScript);
  ASSERT_TRUE(context.serve());
  ASSERT_NE(context.body.find("window.location.replace('/content/Fieldgate/Temp/fgReport"),
            std::string::npos)
      << context.body;
  const std::string pdf = onlyPdf();
  const std::string text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("Sales by region"), std::string::npos) << text;
  EXPECT_NE(text.find("Amount"), std::string::npos) << text;
  EXPECT_NE(text.find("Plums"), std::string::npos) << text;
  EXPECT_LT(text.find("Plums"), text.find("Quinces")) << text;
  EXPECT_EQ(text.find("Apples"), std::string::npos) << text;
  EXPECT_EQ(text.find("Figs"), std::string::npos) << text;
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_TRUE(installation_.notifications().empty());
}

TEST_F(RealProductTest, ACatalogWantingSignOnShowsTheFormThenTheReport) {
  const std::string passwordLine = run(std::string("'") + FG_REPPROD_PROGRAM + "' -hash-password <<'EOF'\nsesame\nEOF\n");
  ASSERT_FALSE(passwordLine.empty());
  installation_.files().writeFile("reports/sales.cat", "datasource=Sales\nuserclass=Managers\n" + passwordLine);

  RSTestContext first;
  installation_.signedRequest(first, report_, "/apps/sales/app.fgm", kSouthScript);
  ASSERT_TRUE(first.serve());
  EXPECT_NE(first.body.find("name=\"fgUserClassPassword\""), std::string::npos) << first.body;
  EXPECT_TRUE(fs::is_empty(installation_.tempFolder()));

  // The form posts its hidden fields back with the sign-on values.
  RSTestContext second;
  const std::string field = "<input type=\"hidden\" name=\"";
  for (size_t at = first.body.find(field); at != std::string::npos; at = first.body.find(field, at + 1)) {
    const size_t nameStart = at + field.size();
    const size_t nameEnd = first.body.find('"', nameStart);
    const size_t valueStart = first.body.find("value=\"", nameEnd) + 7;
    const size_t valueEnd = first.body.find('"', valueStart);
    second.param(first.body.substr(nameStart, nameEnd - nameStart), first.body.substr(valueStart, valueEnd - valueStart));
  }
  ASSERT_EQ(second.parameters.size(), 4u);
  second.param("fgUserClass", "Managers").param("fgUserClassPassword", "sesame");
  ASSERT_TRUE(second.serve());
  EXPECT_NE(second.body.find("window.location.replace"), std::string::npos) << second.body;
  EXPECT_NE(run("pdftotext '" + onlyPdf() + "' - 2>/dev/null").find("Quinces"), std::string::npos);
}

TEST_F(RealProductTest, ScriptErrorLinesLandInTheLog) {
  RSTestContext context;
  installation_.signedRequest(context, report_, "/apps/sales/app.fgm", "'##1\r\nGetQuery().NoSuchCommand(\"x\")\r\n");
  ASSERT_TRUE(context.serve());
  EXPECT_EQ(context.body.find("window.location.replace"), std::string::npos);
  std::ifstream in(installation_.dataFolder() + "ScriptError.log", std::ios::binary);
  std::stringstream log;
  log << in.rdbuf();
  EXPECT_EQ(log.str().rfind("1,1,", 0), 0u) << log.str();
  EXPECT_TRUE(fs::is_empty(installation_.tempFolder()));
}

}  // namespace
