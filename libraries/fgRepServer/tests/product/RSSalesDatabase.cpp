/*
 * Connects to an ODBC data source by name, runs a list of SQL statements on it in order and stops
 * at the first that fails, whose text and driver message become the result.
 */
#include "RSSalesDatabase.h"

#include <sql.h>
#include <sqlext.h>

std::string rsExecSql(const std::string& dataSource, const std::vector<std::string>& statements) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // The driver manager must know the ODBC version before it allocates a connection from this
  // environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string error;
  const std::string connect = "DSN=" + dataSource;
  if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, nullptr, 0, nullptr,
                                      SQL_DRIVER_NOPROMPT))) {
    error = "cannot connect to " + dataSource;
  } else {
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    for (const std::string& statement : statements) {
      if (SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)statement.c_str(), SQL_NTS))) {
        // Closing the cursor lets the same handle run the next statement, even after one that
        // returned rows.
        SQLFreeStmt(stmt, SQL_CLOSE);
        continue;
      }
      SQLCHAR state[6] = {0};
      SQLCHAR text[512] = {0};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      SQLGetDiagRec(SQL_HANDLE_STMT, stmt, 1, state, &native, text, sizeof text, &length);
      error = "failed: " + statement + ": " + reinterpret_cast<char*>(text);
      break;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return error;
}
