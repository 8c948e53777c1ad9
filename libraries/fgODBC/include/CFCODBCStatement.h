#pragma once

#include <sql.h>

#include "CCOLogicException.h"
#include "CFCODBCConnection.h"
#include "UFCUtility.h"
#include "ICOErrorHandler.h"

// A statement of a connection for one scope: allocated on construction, dropped on leaving it.
class CFCODBCStatement {
 public:
  CFCODBCStatement(CFCODBCConnection& connection, ICOErrorHandler& handler)
      : connection_(&connection), handler_(&handler) {
    if (!connection_->odbcCallSuccess(SQLAllocStmt(connection_->getHDBC(), &hstmt_), *handler_,
                                      SQL_NULL_HSTMT)) {
      throw CCOLogicException("CFCODBCConnection", 155);
    }
  }
  ~CFCODBCStatement() {
    try {
      connection_->odbcCall(SQLFreeStmt(hstmt_, SQL_DROP), *handler_, hstmt_);
    } catch (const CCOLogicException& exception) {
      reportException(exception);
    } catch (...) {
    }
  }
  CFCODBCStatement(const CFCODBCStatement&) = delete;
  CFCODBCStatement& operator=(const CFCODBCStatement&) = delete;

  SQLHSTMT getHSTMT() const { return hstmt_; }

 private:
  // A destructor reports a broken handle instead of throwing it (message 2: where it was thrown).
  void reportException(const CCOLogicException& exception) const noexcept {
    try {
      UFCUtility::reportAppError(*handler_, ICOErrorHandler::ecoError, 2,
                                 exception.getFileName(), exception.getLineNumber());
    } catch (...) {
    }
  }

  CFCODBCConnection* connection_;
  ICOErrorHandler* handler_;
  SQLHSTMT hstmt_ = SQL_NULL_HSTMT;
};
