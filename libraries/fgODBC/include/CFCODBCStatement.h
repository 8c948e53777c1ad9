/*
 * Ties an ODBC statement handle to a scope and reports the diagnostics of allocating and dropping
 * it to the caller's handler.
 */
#pragma once

#include <sql.h>

#include "CCOLogicException.h"
#include "CFCODBCConnection.h"
#include "ICOErrorHandler.h"
#include "UFCGuardReport.h"

// A statement of a connection for one scope: allocated on construction, dropped on leaving it.
class CFCODBCStatement {
 public:
  CFCODBCStatement(CFCODBCConnection& connection, ICOErrorHandler& handler)
      : connection_(&connection), handler_(&handler) {
    if (!connection_->odbcCallSuccess(SQLAllocStmt(connection_->getHDBC(), &hstmt_), *handler_,
                                      SQL_NULL_HSTMT)) {
      // The destructor does not run after this throw, so no unallocated handle is dropped.
      throw CCOLogicException("CFCODBCConnection", 155);
    }
  }
  ~CFCODBCStatement() {
    // SQL_DROP also closes an open cursor; run keeps exceptions inside the destructor.
    UFCGuardReport::run(*handler_,
                        [this] { connection_->odbcCall(SQLFreeStmt(hstmt_, SQL_DROP), *handler_, hstmt_); });
  }
  CFCODBCStatement(const CFCODBCStatement&) = delete;
  CFCODBCStatement& operator=(const CFCODBCStatement&) = delete;

  SQLHSTMT getHSTMT() const { return hstmt_; }

 private:
  // Not owned: connection and handler must outlive the statement, whose destructor uses both.
  CFCODBCConnection* connection_;
  ICOErrorHandler* handler_;
  SQLHSTMT hstmt_ = SQL_NULL_HSTMT;
};
