/*
 * Lists, adds and removes the machine's ODBC data sources through the driver manager and the
 * installer library. Refresh fills the two lists that CheckNew, Add and Remove consult, so it has
 * to run before them. Add and Remove change the ini files inside a SystemMode scope and then call
 * Refresh, whether or not the change succeeded, so that the lists show what is really there.
 * Refusals come back as text, while an unreachable configuration is thrown.
 */
#include "forms/clsODBCAdmin.h"

#include <sql.h>
#include <sqlext.h>
#include <odbcinst.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <utility>

// The installer's folder of the machine's odbcinst.ini and odbc.ini, as the driver manager uses
// it (ODBCSYSINI, else its built-in folder). Exported by the installer library, which declares it
// in its private headers only.
extern "C" char* odbcinst_system_file_path(char* buffer);

namespace {

struct Attribute {
  std::string key;
  std::string value;
};

std::string trimmed(const std::string& text) {
  // Taking the byte as unsigned char matters, since std::isspace is undefined for negative values.
  const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto begin = std::find_if_not(text.begin(), text.end(), space);
  auto end = std::find_if_not(text.rbegin(), text.rend(), space).base();
  // For blank text both searches meet, begin is not before end, and the result is empty.
  return begin < end ? std::string(begin, end) : std::string();
}

bool sameText(const std::string& a, const std::string& b) {
  // The size test comes first because std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Splits "key=value" lines; false with the reason for a line that is not one. The ini files know
// no quoting: a key must not start a section or a comment, and the driver is chosen apart.
bool parseAttributes(const std::string& lines, std::vector<Attribute>& attributes, std::string& reason) {
  size_t begin = 0;
  // The last line needs no line feed. "a=1\nb=2" has 7 characters: the second line ends at 7,
  // begin becomes 8 and the loop stops. Blank lines are counted too, so the number in a message
  // fits what the user typed.
  for (int number = 1; begin <= lines.size(); ++number) {
    size_t end = lines.find('\n', begin);
    if (end == std::string::npos) end = lines.size();
    const std::string line = trimmed(lines.substr(begin, end - begin));
    begin = end + 1;
    if (line.empty()) continue;
    // Only the first "=" separates, so "Options=a=b" has the value "a=b". The value may be empty,
    // the key may not.
    const size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? std::string() : trimmed(line.substr(0, equals));
    if (equals == std::string::npos || key.empty()) {
      reason = "Line " + std::to_string(number) + " of the attributes is not key=value: " + line;
      return false;
    }
    if (key.find_first_of("[]") != std::string::npos || key[0] == ';' || key[0] == '#') {
      reason = "The attribute name " + key + " is not allowed.";
      return false;
    }
    if (sameText(key, "Driver")) {
      reason = "The driver is chosen from the list, not given as an attribute.";
      return false;
    }
    attributes.push_back({key, trimmed(line.substr(equals + 1))});
  }
  return true;
}

std::string installerErrors(const std::string& what) {
  std::string text = what;
  // The installer numbers its errors from 1 and keeps at most eight. The first index without one
  // ends the list.
  for (WORD index = 1; index <= 8; ++index) {
    DWORD code = 0;
    char message[SQL_MAX_MESSAGE_LENGTH] = {};
    WORD length = 0;
    if (SQLInstallerError(index, &code, message, sizeof message, &length) != SQL_SUCCESS) break;
    text += std::string(index == 1 ? " " : "; ") + message;
  }
  return text;
}

// The installer writes the machine's data sources while this lives, and the mode it found after.
class SystemMode {
 public:
  // The configuration mode belongs to the whole process, so it is put back by the destructor on
  // every way out of the scope. When the old mode cannot be read, both kinds of data source are
  // assumed.
  SystemMode() {
    if (!SQLGetConfigMode(&previous_)) previous_ = ODBC_BOTH_DSN;
    SQLSetConfigMode(ODBC_SYSTEM_DSN);
  }
  ~SystemMode() { SQLSetConfigMode(previous_); }
  SystemMode(const SystemMode&) = delete;
  SystemMode& operator=(const SystemMode&) = delete;

 private:
  UWORD previous_ = ODBC_BOTH_DSN;
};

std::vector<std::string> installedDrivers() {
  std::vector<std::string> drivers;
  SQLHENV environment = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment)))
    throw std::runtime_error("The ODBC driver manager cannot be used.");
  // The version must be declared before the environment is used; SQLDrivers fails on one without
  // it.
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[SQL_MAX_MESSAGE_LENGTH];
  SQLCHAR attributes[4096];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT attributesLength = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  // Success with information counts as success, so a driver whose attributes do not fit the buffer
  // is still listed. The end of the data or an error stops the loop.
  while (SQL_SUCCEEDED(SQLDrivers(environment, direction, name, sizeof name, &nameLength, attributes, sizeof attributes,
                                  &attributesLength))) {
    drivers.emplace_back(reinterpret_cast<const char*>(name));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  return drivers;
}

}  // namespace

