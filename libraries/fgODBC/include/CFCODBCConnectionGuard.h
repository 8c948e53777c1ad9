#pragma once

#include <sql.h>

#include "CCOLogicException.h"
#include "CFCODBCConnection.h"
#include "ICOErrorHandler.h"
#include "UFCGuardReport.h"

// Owns a connection made with new for one scope: disconnects and deletes it on leaving.
class CFCODBCConnectionGuard {
 public:
  CFCODBCConnectionGuard(ICOErrorHandler& handler, CFCODBCConnection* connection)
      : handler_(&handler), connection_(connection) {}
  ~CFCODBCConnectionGuard() {
    if (connection_ == nullptr) return;
    UFCGuardReport::run(*handler_, [this] {
      connection_->odbcCall(SQLDisconnect(connection_->getHDBC()), *handler_, SQL_NULL_HSTMT);
    });
    UFCGuardReport::run(*handler_, [this] { connection_->freeConnect(*handler_); });
    delete connection_;
  }
  CFCODBCConnectionGuard(const CFCODBCConnectionGuard&) = delete;
  CFCODBCConnectionGuard& operator=(const CFCODBCConnectionGuard&) = delete;

  bool hasConnection() const { return connection_ != nullptr; }
  // Throws CCOLogicException when the guard holds no connection.
  CFCODBCConnection& getConnection() const {
    if (connection_ == nullptr) throw CCOLogicException("CFCODBCConnection", 140);
    return *connection_;
  }

 private:
  ICOErrorHandler* handler_;
  CFCODBCConnection* connection_;
};
