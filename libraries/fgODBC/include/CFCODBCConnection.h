#pragma once

#include <sql.h>

#include <cstdint>
#include <string>

#include "ICOErrorHandler.h"

// One ODBC environment and one connection to a data source. Every diagnostic of every call goes
// to the caller's error handler. The handles are freed by freeConnect and disconnect, never by
// the destructor, so copies share them and one of them must disconnect.
class CFCODBCConnection {
 public:
  CFCODBCConnection() = default;
  CFCODBCConnection(const CFCODBCConnection&) = default;
  CFCODBCConnection& operator=(const CFCODBCConnection&) = default;
  ~CFCODBCConnection() = default;

  bool allocConnect(ICOErrorHandler& handler);
  void freeConnect(ICOErrorHandler& handler);
  // loginTimeoutSeconds: how long the driver may take to connect; 0 leaves the driver's own.
  // lockWaitMilliseconds: the limit that a connect and a statement on this connection must keep
  // where the driver keeps it only through its own lock wait; 0 leaves the driver's own.
  bool connect(const std::string& dsn, const std::string& userId, const std::string& password,
               const std::string& connectString, ICOErrorHandler& handler,
               uint32_t loginTimeoutSeconds = 0, uint32_t lockWaitMilliseconds = 0);
  // Frees the handles whatever SQLDisconnect answers; returns whether it succeeded.
  bool disconnect(ICOErrorHandler& handler);

  // Reports the diagnostics of a call that returned returnCode and returns the code unchanged.
  // Throws CCOLogicException for SQL_INVALID_HANDLE.
  SQLRETURN odbcCall(SQLRETURN returnCode, ICOErrorHandler& handler, SQLHSTMT hstmt);
  bool odbcCallSuccess(SQLRETURN returnCode, ICOErrorHandler& handler, SQLHSTMT hstmt);

  // Both report the errors of setting the options, not the driver's routine warnings that it
  // kept a value of its own ("option value changed").
  // Autocommit on and the weakest isolation that still reads committed data. The pool runs it
  // on every connection it lends, so it doubles as the check that a kept connection works.
  bool setTransactionRead(ICOErrorHandler& handler);
  // Autocommit off and the strongest isolation the driver offers.
  bool setTransactionWrite(ICOErrorHandler& handler);

  SQLHENV getHENV() const { return henv_; }
  SQLHDBC getHDBC() const { return hdbc_; }
  // Set once any call reported through odbcCall returned SQL_ERROR; never cleared.
  bool getConnectionError() const { return connectionError_; }

 private:
  bool setTransaction(const SQLUINTEGER* preference, SQLULEN autocommit,
                      bool requireTransactions, ICOErrorHandler& handler);

  SQLHENV henv_ = SQL_NULL_HENV;
  SQLHDBC hdbc_ = SQL_NULL_HDBC;
  bool connectionError_ = false;
};
