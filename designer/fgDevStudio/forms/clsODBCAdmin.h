#pragma once
// What the data-source administrator does, without its window: the machine's (system) data
// sources and installed drivers, and adding and removing a system data source through the ODBC
// installer.
#include <string>
#include <vector>

#include "shell/modODBCUtility.h"

class clsODBCAdmin {
 public:
  // Reads the data sources and the drivers. Throws std::runtime_error when the machine's ODBC
  // configuration cannot be reached, so that nothing could be administered.
  void Refresh();

  const std::vector<modODBCUtility::SystemDataSource>& DataSources() const { return sources_; }
  const std::vector<std::string>& Drivers() const { return drivers_; }

  // Why a data source of this name, driver and attributes ("key=value" lines) cannot be added;
  // empty when it can.
  std::string CheckNew(const std::string& name, const std::string& driver, const std::string& attributes) const;
  // Adds it as a system data source and reads the lists again; empty on success, else why not.
  std::string Add(const std::string& name, const std::string& driver, const std::string& attributes);
  // Removes the system data source and reads the lists again; empty on success, else why not.
  std::string Remove(const std::string& name);

 private:
  std::vector<modODBCUtility::SystemDataSource> sources_;
  std::vector<std::string> drivers_;
};
