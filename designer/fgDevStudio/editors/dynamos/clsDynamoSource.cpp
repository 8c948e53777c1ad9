/*
 * Turns a stored connection into the state of a data source dialog and back. Open picks the option
 * from the name, Choose follows a click, ConnectionChosen and SqlChosen take over new texts, and
 * Result derives the answer from kept.
 */
#include "editors/dynamos/clsDynamoSource.h"

#include <cstdint>

#include "shell/modAppUtility.h"
#include "shell/modResources.h"

namespace {

constexpr int32_t kDsnLabel = 4002;
constexpr int32_t kLogicalDatabaseLabel = 4003;

}  // namespace

void clsDynamoSource::Open(const Connection& connection) {
  if (connection.dsn.empty()) {
    Choose(Choice::None);
  } else if (modAppUtility::IsDMSDataSource(connection.dsn)) {
    Choose(Choice::DMS);
  } else {
    Choose(Choice::ODBC);
  }
  txtDSN = modAppUtility::StripDMSPrefix(connection.dsn);
  txtSQL = connection.sql;
  // Assigned after Choose, which rewrites the prefix of whatever kept held before.
  kept = connection;
}

void clsDynamoSource::Choose(Choice choice) {
  option = choice;
  lblSource = modResources::LoadResString(choice == Choice::DMS ? kLogicalDatabaseLabel : kDsnLabel);
  kept.dsn = choice == Choice::DMS ? modAppUtility::AddDMSPrefix(kept.dsn) : modAppUtility::StripDMSPrefix(kept.dsn);
}

void clsDynamoSource::ConnectionChosen(const std::string& dsn, const std::string& userId, const std::string& password,
                                       const std::string& connectString) {
  kept.dsn = dsn;
  kept.userId = userId;
  kept.password = password;
  kept.connectString = connectString;
  txtDSN = modAppUtility::StripDMSPrefix(dsn);
}

void clsDynamoSource::SqlChosen(const std::string& sql) {
  kept.sql = sql;
  txtSQL = sql;
}

clsDynamoSource::Connection clsDynamoSource::Result() const {
  if (option == Choice::None) return {};
  Connection result = kept;
  // txtDSN only decides whether the prefix is added; the name comes from kept. With the logical
  // database chosen and no name shown, no prefix is put on.
  result.dsn = option == Choice::DMS && !txtDSN.empty() ? modAppUtility::AddDMSPrefix(kept.dsn)
                                                        : modAppUtility::StripDMSPrefix(kept.dsn);
  return result;
}
