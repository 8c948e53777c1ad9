#pragma once

#include <cstdint>
#include <string>

#include "ICOErrorHandler.h"

// One attachment to a logical database of the DMS layer (a key of the "Databases" section of the
// maker's ini file), running one request at a time inside a transaction. Calling order: connect,
// startTransaction, a prepare, openRequest, fetch with getColumnData until fetch is false,
// closeRequest, more prepares or commitTransaction, disconnect. Calls out of that order throw
// CCOLogicException; failures of the DMS layer are reported to the handler.
class CFDDmsConnection {
 public:
  enum metadataType : int32_t { mdOther = 0, mdCatalogs = 1, mdSchemas = 2, mdTables = 3 };

  CFDDmsConnection();
  // Frees the connection's own memory only: callers disconnect first.
  ~CFDDmsConnection();
  // The connection owns its handles and column buffers; a copy would free them twice.
  CFDDmsConnection(const CFDDmsConnection&) = delete;
  CFDDmsConnection& operator=(const CFDDmsConnection&) = delete;

  // connectString is not used.
  bool connect(const std::string& database, const std::string& userId, const std::string& password,
               const std::string& connectString, ICOErrorHandler& handler);
  bool disconnect(ICOErrorHandler& handler);
  // How long the calls of this attachment wait for a database that someone else has locked
  // before they fail; milliseconds. Needs a connected connection (else throws).
  bool setQueryTimeout(int32_t milliseconds, ICOErrorHandler& handler);
  bool startTransaction(ICOErrorHandler& handler);
  bool commitTransaction(ICOErrorHandler& handler);
  // A text that starts with "!" is sent without it and unchanged; otherwise it is wrapped in
  // braces when the database asked for them.
  bool prepareSqlRequest(const std::string& sql, ICOErrorHandler& handler);
  // An empty catalog or schema means any.
  bool prepareMetaDataTablesRequest(const std::string& catalog, const std::string& schema,
                                    metadataType type, ICOErrorHandler& handler);
  bool prepareMetaDataTableColumnsRequest(const std::string& catalog, const std::string& schema,
                                          const std::string& table, ICOErrorHandler& handler);
  bool openRequest(ICOErrorHandler& handler);
  // True while a row was fetched.
  bool fetch(ICOErrorHandler& handler);
  // Result columns of the prepared request; 0 when none is prepared.
  int getNbColumns() const;
  // The text of column (from 0) of the current row; valid between a true fetch and the next
  // fetch or closeRequest.
  void getColumnData(int column, std::string& text, bool& isNull, ICOErrorHandler& handler) const;
  void closeRequest(ICOErrorHandler& handler);
  bool supportsMetadataCall() const;
  // Set once a call of the DMS layer failed on this connection; never cleared. The pool does not
  // lend such a connection again.
  bool getConnectionError() const;

 private:
  struct State;

  bool check(int32_t code, ICOErrorHandler::Severity severity, ICOErrorHandler& handler) const;
  void giveColumnBuffers();
  void freeColumnBuffers();

  State* state_;
  bool useBraces_;
  bool metadataSupported_;
  mutable bool connectionError_;
};
