/*
 * Lists the system ODBC data sources and the DMS databases, fills combo boxes with them and opens
 * the ODBC administrator dialog. The Read functions answer nullopt when the driver manager's list
 * cannot be read to its end; the Get functions turn that into an empty list, which is what the
 * combo boxes use. Both Fill functions settle the name to show before they rebuild the list,
 * because clearing the combo loses its current text.
 */
#include "shell/modODBCUtility.h"

#include <sql.h>
#include <sqlext.h>

#include <QComboBox>
#include <QString>
#include <exception>

#include "CCOIniFileParser.h"
#include "forms/frmError.h"
#include "forms/frmODBCAdmin.h"
#include "platform/kessvc.h"
#include "platform/msgbox.h"
#include "shell/modAppUtility.h"

namespace modODBCUtility {

namespace {

constexpr int32_t kFailedToLaunchAdministrator = 1027;
constexpr int32_t kInformationType = 3;

// The file the run time's DMS pool reads its logical databases from.
std::string dmsConfigurationPath() { return platform::kessvc::windowsFolder() + "/KESTRIN.INI"; }

// An editable combo shows the text even if it is not in the list. Otherwise a match is selected,
// or else the first entry: with "Sales" and "Stock", "stock" selects index 1 and "Other" index 0.
// An empty list gets -1.
void fillCombo(QComboBox& combo, const std::vector<std::string>& names, const std::string& shown) {
  combo.setUpdatesEnabled(false);
  combo.clear();
  for (const std::string& entry : names) combo.addItem(QString::fromStdString(entry));
  const QString text = QString::fromStdString(shown);
  if (combo.isEditable()) {
    combo.setEditText(text);
  } else {
    // The drop-down list's exact search ignores letter case.
    const int found = combo.findText(text, Qt::MatchFixedString);
    if (found >= 0) {
      combo.setCurrentIndex(found);
    } else {
      combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
    }
  }
  combo.setUpdatesEnabled(true);
}

// An empty name is filled from the combo and so also changes in the caller; a name already set
// wins over what the combo shows.
std::string takeNameFrom(QComboBox& combo, std::string& name) {
  if (name.empty()) name = combo.currentText().toStdString();
  return name;
}

}  // namespace

std::optional<std::vector<SystemDataSource>> ReadSystemDataSources() {
  std::vector<SystemDataSource> sources;
  SQLHENV environment = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment))) return std::nullopt;
  // The ODBC version must be set before the environment is used for other calls; SQLDataSources
  // would fail without it.
  SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[SQL_MAX_MESSAGE_LENGTH];
  SQLCHAR driver[SQL_MAX_MESSAGE_LENGTH];
  SQLSMALLINT nameLength = 0;
  SQLSMALLINT driverLength = 0;
  // Starts at the first system data source, leaving out the user's own; SQL_FETCH_NEXT then stays
  // within the system ones.
  SQLUSMALLINT direction = SQL_FETCH_FIRST_SYSTEM;
  SQLRETURN answer;
  while (SQL_SUCCEEDED(answer = SQLDataSources(environment, direction, name, sizeof name, &nameLength, driver,
                                               sizeof driver, &driverLength))) {
    sources.push_back({reinterpret_cast<const char*>(name), reinterpret_cast<const char*>(driver)});
    direction = SQL_FETCH_NEXT;
  }
  // Freed before the result is judged, so both ways out release it. An error after three sources
  // gives nullopt, not a list of three.
  SQLFreeHandle(SQL_HANDLE_ENV, environment);
  // The end of the list, not a failure to read it.
  if (answer != SQL_NO_DATA) return std::nullopt;
  return sources;
}

std::vector<SystemDataSource> GetSystemDataSources() {
  return ReadSystemDataSources().value_or(std::vector<SystemDataSource>{});
}

std::optional<std::vector<std::string>> ReadODBCDataSources() {
  std::optional<std::vector<SystemDataSource>> sources = ReadSystemDataSources();
  if (!sources) return std::nullopt;
  std::vector<std::string> names;
  // The names can be moved out because the list is local and dropped on return.
  for (SystemDataSource& source : *sources) names.push_back(std::move(source.name));
  return names;
}

std::vector<std::string> GetODBCDataSources() {
  return ReadODBCDataSources().value_or(std::vector<std::string>{});
}

// The names are the keys of the "Databases" section, not their values. A file that cannot be
// parsed gives an empty list.
std::vector<std::string> GetDMSDatabases() {
  std::vector<std::string> names;
  CCOIniFileParser parser;
  if (!parser.parse(dmsConfigurationPath())) return names;
  for (const IniEntry& entry : parser.getEntries("Databases")) names.push_back(entry.key);
  return names;
}

void FillODBCDataSourceCombo(QComboBox& combo, std::string& name) {
  const std::string shown = takeNameFrom(combo, name);
  fillCombo(combo, GetODBCDataSources(), shown);
}

void FillDMSDatabaseCombo(QComboBox& combo, std::string& name) {
  // Only the text shown goes through StripDMSPrefix; the caller's name stays as it was given or
  // taken from the combo.
  const std::string shown = modAppUtility::StripDMSPrefix(takeNameFrom(combo, name));
  fillCombo(combo, GetDMSDatabases(), shown);
}

// True means the dialog was opened and closed again, whatever was done in it. A standard exception
// from making or running it is shown to the user and becomes false.
bool ShowODBCAdministrator(QWidget* owner) {
  try {
    frmODBCAdmin administrator(owner);
    platform::msgbox::runModal(administrator);
    return true;
  } catch (const std::exception& error) {
    frmError::Display(kInformationType, kFailedToLaunchAdministrator, error.what());
    return false;
  }
}

}  // namespace modODBCUtility
