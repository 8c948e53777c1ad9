/*
 * Opens, sets up and closes one ODBC connection, and turns the driver's diagnostics into
 * notifications on the caller's error handler. Return codes pass through odbcCall, which also
 * raises connectionError_ on an error and throws on an invalid handle. connect allocates the
 * environment, then the connection handle, and gives both back if the driver refuses; disconnect
 * gives them back whatever happens. The two transaction setters share setTransaction, which needs
 * an open connection because it asks the driver for its isolation levels first.
 */
#include "CFCODBCConnection.h"

#include <sqlext.h>

#include <cstring>

#include "CCOLogicException.h"
#include "CFCODBCErrorContext.h"
#include "UFCConnectString.h"
#include "UFCLockWait.h"
#include "UFCODBCSqlState.h"

namespace {

constexpr const char kNoTransactions[] = "ODBC Driver doesn not support transactions.";

// Isolation levels in the order each kind of work prefers them.
constexpr SQLUINTEGER kReadPreference[] = {SQL_TXN_READ_COMMITTED, SQL_TXN_REPEATABLE_READ,
                                           SQL_TXN_SERIALIZABLE};
constexpr SQLUINTEGER kWritePreference[] = {SQL_TXN_SERIALIZABLE, SQL_TXN_REPEATABLE_READ,
                                            SQL_TXN_READ_COMMITTED};

// Passes on all but the warning "option value changed": a driver that keeps the nearest value it
// supports for a transaction option does what was asked of it, on every connection and check, and
// an operator can do nothing about it.
class RoutineOptionWarningFilter : public ICOErrorHandler {
 public:
  explicit RoutineOptionWarningFilter(ICOErrorHandler& next) : next_(next) {}

  // A notification without a context, or with one of another kind, makes the cast give null and so
  // goes on to next_, as does state 01S02 when it comes as an error.
  bool notify(const char* message, Severity severity, ICOErrorContext* context) override {
    const auto* odbc = dynamic_cast<const CFCODBCErrorContext*>(context);
    if (severity == ecoWarning && odbc != nullptr && odbc->getSqlState() == eODBC01S02) return true;
    return next_.notify(message, severity, context);
  }

 private:
  ICOErrorHandler& next_;
};

}  // namespace

// Takes the code of a call already made and returns it unchanged. Codes other than the three
// cases, such as SQL_SUCCESS, return before any diagnostics are asked for.
SQLRETURN CFCODBCConnection::odbcCall(SQLRETURN returnCode, ICOErrorHandler& handler,
                                      SQLHSTMT hstmt) {
  ICOErrorHandler::Severity severity;
  switch (returnCode) {
    case SQL_INVALID_HANDLE:
      throw CCOLogicException("CFCODBCConnection", 123);
    case SQL_ERROR:
      severity = ICOErrorHandler::ecoError;
      // Raised for SQL_ERROR alone, on statement calls too; warnings leave it as it was, and no
      // function here clears it.
      connectionError_ = true;
      break;
    case SQL_SUCCESS_WITH_INFO:
      severity = ICOErrorHandler::ecoWarning;
      break;
    default:
      return returnCode;
  }

  SQLCHAR state[6];
  SQLINTEGER nativeError = 0;
  SQLCHAR message[512];
  SQLSMALLINT messageLength = 0;
  // SQLError hands out a record once and then moves to the next, so the loop ends when none is
  // left. A call that left three records gives three notifications of the same severity.
  for (;;) {
    std::memset(state, 0, sizeof state);
    std::memset(message, 0, sizeof message);
    const SQLRETURN rc = SQLError(henv_, hdbc_, hstmt, state, &nativeError, message,
                                  sizeof message - 1, &messageLength);
    // A text longer than the buffer comes truncated with SQL_SUCCESS_WITH_INFO; it is still a
    // record, and often the only one that says why a connection failed.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    // The driver is offered 511 of the 512 message bytes, so this terminator never overwrites text
    // it was allowed to write.
    state[sizeof state - 1] = '\0';
    message[sizeof message - 1] = '\0';
    // A state that the table does not know arrives here as eODBCS1000, while the native error and
    // the text stay exact.
    CFCODBCErrorContext context(
        UFCODBCSqlState::asODBCSqlState(reinterpret_cast<const char*>(state)),
        static_cast<int32_t>(nativeError));
    handler.notify(reinterpret_cast<const char*>(message), severity, &context);
  }
  return returnCode;
}

