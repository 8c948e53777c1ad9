#pragma once

#include "CCOLogicException.h"
#include "CFDDmsConnection.h"
#include "UFCGuardReport.h"
#include "ICOErrorHandler.h"

// Owns a connection made with new for one scope: disconnects it (when its owner marked it
// connected) and deletes it on leaving.
class CFDDmsConnectionGuard {
 public:
  CFDDmsConnectionGuard(ICOErrorHandler& handler, CFDDmsConnection* connection)
      : handler_(&handler), connection_(connection), connected_(false) {}
  ~CFDDmsConnectionGuard() {
    if (connection_ != nullptr && connected_) {
      UFCGuardReport::run(*handler_, [this] { connection_->disconnect(*handler_); });
    }
    delete connection_;
  }
  // Copies would disconnect and delete the one connection twice.
  CFDDmsConnectionGuard(const CFDDmsConnectionGuard&) = delete;
  CFDDmsConnectionGuard& operator=(const CFDDmsConnectionGuard&) = delete;

  bool hasConnection() const { return connection_ != nullptr; }
  // Throws CCOLogicException when the guard holds no connection.
  CFDDmsConnection& getConnection() const {
    if (connection_ == nullptr) throw CCOLogicException("CFDDmsConnection", 70);
    return *connection_;
  }
  // Set by the owner after a successful connect.
  void setConnected(bool connected) { connected_ = connected; }
  bool isConnected() const { return connected_; }

 private:
  ICOErrorHandler* handler_;
  CFDDmsConnection* connection_;
  bool connected_;
};
