#pragma once
// The names of the data sources a dynamo may use: the machine's ODBC data sources and the DMS
// logical databases, as lists and in combo boxes, and the data-source administrator.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QWidget;

namespace modODBCUtility {

// The machine's (system) ODBC data source names in the order of its odbc.ini; data sources of
// the user alone are not listed. Empty when there is no such file.
std::vector<std::string> GetODBCDataSources();

// The logical database names (without "DMS:") of section "Databases" of the DMS configuration
// file that the run time's DMS pool reads, in the file's order. Empty without the file or section.
std::vector<std::string> GetDMSDatabases();

// Fills the combo box with the names of the list and shows name in it. An empty name takes the
// combo box's current text, which is written back. A drop-down list (not editable) selects the
// entry that matches name without regard to case, else its first entry; an editable one shows
// name as it is.
void FillODBCDataSourceCombo(QComboBox& combo, std::string& name);
// As above with the logical databases; name may carry the "DMS:" prefix, which is not shown.
void FillDMSDatabaseCombo(QComboBox& combo, std::string& name);

// Shows the data-source administrator over owner until the user closes it: true then. False
// after showing message 1027 when it cannot be started.
bool ShowODBCAdministrator(QWidget* owner);

// The same list, or nothing when the driver manager cannot read it (an empty list is a list):
// what may be deleted for a missing data source is decided only on a list that was read.
std::optional<std::vector<std::string>> ReadODBCDataSources();

// One system data source: its name and its driver's name.
struct SystemDataSource {
  std::string name;
  std::string driver;
};
// The system data sources with their drivers, in the file's order.
std::vector<SystemDataSource> GetSystemDataSources();


}  // namespace modODBCUtility