// A warning counts as success: the handler has heard of it by then, but the caller goes on.
bool CFCODBCConnection::odbcCallSuccess(SQLRETURN returnCode, ICOErrorHandler& handler,
                                        SQLHSTMT hstmt) {
  const SQLRETURN rc = odbcCall(returnCode, handler, hstmt);
  return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

bool CFCODBCConnection::allocConnect(ICOErrorHandler& handler) {
  if (!odbcCallSuccess(SQLAllocEnv(&henv_), handler, SQL_NULL_HSTMT)) {
    henv_ = SQL_NULL_HENV;
    return false;
  }
  if (odbcCallSuccess(SQLAllocConnect(henv_, &hdbc_), handler, SQL_NULL_HSTMT)) return true;
  hdbc_ = SQL_NULL_HDBC;
  // The environment goes back only after odbcCallSuccess has used it to read why the connection
  // handle failed.
  odbcCall(SQLFreeEnv(henv_), handler, SQL_NULL_HSTMT);
  henv_ = SQL_NULL_HENV;
  return false;
}

// The connection handle goes first, because ODBC refuses to free an environment that still has
// one.
void CFCODBCConnection::freeConnect(ICOErrorHandler& handler) {
  // A null handle was never allocated or is already free: freeing it again is no error.
  if (hdbc_ != SQL_NULL_HDBC) {
    const SQLHDBC hdbc = hdbc_;
    // hdbc_ keeps its value until odbcCall returns, since SQLError needs it to tell why a free
    // failed.
    odbcCall(SQLFreeConnect(hdbc), handler, SQL_NULL_HSTMT);
    hdbc_ = SQL_NULL_HDBC;
  }
  if (henv_ != SQL_NULL_HENV) {
    const SQLHENV henv = henv_;
    odbcCall(SQLFreeEnv(henv), handler, SQL_NULL_HSTMT);
    henv_ = SQL_NULL_HENV;
  }
}

// Both handles must be null on entry, because allocConnect overwrites them. After false they are
// null again.
bool CFCODBCConnection::connect(const std::string& dsn, const std::string& userId,
                                const std::string& password, const std::string& connectString,
                                ICOErrorHandler& handler, uint32_t loginTimeoutSeconds,
                                uint32_t lockWaitMilliseconds) {
  if (!allocConnect(handler)) return false;
  // A driver that cannot keep the limit says so; the connect is tried all the same.
  if (loginTimeoutSeconds != 0) {
    // The option acts on a connect still to come, so it is set between allocation and
    // SQLDriverConnect. 0 leaves the driver's default.
    odbcCall(SQLSetConnectOption(hdbc_, SQL_LOGIN_TIMEOUT, loginTimeoutSeconds), handler, SQL_NULL_HSTMT);
  }
  // The derived attribute goes in front of the caller's: "Timeout=500" and "A=1" become
  // "Timeout=500;A=1".
  std::string attributes = UFCLockWait::connectAttribute(dsn, connectString, lockWaitMilliseconds);
  if (attributes.empty()) {
    attributes = connectString;
  } else if (!connectString.empty()) {
    attributes += ";" + connectString;
  }
  std::string text = UFCConnectString::buildConnectString(dsn, userId, password, attributes);
  SQLCHAR completed[512];
  SQLSMALLINT completedLength = 0;
  // rc is examined only below the memset calls, because odbcCallSuccess runs the caller's handler
  // and may throw.
  const SQLRETURN rc =
      SQLDriverConnect(hdbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                       completed, sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
  // Both texts may carry the password.
  std::memset(text.data(), 0, text.size());
  std::memset(completed, 0, sizeof completed);
  if (odbcCallSuccess(rc, handler, SQL_NULL_HSTMT)) return true;
  freeConnect(handler);
  return false;
}

// The result tells only how SQLDisconnect went; the handles are freed in either case. With a null
// hdbc_ the call yields SQL_INVALID_HANDLE, and the exception from odbcCall leaves after the
// cleanup.
bool CFCODBCConnection::disconnect(ICOErrorHandler& handler) {
  bool disconnected = false;
  try {
    disconnected = odbcCallSuccess(SQLDisconnect(hdbc_), handler, SQL_NULL_HSTMT);
  } catch (...) {
    freeConnect(handler);
    throw;
  }
  freeConnect(handler);
  return disconnected;
}

// preference must point to three levels, best first. If a driver offers only read committed and
// serializable, reading gets the former and writing the latter.
bool CFCODBCConnection::setTransaction(const SQLUINTEGER* preference, SQLULEN autocommit,
                                       bool requireTransactions, ICOErrorHandler& caller) {
  RoutineOptionWarningFilter handler(caller);
  SQLUINTEGER mask = 0;
  if (!odbcCallSuccess(SQLGetInfo(hdbc_, SQL_TXN_ISOLATION_OPTION, &mask, sizeof mask, nullptr),
                       handler, SQL_NULL_HSTMT)) {
    return false;
  }
  if (mask == 0) {
    // Work that can do without transactions succeeds here with no option set.
    if (!requireTransactions) return true;
    handler.notify(kNoTransactions, ICOErrorHandler::ecoError, nullptr);
    return false;
  }
  // Stays in force when the driver offers none of the three preferred levels.
  SQLUINTEGER level = SQL_TXN_READ_UNCOMMITTED;
  for (int i = 0; i < 3; ++i) {
    if ((mask & preference[i]) != 0) {
      level = preference[i];
      break;
    }
  }
  // The first failure stops the chain, and options set before it remain. Autocommit comes before
  // the isolation level because switching it on ends an open transaction, inside which ODBC does
  // not let the level change.
  return odbcCallSuccess(SQLSetConnectOption(hdbc_, SQL_ACCESS_MODE, SQL_MODE_READ_WRITE),
                         handler, SQL_NULL_HSTMT) &&
         odbcCallSuccess(SQLSetConnectOption(hdbc_, SQL_AUTOCOMMIT, autocommit), handler,
                         SQL_NULL_HSTMT) &&
         odbcCallSuccess(SQLSetConnectOption(hdbc_, SQL_TXN_ISOLATION, level), handler,
                         SQL_NULL_HSTMT);
}

bool CFCODBCConnection::setTransactionRead(ICOErrorHandler& handler) {
  return setTransaction(kReadPreference, SQL_AUTOCOMMIT_ON, false, handler);
}

// With autocommit off, the caller has to end each transaction itself.
bool CFCODBCConnection::setTransactionWrite(ICOErrorHandler& handler) {
  return setTransaction(kWritePreference, SQL_AUTOCOMMIT_OFF, true, handler);
}
