/*
 * Checks the escape parser on a table of inputs and the file loader on real files in a temporary
 * folder. The fixture gives each test its own folder and a write helper that returns the path to
 * pass to load. The failure cases check three things together: the return value, the emptied
 * table, and the error recorded with its line.
 */
#include "platform/strings.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/syserr.h"

namespace {

namespace fs = std::filesystem;
using platform::StringTable;

// The text member is compared for accepted inputs; rejected ones must leave the output as it was.
struct UnescapeCase {
  std::string escaped;
  bool ok;
  std::string text;
};

TEST(StringTableUnescape, Table) {
  const UnescapeCase cases[] = {
      {"", true, ""},
      {"plain text", true, "plain text"},
      {"a\\nb\\rc\\td", true, "a\nb\rc\td"},
      {"back\\\\slash", true, "back\\slash"},
      {"say \\\"hi\\\"", true, "say \"hi\""},
      {"\\x41\\x7a\\xFf", true, "Az\xff"},
      {"%s of %d", true, "%s of %d"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"quote \" stays", true, "quote \" stays"},
      {"\\x00", false, ""},        // would cut the string short
      {"ab\\x0", false, ""},       // one digit only
      {"ab\\x", false, ""},
      {"\\xg1", false, ""},
      {"\\0", false, ""},
      {"\\q", false, ""},
      {"trailing\\", false, ""},
      {std::string("raw\0nul", 7), false, ""},
  };
  for (const UnescapeCase& c : cases) {
    // A marker value, so a parser that writes to out before it fails is caught.
    std::string out = "unchanged";
    EXPECT_EQ(StringTable::unescape(c.escaped, out), c.ok) << c.escaped;
    EXPECT_EQ(out, c.ok ? c.text : "unchanged") << c.escaped;
  }
}

class StringTableLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run in parallel out of each other's folders.
    folder_ = fs::temp_directory_path() /
              ("fg_strings_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& content) {
    const fs::path path = folder_ / "fgwAppStrings.txt";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // load opens it. Binary mode keeps "\r\n" as written.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  fs::path folder_;
};

TEST_F(StringTableLoad, ReadsIdsTextsCommentsAndBlankLines) {
  StringTable table;
  ASSERT_TRUE(table.load(write("# application strings\n"
                               "\n"
                               "1\tTest string\n"
                               "7\tThe file \\\"%s\\\" does not exist.\\n\n"
                               "   \n"
                               "3000\tDMS:\n"
                               "4294967295\tlast\ttab kept\r\n"
                               "12\t\n")))
      << table.error();
  // Eight lines give five entries: the comment, the empty line and the line of spaces do not
  // count.
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(*table.find(1), "Test string");
  EXPECT_EQ(*table.find(7), "The file \"%s\" does not exist.\n");
  EXPECT_EQ(*table.find(3000), "DMS:");
  // The first tab ends the id and later ones belong to the text, while the carriage return before
  // the newline is dropped.
  EXPECT_EQ(*table.find(4294967295u), "last\ttab kept");
  // An id with nothing after its tab is present with an empty text, unlike id 2, which is absent
  // and gives null.
  EXPECT_EQ(*table.find(12), "");
  EXPECT_EQ(table.find(2), nullptr);
  EXPECT_TRUE(table.error().empty());
}

TEST_F(StringTableLoad, LastLineWithoutNewlineAndByteOrderMark) {
  StringTable table;
  // The literal is split because "\xBF5" would be read as one longer hex escape.
  ASSERT_TRUE(table.load(write("\xEF\xBB\xBF" "5\tfive")));
  EXPECT_EQ(*table.find(5), "five");
}

TEST_F(StringTableLoad, MalformedLinesFailWithLineNumberAndLeaveTableEmpty) {
  struct Case {
    std::string content;
    std::string reason;
  } cases[] = {
      {"1\tok\nno tab here\n", ":2: "},
      {"x1\ttext\n", ":1: "},
      {" 1\ttext\n", ":1: "},
      {"\ttext\n", ":1: "},
      {"4294967296\ttoo big\n", ":1: "},
      {"1\tok\n2\tcut\\x00here\n", ":2: "},
      {"1\tbad \\q escape\n", ":1: "},
      {"1\tone\n1\tagain\n", ":2: "},
  };
  for (const Case& c : cases) {
    StringTable table;
    // Filled first, so that the checks below show a failed load discarding the earlier entries.
    ASSERT_TRUE(table.load(write("9\tloaded before\n")));
    platform::setLastError(0);
    EXPECT_FALSE(table.load(write(c.content))) << c.content;
    EXPECT_EQ(table.size(), 0u) << c.content;
    EXPECT_EQ(table.find(9), nullptr);
    EXPECT_EQ(platform::lastError(), EINVAL);
    // The reason begins with the line number, so the second line is expected as
    // "fgwAppStrings.txt:2: ". The duplicate id is reported at its second appearance.
    EXPECT_NE(table.error().find("fgwAppStrings.txt" + c.reason), std::string::npos) << table.error();
  }
}

TEST_F(StringTableLoad, MissingFileSetsErrno) {
  StringTable table;
  EXPECT_FALSE(table.load((folder_ / "missing.txt").string()));
  EXPECT_EQ(platform::lastError(), ENOENT);
  EXPECT_NE(table.error().find("missing.txt"), std::string::npos);
  EXPECT_EQ(table.size(), 0u);
}

}  // namespace
