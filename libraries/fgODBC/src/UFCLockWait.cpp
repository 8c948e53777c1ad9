/*
 * Works out the "Timeout" attribute that keeps the SQLite driver's lock wait within a caller's
 * limit. The ini files decide whether the data source uses that driver; if so, the smallest of
 * half the limit and the positive waits already configured wins. A wait that is missing, zero or
 * not a number has no say.
 */
#include "UFCLockWait.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

namespace {

// The driver manager's ini reading is not known to be safe from several threads at once.
std::mutex theIniLock;

// A missing section or key gives an empty string; longer values are cut to 1023 characters.
std::string profileString(const std::string& section, const char* key, const char* file) {
  char value[1024] = {};
  std::lock_guard<std::mutex> guard(theIniLock);
  const int length = SQLGetPrivateProfileString(section.c_str(), key, "", value, sizeof value, file);
  return length > 0 ? std::string(value, static_cast<size_t>(std::min<int>(length, sizeof value - 1))) : std::string();
}

bool isSqliteDriver(const std::string& dsn) {
  std::string driver = profileString(dsn, "Driver", "odbc.ini");
  // A data source names its driver by the name of its odbcinst.ini section, or by the library.
  if (driver.find('/') == std::string::npos && !driver.empty()) driver = profileString(driver, "Driver", "odbcinst.ini");
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
  const std::string library = driver.substr(driver.rfind('/') + 1);
  return library.find("sqlite3odbc") != std::string::npos;
}

std::optional<uint32_t> readMilliseconds(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) ++i;
  uint64_t value = 0;
  const size_t first = i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i) {
    // Capping at each digit keeps value * 10 far from overflowing: "4294967296" gives 4294967295.
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(text[i] - '0'), UINT32_MAX);
  }
  // No digit means no number, but text after the digits is ignored: "250ms" gives 250.
  if (i == first) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The "Timeout" of attributes "k=v;k=v", the first one as the driver reads them.
std::optional<uint32_t> attributeTimeout(const std::string& attributes) {
  size_t start = 0;
  while (start <= attributes.size()) {
    size_t end = attributes.find(';', start);
    if (end == std::string::npos) end = attributes.size();
    const std::string pair = attributes.substr(start, end - start);
    const size_t equals = pair.find('=');
    std::string key = pair.substr(0, equals);
    key.erase(0, key.find_first_not_of(' '));
    key.erase(key.find_last_not_of(' ') + 1);
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The first "timeout" key settles the search even if its value is unreadable.
    if (equals != std::string::npos && key == "timeout") return readMilliseconds(pair.substr(equals + 1));
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::string UFCLockWait::connectAttribute(const std::string& dsn, const std::string& connectString,
                                          uint32_t milliseconds) {
  if (milliseconds == 0 || !isSqliteDriver(dsn)) return {};
  // A statement may wait twice, so each wait gets half: 1000 gives 500. A limit of 1 would halve
  // to 0 and is raised to 1.
  uint32_t wait = std::max<uint32_t>(milliseconds / 2, 1);
  if (const auto own = readMilliseconds(profileString(dsn, "Timeout", "odbc.ini")); own && *own > 0)
    wait = std::min(wait, *own);
  // With a limit of 1000, a data source value of 300 and "Timeout=200" here, the result is
  // "Timeout=200".
  if (const auto asked = attributeTimeout(connectString); asked && *asked > 0) wait = std::min(wait, *asked);
  return "Timeout=" + std::to_string(wait);
}
