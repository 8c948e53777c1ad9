#include "ReportTestFixture.h"

#include <sql.h>
#include <sqlext.h>

void ReportTestFixture::exec(const std::string& statements) {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)"DSN=Sales", SQL_NTS, nullptr, 0, nullptr,
                                             SQL_DRIVER_NOPROMPT)));
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
  size_t start = 0;
  while (start < statements.size()) {
    size_t end = statements.find(';', start);
    if (end == std::string::npos) end = statements.size();
    std::string one = statements.substr(start, end - start);
    start = end + 1;
    if (one.find_first_not_of(" \n") == std::string::npos) continue;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)one.c_str(), SQL_NTS))) << one;
    SQLFreeStmt(stmt, SQL_CLOSE);
  }
  SQLFreeHandle(SQL_HANDLE_STMT, stmt);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
}


// Font look-up keeps its caches for the life of the process. The ODBC test support already gives
// the drivers' suppressions, so these come from a file.
extern "C" const char* __lsan_default_options() { return "suppressions=" FG_REPPROD_LSAN_SUPPRESSIONS; }

void ReportTestFixture::prepareChildSanitizers() {
  // Programs the test starts inherit these: the slow unwinder names the drivers' code.
  setenv("ASAN_OPTIONS", "fast_unwind_on_malloc=0", 1);
  setenv("LSAN_OPTIONS", "suppressions=" FG_REPPROD_LSAN_SUPPRESSIONS, 1);
}
