#pragma once

#include "CCOLogicException.h"
#include "CFDDmsConnection.h"
#include "CFDDmsConnectionPool.h"
#include "UFCGuardReport.h"
#include "ICOErrorHandler.h"

// A connection borrowed from the DMS pool for one scope; giving it back on leaving also unlocks
// the pool.
class CFDPooledConnection {
 public:
  // connection is the result of pool.acquireConnection and may be null.
  CFDPooledConnection(CFDDmsConnectionPool& pool, ICOErrorHandler& handler, CFDDmsConnection* connection)
      : pool_(&pool), handler_(&handler), connection_(connection) {}
  ~CFDPooledConnection() {
    if (connection_ == nullptr) return;
    UFCGuardReport::run(*handler_, [this] { pool_->releaseConnection(*connection_, *handler_); });
  }
  // Copies would release the one connection, and unlock the pool, twice.
  CFDPooledConnection(const CFDPooledConnection&) = delete;
  CFDPooledConnection& operator=(const CFDPooledConnection&) = delete;

  bool hasConnection() const { return connection_ != nullptr; }
  // Throws CCOLogicException when the acquire gave no connection.
  CFDDmsConnection& getConnection() const {
    if (connection_ == nullptr) throw CCOLogicException("CFDDmsConnectionPool", 54);
    return *connection_;
  }

 private:
  CFDDmsConnectionPool* pool_;
  ICOErrorHandler* handler_;
  CFDDmsConnection* connection_;
};
