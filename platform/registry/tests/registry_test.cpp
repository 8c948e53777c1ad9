/*
 * Drives the registry through its public calls and compares the results with what the calls
 * return, with what forked children see and with the literal text of the files on disk. Each test
 * works in the fixture's temporary folders, so it starts without a hive. Changes after the first
 * may sit in the log beside the hive, which is why several tests call foldLog before they compare
 * or edit the hive's text. Children report through exit codes, because a failed expectation inside
 * one does not reach the parent's test result. Tests of permissions, of concurrent writers and of
 * changes from elsewhere use such children, the others run in this process alone.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registrytest.h"
#include "registry_fixture.h"

namespace {

namespace fs = std::filesystem;
using R = platform::Registry;

// Compares the type as well as the raw bytes, so the same text stored as REG_SZ and as
// REG_EXPAND_SZ counts as different. Argument-dependent lookup from googletest's own templates
// does not reach this unnamed namespace, so the tests write EXPECT_TRUE(a == b) and print the
// value themselves.
bool operator==(const R::Value& a, const R::Value& b) { return a.type == b.type && a.data == b.data; }

// Gives the type number and then each byte in decimal: type 11 with the bytes 01 ff reads "type
// 11: 1 255", and empty data leaves nothing after the colon.
std::string dumpValue(const R::Value& v) {
  std::string out = "type " + std::to_string(v.type) + ":";
  for (uint8_t b : v.data) out += " " + std::to_string(b);
  return out;
}

// Covers the contents that a line-based text form could lose: quotes, backslashes, line breaks,
// control bytes, UTF-8, empty data, and data whose length does not fit its type, such as a
// REG_DWORD of three bytes. Whatever bytes go in must come out, with the type unchanged.
TEST_F(RegistryTest, EveryTypeRoundTripsThroughTheFile) {
  // Data with a NUL inside is built with an explicit length, since a string made from a bare
  // literal would end at the first NUL. The 32 bytes of "multi" hold four strings, each with its
  // own NUL: "/srv/apps" (10 bytes), the one with the comma (16), an empty one (1) and "last" (5).
  // A changed literal needs its length counted again.
  struct Case {
    std::string name;
    R::Value value;
  } cases[] = {
      {"", value(R::REG_SZ, "the default value")},
      {"empty string", value(R::REG_SZ, "")},
      {"name with blanks = and \"quotes\" and \\ backslash", value(R::REG_SZ, "x")},
      {"escapes", value(R::REG_SZ, "line 1\nline 2\r\n\ttab \"quoted\" back\\slash")},
      {"controls", value(R::REG_SZ, std::string("nul\0inside\x01\x7f", 13))},
      {"Gr\xC3\xB6\xC3\x9F" "e", value(R::REG_SZ, "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC")},
      {"two\nlines", value(R::REG_SZ, "[not a section]")},
      {"expand", value(R::REG_EXPAND_SZ, "%HOME%/reports")},
      {"empty expand", value(R::REG_EXPAND_SZ, "")},
      {"dword", value(R::REG_DWORD, std::string("\x78\x56\x34\x12", 4))},
      {"dword zero", value(R::REG_DWORD, std::string(4, '\0'))},
      {"dword max", value(R::REG_DWORD, "\xff\xff\xff\xff")},
      {"big endian", value(R::REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x01\x02", 4))},
      {"multi", value(R::REG_MULTI_SZ, std::string("/srv/apps\0with, comma \"q\"\0\0last\0", 32))},
      {"multi empty", value(R::REG_MULTI_SZ, "")},
      {"multi one empty string", value(R::REG_MULTI_SZ, std::string("\0", 1))},
      {"binary", value(R::REG_BINARY, std::string("\x00\x01\xff\x0a\x0d", 5))},
      {"binary empty", value(R::REG_BINARY, "")},
      {"none", value(R::REG_NONE, "")},
      {"qword", value(11, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8))},
      {"short dword", value(R::REG_DWORD, "abc")},
      {"multi without its last NUL", value(R::REG_MULTI_SZ, std::string("a\0b", 3))},
  };
  for (const Case& c : cases) ASSERT_EQ(R::setValue(kLM, "SOFTWARE\\Test", c.name, c.value), R::Success) << c.name;
  // Read back by this process, by a fresh one from the log and by a fresh one from the hive alone.
  auto readBack = [&] {
    for (const Case& c : cases) {
      R::Value read;
      EXPECT_EQ(R::queryValue(kLM, "SOFTWARE\\Test", c.name, read), R::Success) << c.name;
      EXPECT_TRUE(read == c.value) << c.name << ": " << dumpValue(read);
    }
    // The exit code carries the outcome out of a child. HasFailure looks at the whole test so far
    // and a child inherits that record, so a mismatch found earlier by the parent makes the later
    // children return 1 as well.
    return ::testing::Test::HasFailure() ? 1 : 0;
  };
  readBack();
  ASSERT_TRUE(fs::exists(R::hiveFile(kLM) + ".log"));
  EXPECT_EQ(inChild(readBack), 0) << "from the log";
  ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
  // The log has to be gone before the last read, or that read could still take its values from the
  // log and would say nothing about the hive's text.
  ASSERT_FALSE(fs::exists(R::hiveFile(kLM) + ".log"));
  EXPECT_EQ(inChild(readBack), 0) << "from the hive";
  // Nothing but line ends breaks the text into lines, so every value fits on its own line.
  const std::string text = fileText(R::hiveFile(kLM));
  // The 22 cases must give 27 lines. A line break written raw inside a name or a value would raise
  // the count, even where the reader happened to cope with it.
  size_t lines = 0;
  for (char ch : text) {
    lines += ch == '\n';
    EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << "raw control byte in the hive file";
  }
  EXPECT_EQ(lines, 5 + std::size(cases));  // comment, two section headers after blank lines
}

// Pins the exact text of a hive, so any change of format shows up here. The calls are made in an
// order that differs from the expected text, which shows what is sorted and what is not.
TEST_F(RegistryTest, TheFileReadsLikeADocument) {
  ASSERT_EQ(R::setString(kLM, "SOFTWARE\\Kestrin\\Base\\Rendition Locations", "Programs", "/opt/fieldgate/programs/"),
            R::Success);
  ASSERT_EQ(R::setDword(kLM, "SOFTWARE\\Kestrin\\Base\\Fieldgate", "Max Request Body", 1048576), R::Success);
  ASSERT_EQ(R::setMultiString(kLM, "SOFTWARE\\Kestrin\\Base\\Fieldgate", "Application Folders", {"/srv/a", "/srv/b"}),
            R::Success);
  ASSERT_EQ(R::setValue(kLM, "SOFTWARE\\Kestrin\\Base\\Fieldgate", "Blob", value(R::REG_BINARY, "\x01\xab")),
            R::Success);
  // A percent sign in a key name is written as %25, while in value data it stays as it is. The
  // backslash, the quotes and the line break of the data are escaped with backslashes.
  ASSERT_EQ(R::setString(kLM, "SOFTWARE\\100%", "", "C:\\x \"y\"\n", R::REG_EXPAND_SZ), R::Success);
  // The first change wrote the hive, the others went to its log until now.
  ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
  // Generation 1 came from the first change and 2 from the fold. Every key on a path gets its own
  // section, even without values, and sections are sorted: Fieldgate comes before Rendition
  // Locations although it was made later. Values keep the order in which they were first set, so
  // "Max Request Body" stays ahead of "Application Folders".
  EXPECT_EQ(fileText(R::hiveFile(kLM)),
            "# Fieldgate registry hive, generation 2. Changes made since it was written are in the \".log\" file "
            "beside it, which programs apply on top: edit only while no program runs.\n"
            "\n[SOFTWARE]\n"
            "\n[SOFTWARE\\100%25]\n"
            "\"\"=expand_sz:\"C:\\\\x \\\"y\\\"\\n\"\n"
            "\n[SOFTWARE\\Kestrin]\n"
            "\n[SOFTWARE\\Kestrin\\Base]\n"
            "\n[SOFTWARE\\Kestrin\\Base\\Fieldgate]\n"
            "\"Max Request Body\"=dword:1048576\n"
            "\"Application Folders\"=multi_sz:\"/srv/a\",\"/srv/b\"\n"
            "\"Blob\"=binary:01ab\n"
            "\n[SOFTWARE\\Kestrin\\Base\\Rendition Locations]\n"
            "\"Programs\"=sz:\"/opt/fieldgate/programs/\"\n");
}

// The reader takes more than the writer produces: both comment signs, CRLF mixed with LF, blanks
// around sections, names, equals signs and list commas, hex digits in either case, and a last line
// without a line end.
TEST_F(RegistryTest, HandWrittenFileIsRead) {
  writeText(R::hiveFile(kLM),
            "; written by hand\r\n"
            "\r\n"
            "  [SOFTWARE\\Kestrin\\Base\\Fieldgate]  \r\n"
            "  \"Report Retention Minutes\" = dword:30\r\n"
            "\"Report Folders\"=multi_sz: \"/a\" , \"/b\"\n"
            "# comment\n"
            "\"Blob\"=binary:0A0b\n"
            "[software\\kestrin]\n"
            "\"Script Key\"=sz:\"\\x41\"");
  uint32_t minutes = 0;
  EXPECT_EQ(R::queryDword(kLM, "SOFTWARE\\Kestrin\\Base\\Fieldgate", "Report Retention Minutes", minutes), R::Success);
  EXPECT_EQ(minutes, 30u);
  std::vector<std::string> folders;
  EXPECT_EQ(R::queryMultiString(kLM, "SOFTWARE\\Kestrin\\Base\\Fieldgate", "Report Folders", folders), R::Success);
  EXPECT_EQ(folders, (std::vector<std::string>{"/a", "/b"}));
  R::Value blob;
  EXPECT_EQ(R::queryValue(kLM, "SOFTWARE\\Kestrin\\Base\\Fieldgate", "Blob", blob), R::Success);
  EXPECT_TRUE(blob == value(R::REG_BINARY, "\x0a\x0b"));
  // The section for this key comes after that of its own subkey and in lower case, yet it names
  // the same key that the longer path already implied. The escape \x41 is the letter A.
  std::string key;
  EXPECT_EQ(R::queryString(kLM, "SOFTWARE\\Kestrin", "Script Key", key), R::Success);
  EXPECT_EQ(key, "A");
}

// Each text breaks one rule of the format, and a single bad line makes the whole hive unusable:
// even keyExists for a section that reads well gives InvalidData. Among the cases, 4294967296 is
// one more than a dword holds, "abc" has an odd number of hex digits, and "v" and "V" are the same
// name twice.
TEST_F(RegistryTest, DamagedFileGivesInvalidDataAndIsNeverOverwritten) {
  const std::string damaged[] = {
      "\"Before\"=sz:\"any section\"\n",
      "[A]\n\"open=sz:\"x\"\n",
      "[A]\n\"v\"=sz:\"unterminated\n",
      "[A]\n\"v\"=float:1.5\n",
      "[A]\n\"v\"=dword:4294967296\n",
      "[A]\n\"v\"=dword:-1\n",
      "[A]\n\"v\"=binary:0g\n",
      "[A]\n\"v\"=binary:abc\n",
      "[A]\n\"v\"=sz:\"x\" trailing\n",
      "[A]\n\"v\"=sz:\"bad \\q escape\"\n",
      "[A]\n\"v\"=multi_sz:\"a\",\n",
      "[A]\n\"v\"=hex(x):00\n",
      "[A]\n\"v\"=sz:\"1\"\n\"V\"=sz:\"2\"\n",
      "[A\\\\B]\n",
      "[A%zz]\n",
      "[A\n",
      "just words\n",
  };
  for (const std::string& text : damaged) {
    writeText(R::hiveFile(kLM), text);
    R::Value read;
    EXPECT_EQ(R::queryValue(kLM, "A", "v", read), R::InvalidData) << text;
    EXPECT_EQ(R::keyExists(kLM, "A"), R::InvalidData) << text;
    // Writes must refuse too. A writer that started from an empty or partly read hive would
    // replace the user's text and lose everything in it, so the bytes are compared after both
    // attempts.
    EXPECT_EQ(R::setString(kLM, "A", "new", "x"), R::InvalidData) << text;
    EXPECT_EQ(R::deleteKey(kLM, "A"), R::InvalidData) << text;
    EXPECT_EQ(fileText(R::hiveFile(kLM)), text);
  }
}

// Applies small random edits to a good hive and asks for consistency rather than for one fixed
// answer, since an edit may leave the text valid, rename something or break it.
TEST_F(RegistryTest, MangledFilesNeverCrashAndAreNeverRewritten) {
  ASSERT_EQ(R::setMultiString(kLM, "A\\B", "multi", {"x \"y\"", "z"}), R::Success);
  ASSERT_EQ(R::setValue(kLM, "A\\B", "bin", value(R::REG_BINARY, "\x01\x02")), R::Success);
  ASSERT_EQ(R::setDword(kLM, "A\\100%", "n", 7), R::Success);
  ASSERT_EQ(R::setValue(kLM, "A", "odd", value(11, "12345678")), R::Success);
  const std::string good = fileText(R::hiveFile(kLM));
  const char noise[] = {'"', '\\', '[', ']', '=', ':', ',', '%', '\n', '\r', '\0', 'x', '9', '(', ')'};
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so each run makes the same edits and a
  // failing round can be repeated. The unsigned product wraps by definition. The lowest bits of
  // such a generator repeat after very few steps, so the shift drops eight of them before the
  // remainders are taken.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 300; ++round) {
    std::string text = good;
    // One to three edits a round, each of which overwrites a byte, removes up to four or inserts
    // one. Near the end of the text, erase removes just what is left.
    for (uint32_t edits = 1 + next() % 3; edits > 0; --edits) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = noise[next() % sizeof noise]; break;
        case 1: text.erase(at, 1 + next() % 4); break;
        default: text.insert(at, 1, noise[next() % sizeof noise]); break;
      }
      // Keeps the text from becoming empty, because the next edit takes a remainder by its size.
      if (text.empty()) text = "x";
    }
    writeText(R::hiveFile(kLM), text);
    std::vector<std::string> strings;
    const int32_t read = R::queryMultiString(kLM, "A\\B", "multi", strings);
    EXPECT_TRUE(read == R::Success || read == R::FileNotFound || read == R::InvalidData) << read;
    const int32_t write = R::setDword(kLM, "A", "new", 1);
    // Reading and writing must agree on whether the file is damaged. If the read called it
    // InvalidData, the write has to refuse and leave the bytes alone. FileNotFound means the text
    // still parsed but the edit hit a name, so a write has to succeed there just as after Success.
    if (read == R::InvalidData) {
      EXPECT_EQ(write, R::InvalidData);
      EXPECT_EQ(fileText(R::hiveFile(kLM)), text);
    } else {
      EXPECT_EQ(write, R::Success);
    }
  }
}

// Lookups ignore case, and the spelling that was stored first stays. The second setString finds
// the existing value through other spellings and replaces its data alone.
TEST_F(RegistryTest, NamesIgnoreAsciiCaseAndKeepTheirOwn) {
  ASSERT_EQ(R::setString(kLM, "SOFTWARE\\Kestrin\\Base", "Programs", "/one"), R::Success);
  std::string text;
  EXPECT_EQ(R::queryString(kLM, "software\\KESTRIN\\bAsE", "PROGRAMS", text), R::Success);
  EXPECT_EQ(text, "/one");
  ASSERT_EQ(R::setString(kLM, "SOFTWARE\\KESTRIN\\BASE", "programs", "/two"), R::Success);
  ASSERT_EQ(R::createKey(kLM, "software\\kestrin"), R::Success);

  std::string name;
  R::Value read;
  EXPECT_EQ(R::enumValue(kLM, "SOFTWARE\\Kestrin\\Base", 0, name, read), R::Success);
  EXPECT_EQ(name, "Programs");
  EXPECT_TRUE(read == value(R::REG_SZ, "/two"));
  // Index 1 must be past the end: a second entry here would mean that "programs" was stored beside
  // "Programs".
  EXPECT_EQ(R::enumValue(kLM, "SOFTWARE\\Kestrin\\Base", 1, name, read), R::NoMoreItems);
  std::vector<std::string> keys;
  EXPECT_EQ(R::subKeys(kLM, "", keys), R::Success);
  EXPECT_EQ(keys, std::vector<std::string>{"SOFTWARE"});
  // The same vector is passed again and must hold "Kestrin" alone, so subKeys replaces what was in
  // it and does not append.
  EXPECT_EQ(R::subKeys(kLM, "software", keys), R::Success);
  EXPECT_EQ(keys, std::vector<std::string>{"Kestrin"});

  // Only ASCII letters fold: these two are different names.
  ASSERT_EQ(R::setString(kLM, "K", "\xC3\x84", "upper"), R::Success);
  EXPECT_EQ(R::queryString(kLM, "K", "\xC3\xA4", text), R::FileNotFound);
}

// Keys come back sorted without regard to case, values in the order in which they were first set.
// With plain byte order the keys would be A, B2, b, c instead of A, b, B2, c.
TEST_F(RegistryTest, EnumerationOrderAndEnd) {
  for (const char* key : {"b", "A", "c", "B2"}) ASSERT_EQ(R::createKey(kLM, std::string("Root\\") + key), R::Success);
  for (const char* name : {"zeta", "alpha", "mid"}) ASSERT_EQ(R::setDword(kLM, "Root", name, 1), R::Success);
  ASSERT_EQ(R::setDword(kLM, "Root", "ALPHA", 2), R::Success);  // changes in place, keeps its position

  std::vector<std::string> keys;
  std::string name;
  for (uint32_t i = 0;; ++i) {
    const int32_t status = R::enumKey(kLM, "Root", i, name);
    if (status == R::NoMoreItems) break;
    ASSERT_EQ(status, R::Success);
    keys.push_back(name);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "B2", "c"}));
  std::vector<std::string> all;
  EXPECT_EQ(R::subKeys(kLM, "Root", all), R::Success);
  EXPECT_EQ(all, keys);

  std::vector<std::string> values;
  R::Value read;
  for (uint32_t i = 0; R::enumValue(kLM, "Root", i, name, read) == R::Success; ++i) values.push_back(name);
  EXPECT_EQ(values, (std::vector<std::string>{"zeta", "alpha", "mid"}));
  EXPECT_EQ(R::enumValue(kLM, "Root", 3, name, read), R::NoMoreItems);
  // The largest index checks the bounds test itself: adding one to it in 32 bits would wrap to 0
  // and make it look valid.
  EXPECT_EQ(R::enumValue(kLM, "Root", 0xffffffffu, name, read), R::NoMoreItems);
  // A key with nothing below it and a key that does not exist are told apart: the first gives
  // NoMoreItems at index 0, the second FileNotFound. Loops that stop at NoMoreItems depend on
  // this.
  EXPECT_EQ(R::enumKey(kLM, "Root\\A", 0, name), R::NoMoreItems);
  EXPECT_EQ(R::enumKey(kLM, "Missing", 0, name), R::FileNotFound);
  EXPECT_EQ(R::enumValue(kLM, "Missing", 0, name, read), R::FileNotFound);
  EXPECT_EQ(R::subKeys(kLM, "Missing", all), R::FileNotFound);
}

TEST_F(RegistryTest, MissingKeysAndValues) {
  R::Value read;
  std::string text = "unchanged";
  EXPECT_EQ(R::keyExists(kLM, ""), R::Success);  // the hive itself, even without a file
  EXPECT_EQ(R::keyExists(kLM, "SOFTWARE"), R::FileNotFound);
  EXPECT_EQ(R::queryValue(kLM, "SOFTWARE", "x", read), R::FileNotFound);
  EXPECT_FALSE(fs::exists(machineDir_));  // reads never create anything

  // Creating a key also makes the keys above it, and creating it again succeeds without a change,
  // so callers need not check first.
  ASSERT_EQ(R::createKey(kLM, "SOFTWARE\\Empty"), R::Success);
  EXPECT_EQ(R::createKey(kLM, "SOFTWARE\\Empty"), R::Success);
  EXPECT_EQ(R::keyExists(kLM, "SOFTWARE"), R::Success);
  // The empty name stands for the default value, which a new key does not have until it is set. A
  // failed query leaves the caller's string as it was, so a default put there beforehand survives.
  EXPECT_EQ(R::queryString(kLM, "SOFTWARE\\Empty", "", text), R::FileNotFound);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(R::deleteValue(kLM, "SOFTWARE\\Empty", "x"), R::FileNotFound);
  EXPECT_EQ(R::deleteValue(kLM, "SOFTWARE\\Missing", "x"), R::FileNotFound);
}

// One backslash at the start or the end of a path is ignored, but an empty name in the middle is
// an error and is not collapsed: "A\\B" with two backslashes is not "A\B".
TEST_F(RegistryTest, PathForms) {
  ASSERT_EQ(R::setDword(kLM, "\\A\\B\\", "n", 5), R::Success);
  uint32_t number = 0;
  EXPECT_EQ(R::queryDword(kLM, "A\\B", "n", number), R::Success);
  EXPECT_EQ(number, 5u);
  EXPECT_EQ(R::createKey(kLM, "A\\\\B"), R::InvalidParameter);
  EXPECT_EQ(R::setDword(kLM, "A\\\\B", "n", 1), R::InvalidParameter);
  // A question about a path that could never be created is answered with FileNotFound, whereas
  // createKey and setDword call the same path an InvalidParameter.
  EXPECT_EQ(R::keyExists(kLM, "A\\\\B"), R::FileNotFound);
  EXPECT_EQ(R::createKey(kLM, std::string("A\0B", 3)), R::InvalidParameter);
  // The hive's root cannot be deleted, in either spelling. The last check of this test shows that
  // the refused calls took nothing away.
  EXPECT_EQ(R::deleteKey(kLM, ""), R::InvalidParameter);
  EXPECT_EQ(R::deleteKey(kLM, "\\"), R::InvalidParameter);
  EXPECT_EQ(R::keyExists(kLM, "A\\B"), R::Success);
}

// One call removes a key with its values and all levels below it, found without regard to case,
// while a sibling under the same parent stays. Deleting it a second time gives FileNotFound.
TEST_F(RegistryTest, DeleteKeyTakesEverythingBelow) {
  ASSERT_EQ(R::setString(kLM, "A\\B\\C\\D", "deep", "x"), R::Success);
  ASSERT_EQ(R::setString(kLM, "A\\B", "v", "x"), R::Success);
  ASSERT_EQ(R::setString(kLM, "A\\Other", "keep", "y"), R::Success);
  EXPECT_EQ(R::deleteKey(kLM, "a\\b"), R::Success);
  EXPECT_EQ(R::keyExists(kLM, "A\\B"), R::FileNotFound);
  EXPECT_EQ(R::keyExists(kLM, "A\\B\\C\\D"), R::FileNotFound);
  std::string text;
  EXPECT_EQ(R::queryString(kLM, "A\\Other", "keep", text), R::Success);
  EXPECT_EQ(R::deleteKey(kLM, "A\\B"), R::FileNotFound);
  // A new key of the same name starts empty.
  ASSERT_EQ(R::createKey(kLM, "A\\B"), R::Success);
  EXPECT_EQ(R::queryString(kLM, "A\\B", "v", text), R::FileNotFound);
  EXPECT_EQ(R::deleteValue(kLM, "A\\Other", "KEEP"), R::Success);
  EXPECT_EQ(R::queryString(kLM, "A\\Other", "keep", text), R::FileNotFound);
}

// The typed calls are a layer over the raw type and bytes: some of these values are stored raw and
// read typed, others the other way round. A type that does not match gives InvalidData and is not
// converted.
TEST_F(RegistryTest, TypedHelpers) {
  ASSERT_EQ(R::setString(kLM, "K", "sz", "text"), R::Success);
  ASSERT_EQ(R::setString(kLM, "K", "expand", "%PATH%", R::REG_EXPAND_SZ), R::Success);
  ASSERT_EQ(R::setValue(kLM, "K", "terminated", value(R::REG_SZ, std::string("text\0junk", 9))), R::Success);
  ASSERT_EQ(R::setValue(kLM, "K", "be", value(R::REG_DWORD_BIG_ENDIAN, std::string("\x00\x00\x01\x00", 4))),
            R::Success);
  ASSERT_EQ(R::setValue(kLM, "K", "short", value(R::REG_DWORD, "ab")), R::Success);
  ASSERT_EQ(R::setDword(kLM, "K", "dword", 0xDEADBEEF), R::Success);
  ASSERT_EQ(R::setMultiString(kLM, "K", "multi", {"a", "", "b c"}), R::Success);
  ASSERT_EQ(R::setMultiString(kLM, "K", "none", {}), R::Success);

  std::string text;
  EXPECT_EQ(R::queryString(kLM, "K", "sz", text), R::Success);
  EXPECT_EQ(text, "text");
  EXPECT_EQ(R::queryString(kLM, "K", "expand", text), R::Success);
  EXPECT_EQ(text, "%PATH%");
  // The stored data is nine bytes, "text", a NUL and "junk", and queryString stops at the first
  // NUL. Raw queries still give all the bytes, as the round trip test shows.
  EXPECT_EQ(R::queryString(kLM, "K", "terminated", text), R::Success);
  EXPECT_EQ(text, "text");
  text = "unchanged";
  EXPECT_EQ(R::queryString(kLM, "K", "dword", text), R::InvalidData);
  EXPECT_EQ(text, "unchanged");

  uint32_t number = 0;
  EXPECT_EQ(R::queryDword(kLM, "K", "dword", number), R::Success);
  EXPECT_EQ(number, 0xDEADBEEFu);
  R::Value raw;
  EXPECT_EQ(R::queryValue(kLM, "K", "dword", raw), R::Success);
  // A dword is kept with its lowest byte first, so 0xDEADBEEF is ef be ad de. The big-endian value
  // goes the other way: 00 00 01 00 reads as 256. In both forms queryDword gives the plain number.
  EXPECT_TRUE(raw == value(R::REG_DWORD, "\xef\xbe\xad\xde"));
  EXPECT_EQ(R::queryDword(kLM, "K", "be", number), R::Success);
  EXPECT_EQ(number, 256u);
  EXPECT_EQ(R::queryDword(kLM, "K", "short", number), R::InvalidData);
  EXPECT_EQ(R::queryDword(kLM, "K", "sz", number), R::InvalidData);

  std::vector<std::string> strings;
  EXPECT_EQ(R::queryMultiString(kLM, "K", "multi", strings), R::Success);
  EXPECT_EQ(strings, (std::vector<std::string>{"a", "", "b c"}));
  // An empty list and a list that holds an empty string stay different: this one reads back with
  // no strings, while the empty string in the middle of "multi" is kept.
  EXPECT_EQ(R::queryMultiString(kLM, "K", "none", strings), R::Success);
  EXPECT_TRUE(strings.empty());
  EXPECT_EQ(R::queryMultiString(kLM, "K", "sz", strings), R::InvalidData);

  EXPECT_EQ(R::setString(kLM, "K", "wrong type", "x", R::REG_DWORD), R::InvalidParameter);
  // A NUL separates the strings of a list, so "a\0b" would read back as two strings and is
  // refused. As the next check shows for the wrong type, a refused call stores nothing.
  EXPECT_EQ(R::setMultiString(kLM, "K", "nul", {std::string("a\0b", 3)}), R::InvalidParameter);
  EXPECT_EQ(R::queryValue(kLM, "K", "wrong type", raw), R::FileNotFound);
}

// The same key and value name goes into all three hives with different data, so a mix-up of files
// would show as the wrong text. The machine and classes hives share one folder, and the user's
// hive follows XDG_CONFIG_HOME.
TEST_F(RegistryTest, HivesAreSeparateFiles) {
  ASSERT_EQ(R::setString(R::Hive::LocalMachine, "K", "v", "machine"), R::Success);
  ASSERT_EQ(R::setString(R::Hive::ClassesRoot, "K", "v", "classes"), R::Success);
  ASSERT_EQ(R::setString(R::Hive::CurrentUser, "K", "v", "user"), R::Success);
  EXPECT_EQ(R::hiveFile(R::Hive::LocalMachine), (machineDir_ / "machine.reg").string());
  EXPECT_EQ(R::hiveFile(R::Hive::ClassesRoot), (machineDir_ / "classes.reg").string());
  EXPECT_EQ(R::hiveFile(R::Hive::CurrentUser), (root_ / "config" / "fieldgate" / "user.reg").string());
  for (auto [hive, expected] : {std::pair{R::Hive::LocalMachine, "machine"}, std::pair{R::Hive::ClassesRoot, "classes"},
                                std::pair{R::Hive::CurrentUser, "user"}}) {
    std::string text;
    EXPECT_EQ(R::queryString(hive, "k", "V", text), R::Success);
    EXPECT_EQ(text, expected);
    EXPECT_NE(fileText(R::hiveFile(hive)).find(expected), std::string::npos);
  }
  // The user's settings are the user's alone, in the hive and in its log.
  ASSERT_EQ(R::setString(R::Hive::CurrentUser, "K", "v", "logged"), R::Success);
  for (const std::string& file : {R::hiveFile(R::Hive::CurrentUser), R::hiveFile(R::Hive::CurrentUser) + ".log"})
    EXPECT_EQ(fs::status(file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none) << file;
}

// Without the variable, the machine hive is looked for relative to the folder that holds the
// registry library, not to the working directory. The path keeps its ".." unresolved, which lets
// the test cut off the tail and look for the library in what remains.
TEST_F(RegistryTest, DefaultLocations) {
  unsetenv("FIELDGATE_REGISTRY_DIR");
  const std::string machine = R::hiveFile(R::Hive::LocalMachine);
  const std::string tail = "/../registry/machine.reg";
  // Guards the subtraction below: with a shorter path the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GT(machine.size(), tail.size());
  EXPECT_EQ(machine.substr(machine.size() - tail.size()), tail);
  EXPECT_TRUE(fs::exists(machine.substr(0, machine.size() - tail.size()) + "/libplatform_registry.so")) << machine;

  const char* home = getenv("HOME");
  // Copied at once, since setenv may invalidate the pointer that getenv returned. TearDown does
  // not restore HOME, so this test does it, and the checks in between are EXPECT, which do not
  // leave the function early.
  const std::string savedHome = home != nullptr ? home : "";
  setenv("HOME", "/home/someone", 1);
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(R::hiveFile(R::Hive::CurrentUser), "/home/someone/.config/fieldgate/user.reg");
  // A relative XDG_CONFIG_HOME is treated as if it were not set, so the user's hive does not move
  // with the working directory.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(R::hiveFile(R::Hive::CurrentUser), "/home/someone/.config/fieldgate/user.reg");
  if (home != nullptr) setenv("HOME", savedHome.c_str(), 1); else unsetenv("HOME");
}

// None of the three folders exists beforehand. They lie below the fixture's root, so TearDown
// removes them even though the variable was changed here.
TEST_F(RegistryTest, FirstWriteCreatesTheFolders) {
  setenv("FIELDGATE_REGISTRY_DIR", (root_ / "deep" / "er" / "registry").c_str(), 1);
  ASSERT_EQ(R::setDword(kLM, "K", "v", 1), R::Success);
  EXPECT_TRUE(fs::is_regular_file(root_ / "deep" / "er" / "registry" / "machine.reg"));
  // Only the hive and its lock file are left behind.
  std::set<std::string> files;
  for (const auto& entry : fs::directory_iterator(root_ / "deep" / "er" / "registry"))
    files.insert(entry.path().filename().string());
  // The comparison is exact, so a temporary file left over from writing the hive would fail it. A
  // single write makes no log.
  EXPECT_EQ(files, (std::set<std::string>{"machine.reg", "machine.reg.lock"}));
}

// Runs body as an ordinary user when the tests run as root, whom no permission stops; the
// child's exit code is body's result.
int asOrdinaryUser(const std::function<int()>& body) {
  // Giving up root cannot be undone in the same process, so it happens in a child and the parent
  // keeps its rights for later tests and for the cleanup.
  return inChild([&] {
    if (geteuid() == 0) {
      const passwd* nobody = getpwnam("nobody");
      const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
      const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
      // The order matters: once the user id is changed, the process may no longer change its
      // groups. Code 100 stands for a failed switch and is kept apart from the small codes of the
      // bodies and from the 101 of inChild.
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) return 100;
    }
    return body();
  });
}

// Reading has to work without permission to write anything, including the lock file. Writing must
// be refused both for a hive that exists and for ClassesRoot, whose file would have to be created.
// TearDown gives the folder its owner permissions back so that it can be removed.
TEST_F(RegistryTest, ReadOnlyFolderGivesAccessDenied) {
  ASSERT_EQ(R::setString(kLM, "K", "v", "before"), R::Success);
  ASSERT_EQ(chmod(machineDir_.c_str(), 0555), 0);
  ASSERT_EQ(chmod((machineDir_ / "machine.reg.lock").c_str(), 0444), 0);
  const int result = asOrdinaryUser([] {
    std::string text;
    if (R::queryString(kLM, "K", "v", text) != R::Success || text != "before") return 1;
    if (R::setString(kLM, "K", "v", "after") != R::AccessDenied) return 2;
    if (R::createKey(kLM, "New") != R::AccessDenied) return 3;
    if (R::setString(R::Hive::ClassesRoot, "K", "v", "x") != R::AccessDenied) return 4;
    return 0;
  });
  EXPECT_EQ(result, 0);
  std::string text;
  EXPECT_EQ(R::queryString(kLM, "K", "v", text), R::Success);
  EXPECT_EQ(text, "before");
}

TEST_F(RegistryTest, UnreadableHiveGivesAccessDenied) {
  ASSERT_EQ(R::setString(kLM, "K", "v", "secret"), R::Success);
  ASSERT_EQ(chmod(R::hiveFile(kLM).c_str(), 0600), 0);
  const int result = asOrdinaryUser([] {
    std::string text;
    if (R::queryString(kLM, "K", "v", text) != R::AccessDenied) return 1;
    if (R::keyExists(kLM, "K") != R::AccessDenied) return 2;
    return 0;
  });
  EXPECT_EQ(result, 0);
}

// Each process adds its own 200 names to one key. If a writer saved a state it had read before the
// other's change, some of the other's values would be missing at the end.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kValues = 200;
  pid_t children[2];
  for (int p = 0; p < 2; ++p) {
    children[p] = fork();
    ASSERT_GE(children[p], 0);
    if (children[p] == 0) {
      for (int i = 0; i < kValues; ++i) {
        const std::string name = "p" + std::to_string(p) + "-" + std::to_string(i);
        // Process 0 stores 0 to 199 and process 1 stores 1000 to 1199. The ranges do not overlap,
        // so a number under the wrong name would show.
        if (R::setDword(kLM, "Shared\\Key", name, static_cast<uint32_t>(p * 1000 + i)) != R::Success) _exit(1);
      }
      // The child has to leave here. If it returned, it would carry on as a second copy of the
      // test program.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < 2; ++p) {
    for (int i = 0; i < kValues; ++i) {
      uint32_t number = 0;
      ASSERT_EQ(R::queryDword(kLM, "Shared\\Key", "p" + std::to_string(p) + "-" + std::to_string(i), number),
                R::Success);
      EXPECT_EQ(number, static_cast<uint32_t>(p * 1000 + i));
    }
  }
  std::string name;
  R::Value read;
  // Index 400 is past the end, so together with the 400 names found above there are exactly that
  // many values.
  EXPECT_EQ(R::enumValue(kLM, "Shared\\Key", 2 * kValues, name, read), R::NoMoreItems);
}

}  // namespace

// This process reads (and so keeps its copy), the change comes from elsewhere, and the next read
// must show it at once, however little the file's size and times moved.
TEST_F(RegistryTest, ChangesFromElsewhereAreSeenAtOnce) {
  const std::string file = R::hiveFile(kLM);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool gone;  // the value is gone afterwards, else it reads "new"
  };
  const Case cases[] = {
      {"another process sets it", [] { inChild([] { return R::setString(kLM, "K", "v", "new"); }); }, false},
      {"another process deletes the key", [] { inChild([] { return R::deleteKey(kLM, "K"); }); }, true},
      {"an edit in place of the same size",
       [&] {
         std::string text = fileText(file);
         text.replace(text.find("\"old\""), 5, "\"new\"");
         // Opened for reading and writing, the stream does not truncate: the same file is
         // overwritten from its start and keeps its size, so only contents and times can tell the
         // change.
         std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << text;
       },
       false},
      {"a file of the same size renamed over it",
       [&] {
         std::string text = fileText(file);
         text.replace(text.find("\"old\""), 5, "\"new\"");
         writeText(file + ".edit", text);
         // The rename puts a different file under the old name, again with the same size, because
         // "old" and "new" are equally long.
         fs::rename(file + ".edit", file);
       },
       false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(R::setString(kLM, "K", "v", "old"), R::Success) << c.what;
    // The edits search the hive's text for "old", so the value must be in the hive and not in the
    // log. Otherwise find would give npos and replace would throw. Setting the value anew each
    // round also brings back the key that an earlier case deleted.
    ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
    std::string text;
    ASSERT_EQ(R::queryString(kLM, "K", "v", text), R::Success) << c.what;
    ASSERT_EQ(text, "old");
    // The query just before made this process keep its copy, and there is no pause between the
    // change and the next query, so a copy reused without a check would still say "old".
    c.change();
    const int32_t status = R::queryString(kLM, "K", "v", text);
    if (c.gone) {
      EXPECT_EQ(status, R::FileNotFound) << c.what;
    } else {
      EXPECT_EQ(status, R::Success) << c.what;
      EXPECT_EQ(text, "new") << c.what;
    }
  }
}

// Once the hive's times are past the file system's tick, the copy is trusted on the lock file's
// count alone for a moment; an edit by hand, which leaves the count, shows all the same, soon.
TEST_F(RegistryTest, AnEditByHandLongAfterTheLastWriteIsSeen) {
  using Clock = std::chrono::steady_clock;
  const std::string file = R::hiveFile(kLM);
  const struct {
    const char* what;
    bool inPlace;
  } cases[] = {{"an edit in place of the same size", true}, {"a file of the same size renamed over it", false}};
  for (const auto& c : cases) {
    ASSERT_EQ(R::setString(kLM, "K", "v", "old"), R::Success) << c.what;
    ASSERT_EQ(platform::registrytest::foldLog(kLM), R::Success);
    // Past the tick, a read takes the copy's times as final and later ones trust the count.
    const auto written = Clock::now();
    std::string text;
    while (Clock::now() - written < std::chrono::milliseconds(200))
      ASSERT_EQ(R::queryString(kLM, "K", "v", text), R::Success) << c.what;
    ASSERT_EQ(text, "old");
    std::string edited = fileText(file);
    edited.replace(edited.find("\"old\""), 5, "\"new\"");
    // The two ways differ in the file's identity: the first keeps the same file, the second swaps
    // in another. Neither goes through the registry.
    if (c.inPlace) {
      std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out) << edited;
    } else {
      writeText(file + ".edit", edited);
      fs::rename(file + ".edit", file);
    }
    // Up to five seconds are allowed because the edit need not show on the first read. A passing
    // case ends as soon as "new" appears, and reads before that must still succeed with the old
    // text.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (text != "new" && Clock::now() < deadline)
      ASSERT_EQ(R::queryString(kLM, "K", "v", text), R::Success) << c.what;
    EXPECT_EQ(text, "new") << c.what;
  }
}

// A lock file that holds the count as text alone (written before the count had its word) still
// counts, and the next change gives it the word, which later reads follow.
TEST_F(RegistryTest, ALockFileWithTheCountAsTextAloneStillCounts) {
  const std::string lock = R::hiveFile(kLM) + ".lock";
  ASSERT_EQ(R::setString(kLM, "K", "v", "old"), R::Success);
  // Replaces the lock file as a whole with 20 digits and a line end, so nothing that followed the
  // text before is left.
  writeText(lock, "00000000000000000007\n");
  std::string text;
  ASSERT_EQ(inChild([] {
              std::string seen;
              return R::queryString(kLM, "K", "v", seen) == R::Success && seen == "old" ? 0 : 1;
            }),
            0);
  for (const char* value : {"new", "newer"}) {
    // Each change comes from a child while this process does the reading, so the second round
    // shows that a later change is noticed as well as the first.
    ASSERT_EQ(inChild([value] { return R::setString(kLM, "K", "v", value); }), 0) << value;
    ASSERT_EQ(R::queryString(kLM, "K", "v", text), R::Success) << value;
    EXPECT_EQ(text, value);
  }
  const std::string count = fileText(lock);
  // Two changes after 7 make 9, so the writers carried on from the text and did not start again.
  // Only the 21 bytes of text are compared, whatever comes after them.
  EXPECT_EQ(count.substr(0, 21), "00000000000000000009\n");
}

// The stamp stands while the hive holds the same and moves with every change, whoever made it; a
// hive that cannot be read has none.
TEST_F(RegistryTest, TheStampMovesWithEveryChange) {
  ASSERT_EQ(R::setString(kLM, "K", "v", "old"), R::Success);
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"this process sets a value", [] { R::setString(kLM, "K", "v", "mine"); }},
      {"another process sets a value", [] { inChild([] { return R::setString(kLM, "K", "v", "theirs"); }); }},
      {"another process deletes the key", [] { inChild([] { return R::deleteKey(kLM, "K"); }); }},
      {"an edit by hand",
       [] {
         platform::registrytest::foldLog(kLM);
         // The stamp is taken again after the fold, so that the difference checked below comes
         // from the edit and not from the fold.
         const uint64_t folded = R::stamp(kLM);
         writeText(R::hiveFile(kLM), "[K]\n\"v\"=sz:\"by hand\"\n");
         EXPECT_NE(R::stamp(kLM), folded);
       }},
  };
  for (const auto& c : changes) {
    const uint64_t before = R::stamp(kLM);
    ASSERT_NE(before, 0u) << c.what;
    // Asking for the stamp must not move it, or a caller who compares stamps would reload without
    // need.
    EXPECT_EQ(R::stamp(kLM), before) << c.what << ": nothing changed yet";
    c.change();
    EXPECT_NE(R::stamp(kLM), before) << c.what;
  }
  // A section without its closing bracket makes the hive unreadable, and 0 is the answer for that.
  // The loop above relies on a readable hive never giving 0.
  writeText(R::hiveFile(kLM), "[K\n");
  EXPECT_EQ(R::stamp(kLM), 0u);
}

// Another process reads all the while one large value is rewritten with ever other contents: it
// sees one whole value each time, never a mix, a damaged file or no value. A value larger than the
// hive's log may grow writes the hive whole each time; a smaller one goes to the log, and now and
// then the log is folded in.
TEST_F(RegistryTest, AReaderNeverSeesAHalfWrittenChange) {
  constexpr int kWrites = 30;
  for (const size_t bytes : {size_t{256 * 1024}, size_t{24 * 1024}}) {
    const std::string key = "Big" + std::to_string(bytes);
    ASSERT_EQ(R::setString(kLM, key, "v", std::string(bytes, 'a')), R::Success);
    RepeatingChild reader([&](bool) {
      std::string text;
      if (R::queryString(kLM, key, "v", text) != R::Success) return 1;
      // All the bytes of a value are the same letter, so one letter that differs from the first
      // reveals a mix of two writes. The size is compared first, which catches a value cut short.
      if (text.size() != bytes || text.find_first_not_of(text[0]) != std::string::npos) return 2;
      // Bytes as another program would see them: the whole hive, not a part of it.
      const std::string file = fileText(R::hiveFile(kLM));
      return file.size() < bytes || file.back() != '\n' ? 3 : 0;
    });
    for (int i = 0; i < kWrites; ++i)
      ASSERT_EQ(R::setString(kLM, key, "v", std::string(bytes, static_cast<char>('b' + i % 20))), R::Success);
    // The letters run from b to u, so two writes in a row always differ. Finishing lets the child
    // do one more round after the last write. Its code tells a failed query (1) from a mixed or
    // short value (2) and an incomplete file (3).
    EXPECT_EQ(reader.finish(), 0) << bytes;
  }
}
