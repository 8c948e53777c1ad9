#pragma once

#include "CFDDmsConnection.h"
#include "UFCGuardReport.h"
#include "ICOErrorHandler.h"

// Opens the connection's prepared request for one scope and closes it on leaving, when it was
// opened.
class CFDDmsRequest {
 public:
  CFDDmsRequest(CFDDmsConnection& connection, ICOErrorHandler& handler)
      : connection_(&connection), handler_(&handler), opened_(connection.openRequest(handler)) {}
  ~CFDDmsRequest() {
    if (!opened_) return;
    UFCGuardReport::run(*handler_, [this] { connection_->closeRequest(*handler_); });
  }
  // Copies would close the one request twice.
  CFDDmsRequest(const CFDDmsRequest&) = delete;
  CFDDmsRequest& operator=(const CFDDmsRequest&) = delete;

  bool isOpened() const { return opened_; }

 private:
  CFDDmsConnection* connection_;
  ICOErrorHandler* handler_;
  bool opened_;
};
