#pragma once

#include <string>
#include <vector>

// A temporary ODBC configuration for one test program: a folder with its own odbcinst.ini and
// odbc.ini, made current through ODBCSYSINI and ODBCINI. The drivers are Debian's SQLite and
// PostgreSQL drivers. Add every data source before the first connect; the folder is removed
// when the object goes.
class OdbcTestConfig {
 public:
  OdbcTestConfig();
  ~OdbcTestConfig();
  OdbcTestConfig(const OdbcTestConfig&) = delete;
  OdbcTestConfig& operator=(const OdbcTestConfig&) = delete;

  // A SQLite data source over a database file in the folder (the driver makes the file); the
  // driver waits up to lockWaitMilliseconds for a file that someone else has locked.
  void addSqliteSource(const std::string& name, const std::string& fileName, int lockWaitMilliseconds = 5000);
  // A PostgreSQL data source over the server whose socket lies in socketFolder.
  void addPostgresSource(const std::string& name, const std::string& socketFolder,
                         const std::string& database);

  const std::string& folder() const { return folder_; }
  std::string path(const std::string& fileName) const { return folder_ + "/" + fileName; }

 private:
  void write() const;

  std::string folder_;
  std::vector<std::string> sources_;
};
