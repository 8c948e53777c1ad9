#pragma once
// What the data source dialog decides apart from drawing: the choice between no data source, an
// ODBC data source and a DMS logical database, the connection it keeps while open (the name with
// the "DMS:" prefix while the logical database is chosen), what its controls show and enable,
// and the five texts OK gives back.
#include <string>

class clsDynamoSource {
 public:
  enum class Choice { None, ODBC, DMS };

  struct Connection {
    std::string dsn;
    std::string userId;
    std::string password;
    std::string connectString;
    std::string sql;
    bool operator==(const Connection&) const = default;
  };

  // What the controls show.
  Choice option = Choice::None;
  std::string lblSource;
  std::string txtDSN;
  std::string txtSQL;
  // The kept texts.
  Connection kept;

  // Chooses the option the name calls for and shows the texts.
  void Open(const Connection& connection);
  // The effects of clicking an option: the label and the kept name's prefix; txtDSN stays.
  void Choose(Choice choice);
  // The frame and its controls but the SQL button.
  bool ConnectEnabled() const { return option != Choice::None; }
  bool SqlEnabled() const { return ConnectEnabled() && !txtDSN.empty(); }
  // The connection dialog closed with OK with these texts.
  void ConnectionChosen(const std::string& dsn, const std::string& userId, const std::string& password,
                        const std::string& connectString);
  // The SQL editor closed with OK.
  void SqlChosen(const std::string& sql);
  // What OK gives back: nothing at all without a data source; the logical database's name with
  // its prefix, or empty when none is shown.
  Connection Result() const;
};
