#pragma once
// The names of the data sources a dynamo may use: the machine's ODBC data sources and the DMS
// logical databases, as lists and in combo boxes, and the data-source administrator.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class IMetaDataCache;
class IMetadataTree;
class QComboBox;
class QTreeWidget;
class QWidget;
class clsSettings;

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

// ---- database metadata, through the designer's metadata cache object

// Fetches the metadata of the data source with its options from settings. False without a
// data source name, and when the option Fetch is off unless force is set. Otherwise it starts
// the fetch (refresh: even when the data is cached) and, unless the data was cached, shows the
// progress window until the fetch is complete or cancelled; true then, also after a failed fetch,
// whose error text it shows with message 1026. False after showing message 1026 when a call to
// the cache fails.
bool FetchMetadata(IMetaDataCache& cache, const clsSettings& settings, std::string& dsn, std::string& userId,
                   std::string& password, std::string& connectString, bool refresh, bool force);

// Fills the tree with what the cache holds for its current data source and user, once its fetch
// is complete (waited for a second at most; an incomplete fetch gives an empty tree).
// Failures end the filling without a message.
void FillMetadataTree(IMetaDataCache& cache, IMetadataTree& tree, bool includeColumns);
void FillMetadataTree(IMetaDataCache& cache, QTreeWidget& tree, bool includeColumns);

}  // namespace modODBCUtility
