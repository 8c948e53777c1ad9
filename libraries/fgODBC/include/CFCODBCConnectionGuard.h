#pragma once

#include <sql.h>

#include "CCOLogicException.h"
#include "CFCODBCConnection.h"
#include "UFCUtility.h"
#include "ICOErrorHandler.h"

// Owns a connection made with new for one scope: disconnects and deletes it on leaving.
class CFCODBCConnectionGuard {
 public:
  CFCODBCConnectionGuard(ICOErrorHandler& handler, CFCODBCConnection* connection)
      : handler_(&handler), connection_(connection) {}
  ~CFCODBCConnectionGuard() {
    if (connection_ == nullptr) return;
    try {
      connection_->odbcCall(SQLDisconnect(connection_->getHDBC()), *handler_, SQL_NULL_HSTMT);
    } catch (const CCOLogicException& exception) {
      reportException(exception);
    } catch (...) {
    }
    try {
      connection_->freeConnect(*handler_);
    } catch (const CCOLogicException& exception) {
      reportException(exception);
    } catch (...) {
    }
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
  // A destructor reports a broken handle instead of throwing it (message 2: where it was thrown).
  void reportException(const CCOLogicException& exception) const noexcept {
    try {
      UFCUtility::reportAppError(*handler_, ICOErrorHandler::ecoError, 2,
                                 exception.getFileName(), exception.getLineNumber());
    } catch (...) {
    }
  }

  ICOErrorHandler* handler_;
  CFCODBCConnection* connection_;
};
