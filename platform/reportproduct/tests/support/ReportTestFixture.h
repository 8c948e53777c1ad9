/*
 * Gives report tests their data and files. One ODBC configuration with a filled SQLite source is
 * made per test suite and shared through a static pointer, while each test gets a freshly emptied
 * folder beneath it. The file writers put catalogs and reports into that folder. Both reports name
 * sales.cat but do not write it, so a test that needs the catalog calls salesCatalog as well.
 */
#pragma once
// A temporary folder with an ODBC configuration, a SQLite sales database, and report and catalog
// files written by the test.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "OdbcTestConfig.h"

class ReportTestFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    odbc_ = new OdbcTestConfig();
    odbc_->addSqliteSource("Sales", "sales.db");
    std::string sql =
        "CREATE TABLE sales (region TEXT, product TEXT, amount INTEGER);"
        "INSERT INTO sales VALUES ('North','Apples',120),('North','Pears',80),('South','Apples',200),"
        "('South','Plums',50),('East','Pears',95),('West','Figs',10);"
        "CREATE TABLE many (n INTEGER, label TEXT);";
    // Builds one INSERT with 150 rows, "(1,'row 1'),(2,'row 2')" and so on. The labels must hold
    // no ";", because exec cuts its text at every one, even inside quotes.
    std::string many = "INSERT INTO many VALUES ";
    for (int i = 1; i <= 150; ++i) {
      if (i > 1) many += ",";
      many += "(" + std::to_string(i) + ",'row " + std::to_string(i) + "')";
    }
    exec(sql);
    exec(many);
  }
  static void TearDownTestSuite() {
    delete odbc_;
    odbc_ = nullptr;
  }
  void SetUp() override {
    // Only the test's name goes into the path, not its suite's, so whatever an earlier run left
    // there is removed first.
    folder_ = odbc_->folder() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }

  // Runs statements separated by ";" over the Sales source; a failing one fails the test.
  static void exec(const std::string& statements);
  // Sanitizer settings for the programs a test starts.
  static void prepareChildSanitizers();

  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = folder_ + "/" + name;
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string salesCatalog(const std::string& extra = "") const {
    return write("sales.cat", "# the sales data\ndatasource=Sales\n" + extra);
  }
  std::string salesReport(const std::string& extra = "") const {
    return write("sales.rep",
                 "catalog=sales.cat\ntitle=Sales by region\nquery=SELECT region, product, amount\nquery=FROM sales\n"
                 "column=region|Region\ncolumn=product|Product\nfield=amount|Amount\n" + extra);
  }
  std::string manyReport() const {
    return write("many.rep", "catalog=sales.cat\ntitle=Many rows\nquery=SELECT n, label FROM many ORDER BY n\n"
                             "column=n|Number\ncolumn=label|Label\n");
  }

  // The text of a PDF file as pdftotext gives it ("" when it fails).
  static std::string pdfText(const std::string& path) {
    return run("pdftotext -layout '" + path + "' - 2>/dev/null");
  }
  static int qpdfCheck(const std::string& path) {
    // This is the raw status of std::system, not the exit code: 0 means the check passed, while an
    // exit code of 2 arrives as 512.
    return std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str());
  }
  static std::string run(const std::string& command) {
    // The pointer's deleter is pclose, which waits for the command on every way out. Its exit
    // status is dropped, so a failed command shows only through what it did or did not print.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return std::string();
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
  }

  static inline OdbcTestConfig* odbc_ = nullptr;
  std::string folder_;
};
