/*
 * Checks the ini parser by writing small files into a private temporary folder and parsing them
 * from there. The table rows go through dump(), which turns the parser's sections and entries into
 * one text that is compared as a whole; the remaining tests cover single lookups, repeated parses,
 * unreadable paths, copies and random bytes. The fixture owns the folder and the list of files in
 * it, so a test gets its file from write() and leaves the removal to TearDown().
 */
#include "CCOIniFileParser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A private folder for the test's ini files, removed afterwards.
class IniFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    // An unset TMPDIR and an empty one both fall back to /tmp; with the empty one taken as it is,
    // the folder would be made in the file system root.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/fgini-XXXXXX";
    // mkdtemp fills in the X characters in place, so it needs the string's own buffer, and folder_
    // can be taken from pattern only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }

  void TearDown() override {
    // rmdir removes only an empty folder, so the files go first. A file made without write() is
    // not in written_ and would keep the folder in place.
    for (const std::string& path : written_) unlink(path.c_str());
    rmdir(folder_.c_str());
  }

  std::string write(const std::string& content) {
    // The number of files written so far names the next one: f0.ini, then f1.ini, so paths within
    // one test do not collide.
    const std::string path = folder_ + "/f" + std::to_string(written_.size()) + ".ini";
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before the parser opens it.
    std::ofstream(path, std::ios::binary) << content;
    written_.push_back(path);
    return path;
  }

  std::string folder_;
  std::vector<std::string> written_;
};

// Takes the space and the codes 9 to 13, independent of the locale. Bytes above 0x7F fall outside
// whether char is signed or not.
bool isWhiteSpace(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// Every section and entry, in the parser's order, one line each.
std::string dump(const CCOIniFileParser& parser) {
  std::vector<std::string> sections;
  parser.getSections(sections);
  std::string text;
  for (const std::string& section : sections) {
    text += "[" + section + "]\n";
    // The names come straight from getSections, so these lookups add no section of their own. A
    // section without entries still leaves its header line in the text.
    for (const IniEntry& entry : parser.getEntries(section)) {
      text += entry.key + "=" + entry.value + "\n";
    }
  }
  return text;
}

struct ParseCase {
  const char* name;
  std::string content;
  std::string expected;
};

// Sections are expected in byte order of their names, entries in file order: [b], [B], [a] come
// out as B, a, b, since 'B' is 66 and 'a' is 97. A header seen again empties its section, so x=1
// under the first [S] is gone once the second one is read. The NUL row passes its length of 12,
// because the string would otherwise end at the NUL.
const ParseCase kParseCases[] = {
    {"duplicates keep file order, comments and plain lines skipped",
     "[Databases]\na = 1\na=2\n; a=3\njust words\n", "[Databases]\na=1\na=2\n"},
    {"entries before any header go to the empty section", "x=1\n[S]\ny=2\n", "[]\nx=1\n[S]\ny=2\n"},
    {"repeated header keeps only what follows the last one", "[S]\nx=1\n[T]\nt=1\n[S]\ny=2\n",
     "[S]\ny=2\n[T]\nt=1\n"},
    {"header without closing bracket is ignored", "[S]\na=1\n[Broken\nb=2\n", "[S]\na=1\nb=2\n"},
    {"header with trailing text is ignored", "[S]\n[T] ; note\nb=2\n", "[S]\nb=2\n"},
    {"blanks inside the brackets belong to the name", "[ Data Bases ]\nk=v\n",
     "[ Data Bases ]\nk=v\n"},
    {"[] names the empty section and resets it", "a=1\n[S]\n[]\nb=2\n", "[]\nb=2\n[S]\n"},
    {"lone bracket is no header", "[\n]\nk=v\n", "[]\nk=v\n"},
    {"only the first = splits", "[S]\nurl = a=b=c \n", "[S]\nurl=a=b=c\n"},
    {"empty keys and values stay", "[S]\n=\nk=\n=v\n", "[S]\n=\nk=\n=v\n"},
    {"CR LF line ends and tabs are trimmed", "[S]\r\n\tk\t=\t v \r\n", "[S]\nk=v\n"},
    {"last line needs no line feed", "[S]\nk=v", "[S]\nk=v\n"},
    {"comment only after trimming", "[S]\n   ; k=v\n#k=v\n", "[S]\n#k=v\n"},
    {"a value ends at a NUL", std::string("[S]\nk=ab\0cd\n", 12), "[S]\nk=ab\n"},
    {"a semicolon inside a value is kept", "[S]\nk=a;b\n", "[S]\nk=a;b\n"},
    {"names and keys keep their case; byte order", "[b]\n[B]\n[a]\nKey=1\nkey=2\n",
     "[B]\n[a]\nKey=1\nkey=2\n[b]\n"},
    {"bytes above 0x7F are no white space", "[S]\n\xa0k\xa0=\xa0v\xa0\n",
     "[S]\n\xa0k\xa0=\xa0v\xa0\n"},
    {"blank and CR-only lines are skipped", "\n\r\n   \n[S]\n", "[S]\n"},
    {"empty file", "", ""},
};

class ParseTable : public IniFiles, public ::testing::WithParamInterface<size_t> {};

TEST_P(ParseTable, ReadsSectionsAndEntries) {
  const ParseCase& c = kParseCases[GetParam()];
  // The test's parameter is just an index, so the trace is what names the failing row.
  SCOPED_TRACE(c.name);
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write(c.content)));
  EXPECT_EQ(dump(parser), c.expected);
}

INSTANTIATE_TEST_SUITE_P(CCOIniFileParser, ParseTable,
                         ::testing::Range<size_t>(0, std::size(kParseCases)));

using CCOIniFileParserTest = IniFiles;

