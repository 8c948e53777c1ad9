/*
 * Joins a data source, a login and optional extra attributes into one ODBC connect string, quoting
 * the first three values and passing the attributes on untouched.
 */
#include "FCConnectString.h"

namespace fgodbc {
namespace {

std::string quoteValue(const std::string& value) {
  if (value.find_first_of(";{}=") == std::string::npos) return value;
  std::string quoted = "{";
  for (const char c : value) {
    quoted += c;
    // The value "a}b" becomes "{a}}b}", so its own brace does not end the quoting.
    if (c == '}') quoted += '}';
  }
  quoted += '}';
  return quoted;
}

}  // namespace

std::string buildConnectString(const std::string& dsn, const std::string& userId,
                               const std::string& password, const std::string& connectString) {
  std::string text = "dsn=" + quoteValue(dsn) + ";uid=" + quoteValue(userId) +
                     ";pwd=" + quoteValue(password);
  if (!connectString.empty()) text += ";" + connectString;
  return text;
}

}  // namespace fgodbc
