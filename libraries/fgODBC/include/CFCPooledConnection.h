#pragma once

#include "CCOLogicException.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "UFCUtility.h"
#include "ICOErrorHandler.h"

// A connection borrowed from a pool for one scope, given back on leaving it. The pool itself
// closes a connection on which an error was seen.
class CFCPooledConnection {
 public:
  // connection is the result of pool.acquireConnection and may be null.
  CFCPooledConnection(CFCConnectionPool& pool, ICOErrorHandler& handler,
                      CFCODBCConnection* connection)
      : pool_(&pool), handler_(&handler), connection_(connection) {}
  ~CFCPooledConnection() {
    if (connection_ == nullptr) return;
    try {
      pool_->releaseConnection(*connection_, *handler_, false);
    } catch (const CCOLogicException& exception) {
      reportException(exception);
    } catch (...) {
    }
  }
  CFCPooledConnection(const CFCPooledConnection&) = delete;
  CFCPooledConnection& operator=(const CFCPooledConnection&) = delete;

  // Throws CCOLogicException when the acquire gave no connection.
  CFCODBCConnection& getConnection() const {
    if (connection_ == nullptr) throw CCOLogicException("CFCConnectionPool", 74);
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

  CFCConnectionPool* pool_;
  ICOErrorHandler* handler_;
  CFCODBCConnection* connection_;
};
