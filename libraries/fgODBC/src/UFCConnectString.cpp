/*
 * Builds an ODBC connect string from a data source, a login and extra attributes, bracing values
 * that would otherwise break it apart.
 */
#include "UFCConnectString.h"

std::string UFCConnectString::quoteConnectValue(const std::string& value) {
  if (value.find_first_of(";{}=") == std::string::npos) return value;
  std::string quoted = "{";
  for (const char c : value) {
    quoted += c;
    // The value "s;x={y}" ends up as "{s;x={y}}}".
    if (c == '}') quoted += '}';
  }
  quoted += '}';
  return quoted;
}

std::string UFCConnectString::buildConnectString(const std::string& dsn, const std::string& userId,
                                                 const std::string& password,
                                                 const std::string& connectString) {
  std::string text = "dsn=" + quoteConnectValue(dsn) + ";uid=" + quoteConnectValue(userId) +
                     ";pwd=" + quoteConnectValue(password);
  // Left unquoted, since it already holds whole key=value pairs.
  if (!connectString.empty()) text += ";" + connectString;
  return text;
}
