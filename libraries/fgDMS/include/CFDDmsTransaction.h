#pragma once

#include "CFDDmsConnection.h"
#include "UFCGuardReport.h"
#include "ICOErrorHandler.h"

// Starts a transaction for one scope and commits it on leaving, when it was started.
class CFDDmsTransaction {
 public:
  CFDDmsTransaction(CFDDmsConnection& connection, ICOErrorHandler& handler)
      : connection_(&connection), handler_(&handler), started_(connection.startTransaction(handler)) {}
  ~CFDDmsTransaction() {
    if (!started_) return;
    UFCGuardReport::run(*handler_, [this] { connection_->commitTransaction(*handler_); });
  }
  // Copies would commit the one transaction twice.
  CFDDmsTransaction(const CFDDmsTransaction&) = delete;
  CFDDmsTransaction& operator=(const CFDDmsTransaction&) = delete;

  bool isStarted() const { return started_; }

 private:
  CFDDmsConnection* connection_;
  ICOErrorHandler* handler_;
  bool started_;
};