void clsODBCAdmin::Refresh() {
  char folder[FILENAME_MAX + 1] = {};
  const char* path = odbcinst_system_file_path(folder);
  struct stat status {};
  // This test comes before the lists are touched, so a missing folder leaves the earlier ones in
  // place.
  if (path == nullptr || stat(path, &status) != 0 || !S_ISDIR(status.st_mode))
    throw std::runtime_error(std::string("The folder of the machine's data sources \"") + (path ? path : "") +
                             "\" does not exist.");
  drivers_ = installedDrivers();
  sources_ = modODBCUtility::GetSystemDataSources();
}

std::string clsODBCAdmin::CheckNew(const std::string& name, const std::string& driver,
                                   const std::string& attributes) const {
  if (trimmed(name).empty()) return "The data source needs a name.";
  // Surrounding blanks are refused, not cut off, because Add writes the name exactly as given.
  if (trimmed(name) != name || !SQLValidDSN(name.c_str()))
    return "The name " + name + " is not a valid data source name.";
  for (const auto& source : sources_) {
    if (sameText(source.name, name)) return "A data source named " + source.name + " exists already.";
  }
  // The driver must match a listed one exactly, case included, unlike the names above. Before the
  // first Refresh the list is empty and every driver is refused.
  if (std::find(drivers_.begin(), drivers_.end(), driver) == drivers_.end())
    return "Choose one of the installed drivers.";
  std::vector<Attribute> parsed;
  std::string reason;
  if (!parseAttributes(attributes, parsed, reason)) return reason;
  return std::string();
}

std::string clsODBCAdmin::Add(const std::string& name, const std::string& driver, const std::string& attributes) {
  std::string reason = CheckNew(name, driver, attributes);
  if (!reason.empty()) return reason;
  std::vector<Attribute> parsed;
  // Cannot fail here, as CheckNew has just parsed the same text.
  parseAttributes(attributes, parsed, reason);
  {
    SystemMode system;
    // The data source is made first, and its attributes then go into the section of that name.
    if (!SQLWriteDSNToIni(name.c_str(), driver.c_str()))
      reason = installerErrors("The data source " + name + " cannot be written.");
    // The loop ends at the first failure, because a reason is set by then.
    for (size_t i = 0; reason.empty() && i < parsed.size(); ++i) {
      if (!SQLWritePrivateProfileString(name.c_str(), parsed[i].key.c_str(), parsed[i].value.c_str(), "odbc.ini")) {
        // The errors are collected before the removal, which is an installer call itself and could
        // replace them.
        reason = installerErrors("The attribute " + parsed[i].key + " cannot be written.");
        SQLRemoveDSNFromIni(name.c_str());  // no data source without its attributes
      }
    }
  }
  Refresh();
  return reason;
}

std::string clsODBCAdmin::Remove(const std::string& name) {
  // The name must be spelled as in the list, case included.
  const bool listed = std::any_of(sources_.begin(), sources_.end(), [&](const auto& source) { return source.name == name; });
  if (!listed) return "There is no data source named " + name + ".";
  std::string reason;
  {
    SystemMode system;
    if (!SQLRemoveDSNFromIni(name.c_str())) reason = installerErrors("The data source " + name + " cannot be removed.");
  }
  // Runs after the scope has closed, so the previous configuration mode is back before the lists
  // are read.
  Refresh();
  return reason;
}
