/*
 * Collects error notifications in the order they arrive, so that a test can ask afterwards what
 * was reported. notify turns each one into a record, and the query methods scan those records
 * without changing them. Nothing locks the list, so notifications and queries must not overlap
 * between threads.
 */
#pragma once

#include <string>
#include <vector>

#include "CFCODBCErrorContext.h"
#include "ICOErrorHandler.h"

// An error handler that keeps every notification with the ODBC detail that came with it.
class RecordingErrorHandler : public ICOErrorHandler {
 public:
  struct Record {
    std::string message;
    Severity severity;
    bool hasOdbcContext;
    ODBCSqlState sqlState;
    int32_t nativeError;
  };

  bool notify(const char* message, Severity severity, ICOErrorContext* context) override {
    Record record{message, severity, false, eODBCS1000, 0};
    // A null context or one of another type fails the cast, and the record keeps its defaults: no
    // ODBC context, eODBCS1000 and 0.
    if (const auto* odbc = dynamic_cast<CFCODBCErrorContext*>(context)) {
      record.hasOdbcContext = true;
      record.sqlState = odbc->getSqlState();
      record.nativeError = odbc->getNativeError();
    }
    records.push_back(record);
    return true;
  }

  int count(const std::string& message) const {
    int n = 0;
    for (const auto& record : records) n += record.message == message ? 1 : 0;
    return n;
  }
  bool hasState(ODBCSqlState state) const {
    for (const auto& record : records) {
      // Without the hasOdbcContext test, a plain message would match eODBCS1000 through its
      // default.
      if (record.hasOdbcContext && record.sqlState == state) return true;
    }
    return false;
  }
  bool hasError() const {
    for (const auto& record : records) {
      if (record.severity >= ecoError) return true;
    }
    return false;
  }
  std::string all() const {
    std::string text;
    for (const auto& record : records) text += record.message + "\n";
    return text;
  }

  std::vector<Record> records;
};
