/*
 * Tests the helpers around report files: naming, deleting old ones, the folder check, the error
 * log, script string encoding and the registry settings. The file tests work in temporary folders,
 * and the settings tests in a test installation. Ages are set against a fixed now that is also
 * passed to the deletion, so the limits are exact and no test has to wait.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "CWBHttpRequest.h"
#include "FGRepLocations.h"
#include "FGRepPages.h"
#include "FGReportFiles.h"
#include "RSTestEnvironment.h"

namespace {

namespace fs = std::filesystem;

TEST(ReportFilesTest, NamesAreFreshHexAndNeverRepeat) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string name = nextReportFileName("/unused");
    // 8 characters of prefix, 32 hex digits and 4 of extension make 44.
    ASSERT_EQ(name.size(), 44u);
    EXPECT_EQ(name.substr(0, 8), "fgReport");
    EXPECT_EQ(name.substr(40), ".pdf");
    // The search starts behind the prefix; the first character that is no hex digit must be the
    // dot at 8 + 32 = 40.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 8), 40u);
    EXPECT_TRUE(seen.insert(name).second);
  }
}

TEST(ReportFilesTest, DeletionKeepsTheNewFileYoungFilesAndOthers) {
  RSTempFolder folder;
  const auto now = fs::file_time_type::clock::now();
  const struct {
    const char* name;
    int ageMinutes;
    bool stays;
  } files[] = {
      {"fgReportKEPT.pdf", 100, true},  // kept in any letter case
      {"fgReport0.pdf", 30, false},
      {"fgReport1.pdf", 29, true},
      {"fgreportx.PDF", 45, false},
      {"fgReport.pdf.txt", 99, true},
      {"report.pdf", 99, true},
  };
  for (const auto& file : files) {
    folder.writeFile(file.name, "x");
    fs::last_write_time(folder.path() + file.name, now - std::chrono::minutes(file.ageMinutes));
  }
  // A directory whose name and age both fit must still be left alone.
  fs::create_directory(folder.path() + "fgReportDir.pdf");
  fs::last_write_time(folder.path() + "fgReportDir.pdf", now - std::chrono::minutes(99));
  // The name to keep is given in lower case although the file has capitals; at 100 minutes only
  // this match saves it.
  deleteOldReportFiles(folder.path(), "fgreportkept.pdf", std::chrono::minutes(30), now);
  for (const auto& file : files) EXPECT_EQ(fs::exists(folder.path() + file.name), file.stays) << file.name;
  EXPECT_TRUE(fs::exists(folder.path() + "fgReportDir.pdf"));
  // A folder that is not there is no failure.
  deleteOldReportFiles(folder.path() + "none", "x", std::chrono::minutes(0), now);
}

TEST(ReportFilesTest, InsideFolders) {
  RSTempFolder root;
  root.writeFile("reports/a.rep", "x");
  root.writeFile("reports/sub/b.rep", "x");
  root.writeFile("reportsX/c.rep", "x");
  root.writeFile("private/d.rep", "x");
  // The link lies inside the allowed folder but its target does not, so the check has to follow
  // links.
  fs::create_symlink(root.path() + "private/d.rep", root.path() + "reports/link.rep");
  // The cases below cover a path that leaves through "..", the sibling reportsX, which merely
  // shares the folder's first letters, the folder itself, and relative or empty paths. All of
  // these are outside.
  const std::vector<std::string> folders = {root.path() + "reports/"};
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {root.path() + "reports/a.rep", true},
      {root.path() + "reports/sub/b.rep", true},
      {root.path() + "reports/./sub/../a.rep", true},
      {root.path() + "reportsX/c.rep", false},
      {root.path() + "reports/../private/d.rep", false},
      {root.path() + "reports/link.rep", false},
      {root.path() + "reports", false},
      {"reports/a.rep", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isInsideFolders(c.path, folders), c.inside) << c.path;
  // An empty list allows nothing, and empty or relative entries are no match. A folder counts with
  // or without its final slash.
  EXPECT_FALSE(isInsideFolders(root.path() + "reports/a.rep", {}));
  EXPECT_FALSE(isInsideFolders(root.path() + "reports/a.rep", {"", "relative"}));
  EXPECT_TRUE(isInsideFolders(root.path() + "reports/a.rep", {root.path() + "reports"}));
}

TEST(ReportFilesTest, LogAppendsWithCrLfAndNoLineEndAdded) {
  RSTempFolder folder;
  const std::string path = folder.path() + "ScriptError.log";
  EXPECT_TRUE(appendToLog(path, "a\nb\r\n"));
  // The lone line feed at the start becomes CR LF, while the CR LF that ended the first text was
  // not doubled. The final c gets no line end.
  EXPECT_TRUE(appendToLog(path, "\nc"));
  std::ifstream in(path, std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "a\r\nb\r\n\r\nc");
  // The log's folder is not created when it is missing; the append fails instead.
  EXPECT_FALSE(appendToLog(folder.path() + "no/such/ScriptError.log", "x"));
}

TEST(ReportFilesTest, ScriptStringEncodingLeavesNothingThatEndsTheStringOrTheAttribute) {
  EXPECT_EQ(scriptStringEncode("http://host:8080/a_b-c.d~/fgReport0.pdf"), "http://host:8080/a_b-c.d~/fgReport0.pdf");
  // Each character outside the plain URL set becomes \x and two hex digits, the space and the line
  // feed included.
  EXPECT_EQ(scriptStringEncode("a'b\"c\\d<e>&f g\n"), "a\\x27b\\x22c\\x5cd\\x3ce\\x3e\\x26f\\x20g\\x0a");
  // Encoding goes byte by byte, so one two-byte UTF-8 character gives two escapes.
  EXPECT_EQ(scriptStringEncode("\xc3\xa9"), "\\xc3\\xa9");
}

TEST(ReportLocationsTest, RetentionDefaultsToThirtyMinutesAndTakesOnlyADword) {
  RSTestInstallation installation;
  using platform::Registry;
  EXPECT_EQ(getReportRetentionMinutes(), 30u);
  Registry::setString(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Retention Minutes", "5");
  // A string value "5" is ignored and the default stays; the same number stored as a DWORD counts.
  EXPECT_EQ(getReportRetentionMinutes(), 30u);
  Registry::setDword(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "Report Retention Minutes", 5);
  EXPECT_EQ(getReportRetentionMinutes(), 5u);
  // A failed read must leave the caller's number alone, which lets callers preset their default.
  uint32_t number = 77;
  EXPECT_FALSE(readRegistryDword(Registry::Hive::LocalMachine, RSTestInstallation::productKey(), "none", number));
  EXPECT_EQ(number, 77u);
}

TEST(ReportLocationsTest, TempFolderAndDataDirectoryComeFromTheRegistry) {
  RSTestInstallation installation;
  EXPECT_EQ(getWebTempFolder(), installation.tempFolder());
  EXPECT_EQ(getDataDirectory(), installation.dataFolder());
  // One slash stands between the parts whether or not the folder already ends with one.
  EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(joinPath("/a", "b"), "/a/b");
}

}  // namespace
