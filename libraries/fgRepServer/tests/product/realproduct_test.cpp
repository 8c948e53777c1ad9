// A report run through the report product's own local server: a real process, a real query over
// ODBC and a real PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include "FGReportRun.h"
#include "FullFolder.h"
#include "RSSalesDatabase.h"
#include "OdbcTestConfig.h"
#include "RSTestContext.h"
#include "RSTestEnvironment.h"
#include "platform/com/guid.h"
#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using platform::Registry;

// Returns what the shell command writes to standard output; its exit status is dropped, so callers
// judge by the text. A pipe that can't be opened gives an empty string, the same as a command that
// prints nothing.
std::string run(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return std::string();
  std::string out;
  char buffer[4096];
  size_t n = 0;
  while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
  return out;
}

// The data source and its table are made once and shared by the suite, since the tests only read
// them. The installation, the catalog and the report are made anew for each test, so a test may
// rewrite them.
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
    // The registration is repeated before each test because one of them points the program id at
    // another server.
    const std::string command = std::string("'") + FG_REPPROD_PROGRAM + "' -register '" + reportProductProgramId() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    installation_.files().writeFile("reports/sales.cat", "datasource=Sales\n");
    report_ = installation_.files().writeFile(
        "reports/sales.rep",
        "catalog=sales.cat\ntitle=Sales by region\nquery=SELECT region, product, amount\nquery=FROM sales\n"
        "column=region|Region\ncolumn=product|Product\nfield=amount|Amount\n");
  }

  void registerRealProduct() {
    const std::string command = std::string("'") + FG_REPPROD_PROGRAM + "' -register '" + reportProductProgramId() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // The report request served on a thread of its own: a request that never ends fails the test at
  // its wait instead of hanging the program.
  std::future<std::string> serveOnThread(const std::string& script) {
    // The detached thread holds the promise and the context through shared pointers, so both
    // outlive a test that stops waiting. A future taken from a promise doesn't block in its
    // destructor, as one from std::async would.
    auto done = std::make_shared<std::promise<std::string>>();
    std::future<std::string> body = done->get_future();
    auto context = std::make_shared<RSTestContext>();
    installation_.signedRequest(*context, report_, "/apps/sales/app.fgm", script);
    std::thread([done, context] {
      context->serve();
      done->set_value(context->body);
    }).detach();
    return body;
  }

  std::vector<std::string> publishedFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(installation_.tempFolder())) {
      const std::string name = entry.path().filename();
      // The file that FullFolder puts there isn't counted as published.
      if (name != FullFolder::kFiller) names.push_back(name);
    }
    return names;
  }

  // Counts each entry of the folder, so a stray file fails the test too. EXPECT is used since
  // ASSERT can't return from a function with a result; an empty folder gives an empty path.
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

// Keeps the two South rows, Plums with 50 and Quinces with 200, so ascending order puts Plums
// first.
const char* const kSouthScript =
    "'##1\r\nGetQuery().AndFilterBy(\"region = 'South'\")\r\nGetQuery().AddColumn(\"amount\", \"Amount\")\r\n"
    "'##2\r\nGetQuery().SortBy(\"amount\", \"Ascending\")\r\n";

