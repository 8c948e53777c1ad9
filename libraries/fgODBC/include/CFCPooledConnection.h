#pragma once

#include "CCOLogicException.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "ICOErrorHandler.h"
#include "UFCGuardReport.h"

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
    UFCGuardReport::run(*handler_, [this] { pool_->releaseConnection(*connection_, *handler_, discard_); });
  }
  CFCPooledConnection(const CFCPooledConnection&) = delete;
  CFCPooledConnection& operator=(const CFCPooledConnection&) = delete;

  // The connection is closed when it goes back instead of being kept: its state is not known.
  void discard() { discard_ = true; }

  // Throws CCOLogicException when the acquire gave no connection.
  CFCODBCConnection& getConnection() const {
    if (connection_ == nullptr) throw CCOLogicException("CFCConnectionPool", 74);
    return *connection_;
  }

 private:
  CFCConnectionPool* pool_;
  ICOErrorHandler* handler_;
  CFCODBCConnection* connection_;
  bool discard_ = false;
};
