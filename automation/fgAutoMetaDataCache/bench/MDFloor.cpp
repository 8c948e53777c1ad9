/*
 * Measures the least time a metadata fetch can take by making the bare ODBC catalog calls on one
 * connection. It lists the tables and views of a schema, then asks for the columns of each and
 * counts the rows. The clock starts after the connect and stops before the disconnect, so neither
 * is in the result.
 */
#include "MDFloor.h"

#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

FloorResult runFloor(const std::string& connectString, const std::string& schema) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocEnv(&env);
  SQLAllocConnect(env, &dbc);
  std::string text = connectString;
  SQLCHAR out[255];
  SQLSMALLINT outLength = 0;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                      static_cast<SQLSMALLINT>(text.size()), out, sizeof out, &outLength,
                                      SQL_DRIVER_NOPROMPT))) {
    throw std::runtime_error("floor: cannot connect");
  }
  FloorResult result;
  const auto start = std::chrono::steady_clock::now();
  struct Row {
    std::string catalog, schema, name;
  };
  // The whole list is read and its statement dropped before the first SQLColumns, so only one
  // statement is open at a time.
  std::vector<Row> rows;
  {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocStmt(dbc, &stmt);
    std::string filter = schema;
    // The length 14 counts the type list with its quotes and comma: 7 for 'TABLE', 1 and 6 for
    // 'VIEW'.
    SQLTables(stmt, nullptr, 0, reinterpret_cast<SQLCHAR*>(filter.data()), static_cast<SQLSMALLINT>(filter.size()),
              nullptr, 0, reinterpret_cast<SQLCHAR*>(const_cast<char*>("'TABLE','VIEW'")), 14);
    char b[5][256];
    SQLLEN ind[5];
    // 129 bytes hold a name of 128 characters and its terminator; the fifth column gets its full
    // 256.
    for (int i = 0; i < 5; ++i) SQLBindCol(stmt, i + 1, SQL_C_CHAR, b[i], i == 4 ? 256 : 129, &ind[i]);
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
      rows.push_back({ind[0] == SQL_NULL_DATA ? "" : b[0], ind[1] == SQL_NULL_DATA ? "" : b[1], b[2]});
    }
    SQLFreeStmt(stmt, SQL_DROP);
  }
  for (Row& row : rows) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocStmt(dbc, &stmt);
    // A catalog or schema that came back as NULL was stored as empty and is passed as a null
    // pointer again, which means no restriction.
    SQLColumns(stmt, row.catalog.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(row.catalog.data()),
               static_cast<SQLSMALLINT>(row.catalog.size()),
               row.schema.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(row.schema.data()),
               static_cast<SQLSMALLINT>(row.schema.size()), reinterpret_cast<SQLCHAR*>(row.name.data()),
               static_cast<SQLSMALLINT>(row.name.size()), nullptr, 0);
    char name[129], type[129], remarks[256];
    SQLLEN a, b, c;
    SQLBindCol(stmt, 4, SQL_C_CHAR, name, sizeof name, &a);
    SQLBindCol(stmt, 6, SQL_C_CHAR, type, sizeof type, &b);
    SQLBindCol(stmt, 12, SQL_C_CHAR, remarks, sizeof remarks, &c);
    while (SQL_SUCCEEDED(SQLFetch(stmt))) ++result.columns;
    SQLFreeStmt(stmt, SQL_DROP);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.tables = static_cast<int64_t>(rows.size());
  SQLDisconnect(dbc);
  SQLFreeConnect(dbc);
  SQLFreeEnv(env);
  return result;
}