TEST_F(RealProductTest, PublishesTheRowsTheScriptSelectsAsAPdf) {
  RSTestContext context;
  installation_.signedRequest(context, report_, "/apps/sales/app.fgm", kSouthScript);
  ASSERT_TRUE(context.serve());
  // Only the start of the address is compared, because the rest of the file name differs from run
  // to run.
  ASSERT_NE(context.body.find("window.location.replace('/content/Fieldgate/Temp/fgReport"),
            std::string::npos)
      << context.body;
  const std::string pdf = onlyPdf();
  const std::string text = run("pdftotext -layout '" + pdf + "' - 2>/dev/null");
  EXPECT_NE(text.find("Sales by region"), std::string::npos) << text;
  EXPECT_NE(text.find("Amount"), std::string::npos) << text;
  EXPECT_NE(text.find("Plums"), std::string::npos) << text;
  EXPECT_LT(text.find("Plums"), text.find("Quinces")) << text;
  // Apples is a North row and Figs an East one, so the filter must have removed both.
  EXPECT_EQ(text.find("Apples"), std::string::npos) << text;
  EXPECT_EQ(text.find("Figs"), std::string::npos) << text;
  EXPECT_EQ(std::system(("qpdf --check '" + pdf + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_TRUE(installation_.notifications().empty());
}

TEST_F(RealProductTest, ACatalogWantingSignOnShowsTheFormThenTheReport) {
  // The quoted EOF keeps the shell from expanding anything in the password. The program's output
  // is used below as a complete catalog line.
  const std::string passwordLine = run(std::string("'") + FG_REPPROD_PROGRAM + "' -hash-password <<'EOF'\nsesame\nEOF\n");
  ASSERT_FALSE(passwordLine.empty());
  installation_.files().writeFile("reports/sales.cat", "datasource=Sales\nuserclass=Managers\n" + passwordLine);

  // The first request carries no sign-on values, so it must end in the form and leave no file.
  RSTestContext first;
  installation_.signedRequest(first, report_, "/apps/sales/app.fgm", kSouthScript);
  ASSERT_TRUE(first.serve());
  EXPECT_NE(first.body.find("name=\"fgUserClassPassword\""), std::string::npos) << first.body;
  EXPECT_TRUE(fs::is_empty(installation_.tempFolder()));

  // The form posts its hidden fields back with the sign-on values.
  RSTestContext second;
  const std::string field = "<input type=\"hidden\" name=\"";
  // Copies each hidden field from the page into the second request. The search starts again one
  // character past the last match; the 7 is the length of the text that opens the value attribute,
  // quote included, and the value ends at the next quote.
  for (size_t at = first.body.find(field); at != std::string::npos; at = first.body.find(field, at + 1)) {
    const size_t nameStart = at + field.size();
    const size_t nameEnd = first.body.find('"', nameStart);
    const size_t valueStart = first.body.find("value=\"", nameEnd) + 7;
    const size_t valueEnd = first.body.find('"', valueStart);
    second.param(first.body.substr(nameStart, nameEnd - nameStart), first.body.substr(valueStart, valueEnd - valueStart));
  }
  // The model, report, script and signature must all come back, or the second request would fail
  // its signature check.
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

// A product that hangs without dying is ended when the report's time is up; the lock is free
// again and the event log says why.
TEST_F(RealProductTest, AHangingProductIsEndedAtTheReportTimeout) {
  const std::string pidFile = installation_.files().path() + "hanging.pid";
  // Set before the server starts, since the hanging program reads the name from its environment in
  // main.
  setenv("FG_HANGING_PRODUCT_PID", pidFile.c_str(), 1);
  const std::string hanging = "{5C7E2B90-1D4A-4E63-8F21-6A3B9C0D7E02}";
  // Points the product's program id at a different class id, whose server entry starts the hanging
  // program.
  ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot, reportProductProgramId() + "\\CLSID", "", hanging),
            Registry::Success);
  ASSERT_EQ(Registry::setString(Registry::Hive::ClassesRoot, "CLSID\\" + hanging + "\\LocalServer32", "",
                                std::string("\"") + FG_HANGING_PRODUCT + "\""),
            Registry::Success);
  ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Timeout Seconds", 1),
            Registry::Success);

  const auto started = std::chrono::steady_clock::now();
  std::future<std::string> body = serveOnThread(kSouthScript);
  // The 60 seconds only bound the wait; the check after it shows that the run lasted at least the
  // one second set as timeout, so it didn't simply fail at once.
  ASSERT_EQ(body.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(body.get(), "<html>\r\n<head></head>\r\n<body>\r\n\r\n" + rsAppMessage(1029) + "\r\n\r\n</body>\r\n</html>\r\n");
  std::ifstream pidIn(pidFile);
  pid_t pid = 0;
  ASSERT_TRUE(pidIn >> pid);
  // Signal 0 delivers nothing and only asks whether the process exists. ESRCH means it is gone and
  // also reaped, since an unreaped child would still be found.
  EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH) << "the product " << pid << " still runs";
  bool logged = false;
  // The notifier writes what it shows to the event log as well.
  for (const auto& text : installation_.notificationTexts()) logged = logged || text == rsAppMessage(92, 1);
  EXPECT_TRUE(logged);
  EXPECT_TRUE(publishedFiles().empty());

  // The next report runs: the one-report lock was given back.
  unsetenv("FG_HANGING_PRODUCT_PID");
  // The program id still points at the hanging class, so the real product has to be registered
  // again before the next request.
  registerRealProduct();
  Registry::deleteValue(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Timeout Seconds");
  std::future<std::string> next = serveOnThread(kSouthScript);
  ASSERT_EQ(next.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_NE(next.get().find("window.location.replace"), std::string::npos);
}

// A PDF that cannot be written in full (a full disk) is a failed report: no link to it, and no
// part of it stays in the published folder.
TEST_F(RealProductTest, AFullDiskGivesTheErrorPageAndLeavesNoFile) {
  // Declared outside the block so that the page can be checked after the full disk is gone.
  std::string body;
  {
    FullFolder disk(installation_.tempFolder());
    RSTestContext context;
    installation_.signedRequest(context, report_, "/apps/sales/app.fgm", kSouthScript);
    ASSERT_TRUE(context.serve());
    body = context.body;
    // The streamed text is evaluated only when the check fails, so the index 0 is never used on an
    // empty list.
    EXPECT_TRUE(publishedFiles().empty()) << publishedFiles()[0];
  }
  EXPECT_EQ(body, "<html>\r\n<head></head>\r\n<body>\r\n\r\n" + rsAppMessage(1029) + "\r\n\r\n</body>\r\n</html>\r\n");
  bool logged = false;
  for (const auto& text : installation_.notificationTexts())
    logged = logged || text.find("cannot write the PDF file") != std::string::npos;
  EXPECT_TRUE(logged);
  EXPECT_TRUE(publishedFiles().empty());
}

}  // namespace
