#pragma once

#include <cstdint>
#include <string>

// The SQLite driver keeps no query time-out and cannot be cancelled while it waits for a locked
// file: it waits as long as its "Timeout" attribute says (milliseconds), once in a connect and up
// to twice in a statement. A connect that must keep a limit sets that attribute from it.
class UFCLockWait {
 public:
  // "Timeout=N" to put before the caller's attributes (the driver takes the first it meets) when dsn is served by the SQLite driver:
  // N is half of milliseconds, or the smaller wait that the data source or connectString already
  // asks for. Empty for every other driver and for milliseconds 0.
  static std::string connectAttribute(const std::string& dsn, const std::string& connectString,
                                      uint32_t milliseconds);
};
