#pragma once

#include <cstdint>
#include <string>

#include "ICOErrorHandler.h"
#include "platform/qorvat.h"

// The process-wide DMS environment that every connection shares: the block handed to each call
// of the database layer, made on first use and ended when the library is unloaded, and the
// parsed maker's ini file with its logical databases.
class UFDDmsEnvironment {
 public:
  // Makes the environment when it is not there yet; false after reporting why.
  static bool ensure(ICOErrorHandler& handler);
  static platform::qorvat::Environment* block();
  // The result check of every call: reports a nonzero code with all queued message texts,
  // positive codes as warnings; true for codes of 0 and above.
  static bool check(int32_t code, ICOErrorHandler::Severity severity, ICOErrorHandler& handler);
  // The value of database in section "Databases" of the maker's ini file, parsed again when the
  // file has changed; false when the file, the section's key or a readable file is missing.
  static bool databaseEntry(const std::string& database, std::string& value);
  // The maker's ini file: the Windows folder's "KESTRIN.INI".
  static std::string iniPath();
  // Ends the environment, as unloading the library does; the next operation makes it again.
  static void end();
};
