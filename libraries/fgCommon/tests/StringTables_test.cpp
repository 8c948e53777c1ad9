/*
 * Checks the message tables against the list of arguments that callers pass, since a printf format
 * that disagrees with its arguments goes unnoticed by the compiler when it comes from a file.
 * conversionsOf reduces each text to a string of argument kinds, which must equal the kinds listed
 * for that table and id. Further tests check that named ids have texts and that the tables in the
 * programs folder match the source ones byte for byte.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "FCMessageIds.h"
#include "platform/strings.h"

namespace {

// File names are appended directly, so the folder must end with a separator.
const std::string kSourceDir = FG_STRINGS_SOURCE_DIR;

// The argument kinds that a printf format consumes, one letter each: s for %s, d for %d or %i
// and for a "*" width or precision. Any other conversion or a length modifier gives "?" and the
// conversion, which no argument list holds; so does a "%" at the end.
std::string conversionsOf(const std::string& format) {
  std::string kinds;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (++i == format.size()) return kinds + "?end";
    if (format[i] == '%') continue;
    while (i < format.size() && std::string("-+ #0").find(format[i]) != std::string::npos) ++i;
    // Reads a width or a precision. A "*" takes an argument of its own ahead of the value, so
    // "%.*s" gives "d" and then "s".
    auto number = [&] {
      if (i < format.size() && format[i] == '*') {
        kinds += 'd';
        ++i;
        return;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    };
    number();
    if (i < format.size() && format[i] == '.') {
      ++i;
      number();
    }
    if (i == format.size()) return kinds + "?end";
    // A length modifier lands here as if it were the conversion: "%ld" gives "?l", and the "d"
    // after it is passed over as plain text.
    const char conversion = format[i];
    if (conversion == 's') kinds += 's';
    else if (conversion == 'd' || conversion == 'i') kinds += 'd';
    else kinds += std::string("?") + conversion;
  }
  return kinds;
}

using Key = std::pair<std::string, uint32_t>;  // table, id

// Reads lines of table name, tab, id and kinds, with "-" for a text that takes no arguments. Lines
// that start with "#" are skipped.
std::map<Key, std::string> readArgumentLists(const std::string& path) {
  std::map<Key, std::string> lists;
  std::ifstream file(path);
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. A missing
  // file fails the test and gives an empty map.
  EXPECT_TRUE(file) << path;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string table, kinds;
    uint32_t id = 0;
    EXPECT_TRUE(std::getline(fields, table, '\t') && fields >> id && fields >> kinds) << line;
    EXPECT_TRUE(kinds == "-" || kinds.find_first_not_of("sd") == std::string::npos) << line;
    // emplace refuses a key that is already there, which exposes an id listed twice for the same
    // table.
    EXPECT_TRUE(lists.emplace(Key{table, id}, kinds == "-" ? "" : kinds).second) << "twice: " << line;
  }
  return lists;
}

platform::StringTable load(const std::string& path) {
  platform::StringTable table;
  EXPECT_TRUE(table.load(path)) << table.error();
  return table;
}

std::string fileBytes(const std::string& path) {
  // Binary mode keeps line ends as they are, so a difference in them counts too.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace

TEST(StringTables, TheConversionCheckerSeesEveryArgument) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain text", ""},
      {"100%% sure", ""},
      {"%s at line %d", "sd"},
      {"%-10s|%05d|%i|%.3s", "sdds"},
      {"%*d", "dd"},
      {"%.*s", "ds"},
      {"%ld", "?l"},
      {"%u", "?u"},
      {"%f", "?f"},
      {"%n", "?n"},
      {"%1$s", "?$"},
      {"ends in %", "?end"},
  };
  // Shows the format on failure, to tell which case broke.
  for (const auto& [format, kinds] : cases) EXPECT_EQ(conversionsOf(format), kinds) << format;
}

TEST(StringTables, EveryTextTakesExactlyTheArgumentsItsCallersPass) {
  const std::map<Key, std::string> lists = readArgumentLists(kSourceDir + "fgwMessageArgs.txt");
  const std::map<std::string, platform::StringTable> tables = {
      {"app", load(kSourceDir + "fgwAppStrings.txt")},
      {"user", load(kSourceDir + "fgwUserStrings.txt")},
  };
  size_t listed = 0;
  for (const auto& [key, kinds] : lists) {
    const auto table = tables.find(key.first);
    // Must stop the test here, because the next statement dereferences the iterator.
    ASSERT_NE(table, tables.end()) << key.first;
    const std::string* text = table->second.find(key.second);
    if (text == nullptr || text->empty()) {
      ADD_FAILURE() << key.first << " " << key.second << " has no text";
      continue;
    }
    // Keys are unique and only those with a text are counted, so the total below matches the table
    // sizes only if no text lacks a list: with tables of 3 and 2 texts, 4 listed ones fail.
    ++listed;
    EXPECT_EQ(conversionsOf(*text), kinds) << key.first << " " << key.second << ": " << *text;
    // A text without arguments may also be shown as it stands, where "%%" would show twice.
    if (kinds.empty()) {
      // Even "%%" is refused here, although conversionsOf finds no argument in it.
      EXPECT_EQ(text->find('%'), std::string::npos) << key.first << " " << key.second;
    }
  }
  // Every text has its list.
  EXPECT_EQ(listed, tables.at("app").size() + tables.at("user").size());
}

TEST(StringTables, NamedNumbersHaveTexts) {
  const platform::StringTable app = load(kSourceDir + "fgwAppStrings.txt");
  for (uint32_t id : {IDS_FILE_OPEN_FAILED, IDS_FILE_NOT_FOUND, IDS_MODEL_VERSION_UNSUPPORTED, IDS_MODEL_HEADER_INVALID,
                      IDS_MODEL_READ_FAILED, IDS_MODEL_WRITE_FAILED, IDS_ODBC_CONNECT_FAILED, IDS_METADATA_FETCH_FAILED,
                      IDS_DMS_CALL_FAILED, IDS_DMS_SERVICES_FAILED, IDS_DMS_DATABASE_UNDEFINED, IDS_DMS_PREFIX,
                      IDS_METADATA_OBJECT_FAILED})
    EXPECT_NE(app.find(id), nullptr) << id;
  // Data sources named with this prefix are DMS databases; the designer writes it so.
  EXPECT_EQ(*app.find(IDS_DMS_PREFIX), "DMS:");
}

// Catches a programs folder left with stale copies after a table was edited.
TEST(StringTables, TheProgramsFolderHoldsTheCheckedInTables) {
  for (const char* name : {"fgwAppStrings.txt", "fgwUserStrings.txt"})
    EXPECT_EQ(fileBytes(std::string(FG_PROGRAMS_DIR) + name), fileBytes(kSourceDir + name)) << name;
}
