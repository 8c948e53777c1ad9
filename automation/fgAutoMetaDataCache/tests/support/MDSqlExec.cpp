/*
 * Opens a one-off ODBC connection, sends the whole statement text in a single SQLExecDirect call
 * and turns a failed step into an exception. The driver's messages are copied out while the
 * failing handle still exists, because freeing it discards its records. The throw comes last, once
 * the handles are released.
 */
#include "MDSqlExec.h"

#include <sql.h>
#include <sqlext.h>

#include <stdexcept>

namespace {

std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  SQLCHAR state[6] = {};
  SQLINTEGER native = 0;
  SQLCHAR text[1024] = {};
  SQLSMALLINT length = 0;
  std::string out;
  // ODBC numbers diagnostic records from 1; asking past the last one returns SQL_NO_DATA and ends
  // the loop.
  for (SQLSMALLINT record = 1;
       SQLGetDiagRec(type, handle, record, state, &native, text, sizeof text, &length) == SQL_SUCCESS; ++record) {
    out += reinterpret_cast<const char*>(text);
    out += "\n";
  }
  return out;
}

}  // namespace

void execSql(const std::string& connectString, const std::string& statements) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  // ODBC requires the version on the environment before a connection handle can be allocated from
  // it.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string text = connectString;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
  std::string error;
  if (!SQL_SUCCEEDED(rc)) {
    error = "connect: " + diagnostics(SQL_HANDLE_DBC, dbc);
  } else {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    std::string sql = statements;
    rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    // SQL_NO_DATA is what an UPDATE or DELETE that matches no rows returns, so it does not count
    // as a failure.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) error = diagnostics(SQL_HANDLE_STMT, stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
  }
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  if (!error.empty()) throw std::runtime_error("fixture SQL failed: " + error);
}
