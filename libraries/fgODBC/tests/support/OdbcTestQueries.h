#pragma once

#include <sql.h>
#include <sqlext.h>

#include <string>

#include "CFCODBCConnection.h"
#include "CFCODBCStatement.h"
#include "ICOErrorHandler.h"

// Small statement helpers for tests, over the library's own statement guard.
namespace odbctest {

// Runs sql; true when the driver accepted it. Diagnostics go to handler.
inline bool execute(CFCODBCConnection& connection, ICOErrorHandler& handler,
                    const std::string& sql) {
  CFCODBCStatement statement(connection, handler);
  std::string text = sql;
  return connection.odbcCallSuccess(
      SQLExecDirect(statement.getHSTMT(), reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS),
      handler, statement.getHSTMT());
}

// The first column of the first row as text; "<error>" when the query fails, "<no row>" when
// it returns none.
inline std::string queryText(CFCODBCConnection& connection, ICOErrorHandler& handler,
                             const std::string& sql) {
  CFCODBCStatement statement(connection, handler);
  const SQLHSTMT hstmt = statement.getHSTMT();
  std::string text = sql;
  if (!connection.odbcCallSuccess(
          SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS), handler,
          hstmt)) {
    return "<error>";
  }
  const SQLRETURN fetched = connection.odbcCall(SQLFetch(hstmt), handler, hstmt);
  if (fetched == SQL_NO_DATA) return "<no row>";
  if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) return "<error>";
  char value[256] = {};
  SQLLEN length = 0;
  if (!connection.odbcCallSuccess(
          SQLGetData(hstmt, 1, SQL_C_CHAR, value, sizeof value, &length), handler, hstmt)) {
    return "<error>";
  }
  return length == SQL_NULL_DATA ? "<null>" : std::string(value);
}

}  // namespace odbctest
