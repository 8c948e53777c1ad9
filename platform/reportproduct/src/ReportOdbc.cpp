/*
 * Runs one SQL query over ODBC and hands back its cells as text. A call opens its own connection,
 * prepares the statement, binds the values, executes, then fetches row by row while readColumn
 * pulls the cells. A step that fails ends the run with a message, mostly built by diagnostics from
 * the driver's records, and the destructor of Handles undoes whatever had been set up by then.
 */
#include "ReportOdbc.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdlib>

namespace platform {

namespace {

// ODBC numbers its diagnostic records from 1. At most three are joined, and reading stops at the
// first number that has no record.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
  std::string out;
  for (SQLSMALLINT record = 1; record <= 3; ++record) {
    SQLCHAR state[6] = {0};
    SQLCHAR message[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN rc = SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length);
    if (!SQL_SUCCEEDED(rc)) break;
    if (!out.empty()) out += "; ";
    out += std::string("[") + reinterpret_cast<char*>(state) + "] " + reinterpret_cast<char*>(message);
  }
  return out.empty() ? std::string("no further detail") : out;
}

// Frees the handles in the right order on every way out.
struct Handles {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  bool connected = false;
  // Runs in reverse of allocation: ODBC refuses to free a connection handle that is still
  // connected, so SQLDisconnect goes first, and only if the connect succeeded.
  ~Handles() {
    if (stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    if (connected) SQLDisconnect(dbc);
    if (dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, env);
  }
};

// SQLGetData hands out a long value in pieces, so the buffer is refilled until the call says
// SQL_SUCCESS. A value of 2500 characters comes as 1023, 1023 and 454, since the closing null
// takes one byte of the buffer. NULL and an empty value both give an empty string.
bool readColumn(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out, std::string& error) {
  out.clear();
  char buffer[1024];
  for (;;) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) {
      error = "cannot read a value: " + diagnostics(SQL_HANDLE_STMT, stmt);
      return false;
    }
    if (indicator == SQL_NULL_DATA) return true;
    if (rc == SQL_SUCCESS) {
      out.append(buffer, static_cast<size_t>(indicator));
      return true;
    }
    out.append(buffer, sizeof buffer - 1);  // truncated chunk: the rest follows
  }
}

}  // namespace

bool runOdbcQuery(const std::string& connectionString, const std::string& sql, const std::vector<OdbcValue>& values,
                  size_t maxRows, std::vector<std::vector<std::string>>& rows, std::string& error) {
  Handles h;
  // The version must be set before a connection handle can be allocated from the environment, so
  // the order of this chain matters.
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env)) ||
      !SQL_SUCCEEDED(SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
      !SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc))) {
    error = "the ODBC driver manager is not usable";
    return false;
  }
  std::string in = connectionString;
  SQLCHAR outText[1024];
  SQLSMALLINT outLength = 0;
  if (!SQL_SUCCEEDED(SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, outText,
                                      sizeof outText, &outLength, SQL_DRIVER_NOPROMPT))) {
    // The connection string may hold a password: only the driver's own message is passed on.
    error = "cannot connect to the data source: " + diagnostics(SQL_HANDLE_DBC, h.dbc);
    return false;
  }
  h.connected = true;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt))) {
    error = "cannot make a statement: " + diagnostics(SQL_HANDLE_DBC, h.dbc);
    return false;
  }
  std::string statement = sql;
  if (!SQL_SUCCEEDED(SQLPrepare(h.stmt, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS))) {
    error = "the report's query is not valid: " + diagnostics(SQL_HANDLE_STMT, h.stmt);
    return false;
  }
  // SQLBindParameter keeps addresses and SQLExecute reads through them, so these vectors get their
  // full size now and must not grow before the execute.
  std::vector<double> numbers(values.size());
  std::vector<std::string> texts(values.size());
  std::vector<SQLLEN> lengths(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_SUCCESS;
    if (values[i].numeric) {
      numbers[i] = std::strtod(values[i].text.c_str(), nullptr);
      lengths[i] = 0;
      rc = SQLBindParameter(h.stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &numbers[i], 0,
                            &lengths[i]);
    } else {
      texts[i] = values[i].text;
      lengths[i] = static_cast<SQLLEN>(texts[i].size());
      // A column size of zero is not valid for SQL_VARCHAR, so an empty text is bound with size 1
      // while lengths[i] still says 0.
      rc = SQLBindParameter(h.stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                            texts[i].size() == 0 ? 1 : texts[i].size(), 0, texts[i].data(),
                            static_cast<SQLLEN>(texts[i].size()), &lengths[i]);
    }
    if (!SQL_SUCCEEDED(rc)) {
      error = "cannot bind a filter value: " + diagnostics(SQL_HANDLE_STMT, h.stmt);
      return false;
    }
  }
  const SQLRETURN executed = SQLExecute(h.stmt);
  if (!SQL_SUCCEEDED(executed) && executed != SQL_NO_DATA) {
    error = "the report's query failed: " + diagnostics(SQL_HANDLE_STMT, h.stmt);
    return false;
  }
  SQLSMALLINT columnCount = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(h.stmt, &columnCount)) || columnCount <= 0) {
    error = "the report's query gives no columns";
    return false;
  }
  // Emptied only here: an earlier failure leaves the caller's rows as they were, a later one
  // leaves the rows fetched so far.
  rows.clear();
  while (maxRows == 0 || rows.size() < maxRows) {
    const SQLRETURN rc = SQLFetch(h.stmt);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) {
      error = "cannot fetch a row: " + diagnostics(SQL_HANDLE_STMT, h.stmt);
      return false;
    }
    std::vector<std::string> row(static_cast<size_t>(columnCount));
    // ODBC counts columns from 1, and a driver may insist that SQLGetData takes them in rising
    // order.
    for (SQLSMALLINT c = 0; c < columnCount; ++c) {
      if (!readColumn(h.stmt, static_cast<SQLUSMALLINT>(c + 1), row[static_cast<size_t>(c)], error)) return false;
    }
    rows.push_back(std::move(row));
  }
  return true;
}

}  // namespace platform
