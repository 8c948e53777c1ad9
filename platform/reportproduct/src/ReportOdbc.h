#pragma once
// The one query of a report run over ODBC.
#include <string>
#include <vector>

namespace platform {

struct OdbcValue {
  std::string text;
  bool numeric = false;  // bound as a double, else as text
};

// Connects, runs sql with the values bound to its markers in order, and fetches at most maxRows
// rows (0: all) as texts. False with the driver's message on any failure.
bool runOdbcQuery(const std::string& connectionString, const std::string& sql, const std::vector<OdbcValue>& values,
                  size_t maxRows, std::vector<std::vector<std::string>>& rows, std::string& error);

}  // namespace platform