TEST_F(CCOIniFileParserTest, GetEntryIsExactAndTakesTheFirst) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("[Databases]\na = 1\na=2\nNAME=up\n")));
  EXPECT_EQ(parser.getEntry("Databases", "a"), "1");
  EXPECT_EQ(parser.getEntry("Databases", "NAME"), "up");
  EXPECT_EQ(parser.getEntry("Databases", "name"), "");
  EXPECT_EQ(parser.getEntry("databases", "a"), "");
  EXPECT_EQ(parser.getEntry("Databases", "a "), "");
}

// Looking up an absent section through either method inserts it without entries, and from then on
// getSections lists it.
TEST_F(CCOIniFileParserTest, LookupsOfMissingSectionsAddThem) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("[S]\nk=v\n")));
  EXPECT_TRUE(parser.getEntries("Missing").empty());
  EXPECT_EQ(parser.getEntry("Other", "k"), "");
  EXPECT_EQ(dump(parser), "[Missing]\n[Other]\n[S]\nk=v\n");
}

TEST_F(CCOIniFileParserTest, GetSectionsAppends) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("[b]\n[a]\n")));
  std::vector<std::string> sections{"kept"};
  parser.getSections(sections);
  EXPECT_EQ(sections, (std::vector<std::string>{"kept", "a", "b"}));
}

TEST_F(CCOIniFileParserTest, SecondParseAddsToTheFirst) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("top=1\n[S]\nx=1\n[T]\nt=1\n")));
  // T does not occur in the second file, so its entry from the first parse has to survive.
  ASSERT_TRUE(parser.parse(write("top=2\n[S]\ny=2\n")));
  // The empty section has no header to reset it; S is reset by its new header.
  EXPECT_EQ(dump(parser), "[]\ntop=1\ntop=2\n[S]\ny=2\n[T]\nt=1\n");
}

TEST_F(CCOIniFileParserTest, UnreadableFilesChangeNothing) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("[S]\nk=v\n")));
  EXPECT_FALSE(parser.parse(folder_ + "/missing.ini"));
  // On Linux a folder can be opened for reading and fails only when it is read, so this takes
  // another path than a missing file.
  EXPECT_FALSE(parser.parse(folder_));  // a folder
  EXPECT_FALSE(parser.parse(""));
  EXPECT_EQ(dump(parser), "[S]\nk=v\n");
}

// An empty file counts as a successful parse, and not even the empty section appears.
TEST_F(CCOIniFileParserTest, EmptyFileGivesNoSections) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("")));
  std::vector<std::string> sections;
  parser.getSections(sections);
  EXPECT_TRUE(sections.empty());
}

TEST_F(CCOIniFileParserTest, LongLinesAreWhole) {
  const std::string value(100000, 'v');
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("[S]\nk=" + value + "\nz=1\n")));
  EXPECT_EQ(parser.getEntry("S", "k"), value);
  // The entry after the long line shows that no remainder of that line was taken for a line of its
  // own.
  EXPECT_EQ(parser.getEntry("S", "z"), "1");
}

TEST_F(CCOIniFileParserTest, CopiesOwnTheirSections) {
  auto original = std::make_unique<CCOIniFileParser>();
  ASSERT_TRUE(original->parse(write("[S]\nk=v\n")));
  const CCOIniFileParser copy(*original);
  CCOIniFileParser assigned;
  // The section Old has to disappear with the assignment.
  ASSERT_TRUE(assigned.parse(write("[Old]\no=1\n")));
  assigned = *original;
  // Changing and then destroying the original would show up in a copy that shared its storage.
  ASSERT_TRUE(original->parse(write("[S]\nk=changed\n")));
  original.reset();
  EXPECT_EQ(dump(copy), "[S]\nk=v\n");
  EXPECT_EQ(dump(assigned), "[S]\nk=v\n");
}

TEST_F(CCOIniFileParserTest, EntriesStayReachableWhileSectionsAreAdded) {
  CCOIniFileParser parser;
  ASSERT_TRUE(parser.parse(write("[S]\nk=v\n")));
  // The reference is held across a hundred insertions, so the sections must not be moved in memory
  // when more are added.
  const std::vector<IniEntry>& entries = parser.getEntries("S");
  for (int i = 0; i < 100; ++i) parser.getEntries("added" + std::to_string(i));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].value, "v");
}

// Random lines from the characters that mean something to the parser: it reads them all
// and every entry comes out trimmed.
TEST_F(CCOIniFileParserTest, RandomInputNeverFaults) {
  std::mt19937 random(1109);
  // The length of 11 takes in the literal's own terminating NUL after its ten characters. With the
  // one appended, NUL stands twice among the 13 characters and is drawn twice as often as another.
  const std::string chars = std::string("[]=; \t\r\nab", 11) + std::string(1, '\0') + "\xff";
  for (int round = 0; round < 300; ++round) {
    std::string content(std::uniform_int_distribution<size_t>(0, 200)(random), ' ');
    for (char& ch : content) ch = chars[std::uniform_int_distribution<size_t>(0, chars.size() - 1)(random)];
    CCOIniFileParser parser;
    ASSERT_TRUE(parser.parse(write(content)));
    std::vector<std::string> sections;
    parser.getSections(sections);
    for (const std::string& section : sections) {
      for (const IniEntry& entry : parser.getEntries(section)) {
        for (const std::string* text : {&entry.key, &entry.value}) {
          // Empty keys and values are legal, and front() or back() on an empty string is
          // undefined.
          if (text->empty()) continue;
          EXPECT_FALSE(isWhiteSpace(text->front())) << *text;
          EXPECT_FALSE(isWhiteSpace(text->back())) << *text;
        }
        EXPECT_EQ(entry.value.find('\0'), std::string::npos);
      }
    }
  }
}

}  // namespace
