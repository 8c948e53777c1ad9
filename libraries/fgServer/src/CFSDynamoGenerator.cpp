#include "CFSDynamoGenerator.h"

#include <limits>
#include <optional>

#include <sql.h>
#include <sqlext.h>

#include "CCOLogicException.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "CFCODBCStatement.h"
#include "CFCPooledConnection.h"
#include "CFDDmsConnection.h"
#include "CFDDmsConnectionPool.h"
#include "CFDDmsRequest.h"
#include "CFDDmsTransaction.h"
#include "CFDPooledConnection.h"
#include "CFSDmsRowBuffer.h"
#include "CFSODBCRowBuffer.h"
#include "CFSQueryWatch.h"
#include "CFSRequest.h"
#include "CFSTextGenerator.h"
#include "FSMessageIds.h"
#include "IFGDynamo.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"
#include "UFSQueryTimeout.h"
#include "UFSServerObjects.h"

namespace {

const std::string kDmsPrefix = "DMS:";
// The longest wait of the database layer, taken for "no limit".
constexpr int32_t kDmsNoLimit = std::numeric_limits<int32_t>::max();

// Detaches the row buffer from the text generator on every way out; the row number stays.
class RowBufferScope {
 public:
  RowBufferScope(CFSTextGenerator& generator, IFSRowBuffer& rows) : generator_(generator) {
    generator_.setRowBuffer(&rows);
  }
  ~RowBufferScope() { generator_.setRowBuffer(nullptr); }
  RowBufferScope(const RowBufferScope&) = delete;
  RowBufferScope& operator=(const RowBufferScope&) = delete;

 private:
  CFSTextGenerator& generator_;
};

// Expands the row template for the next row and appends it.
bool appendRow(CFSTextGenerator& generator, const std::string& rowTemplate, std::string& out) {
  generator.setRowNumber(generator.getRowNumber() + 1);
  std::string row;
  if (!generator.expand(row, rowTemplate, false)) return false;
  out += row;
  return true;
}

}  // namespace

bool CFSDynamoGenerator::generate(std::string& out) {
  out.clear();
  CFSTextGenerator generator(*request_);
  const std::string& dsn = dynamo_->getDSN();
  std::string header;
  if (dsn.empty()) {
    std::string row;
    std::string footer;
    if (!generator.expand(header, dynamo_->getDataHeader(), false)) return false;
    if (!generator.expand(row, dynamo_->getDataRowFmt(), false)) return false;
    if (!generator.expand(footer, dynamo_->getDataFooter(), false)) return false;
    out = header + row + footer;
    return true;
  }
  std::string sql;
  if (!generator.expand(sql, dynamo_->getSQL(), true)) return false;
  if (!generator.expand(header, dynamo_->getDataHeader(), false)) return false;
  out = header;
  const bool dms = dsn.size() >= kDmsPrefix.size() &&
                   UCOStringUtils::nCmpNoCase(dsn, kDmsPrefix, static_cast<unsigned>(kDmsPrefix.size()));
  // The limit runs from here: the wait for a pooled connection is part of the dynamo's wait.
  const CFSQueryDeadline deadline;
  const bool ran = dms ? runDms(generator, dsn.substr(kDmsPrefix.size()), sql, deadline, out)
                       : runOdbc(generator, sql, deadline, out);
  if (!ran) {
    if (deadline.hasPassed()) {
      UFCUtility::reportAppError(request_->getErrorHandler(), ICOErrorHandler::ecoError, FS_MSG_QUERY_TIMED_OUT,
                                 dynamo_->getName().c_str(), static_cast<int>(deadline.getSeconds()));
    }
    return false;
  }
  std::string footer;
  if (!generator.expand(footer, dynamo_->getDataFooter(), false)) return false;
  out += footer;
  return true;
}

bool CFSDynamoGenerator::runOdbc(CFSTextGenerator& generator, const std::string& sql,
                                 const CFSQueryDeadline& deadline, std::string& out) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  CFCConnectionPool& pool = UFSServerObjects::odbcPool();
  CFCODBCConnection* connection =
      pool.acquireConnection(dynamo_->getDSN(), dynamo_->getUserID(), dynamo_->getPassword(),
                             dynamo_->getConnectString(), handler, deadline.remainingMilliseconds());
  CFCPooledConnection pooled(pool, handler, connection);
  if (connection == nullptr) return false;  // the pool has reported why
  CFCODBCStatement statement(*connection, handler);
  const SQLHSTMT hstmt = statement.getHSTMT();
  std::optional<CFSQueryWatch> watch;
  if (deadline.isLimited()) {
    // What is left of the limit; a driver that cannot keep it says so in its diagnostics.
    connection->odbcCall(SQLSetStmtOption(hstmt, SQL_QUERY_TIMEOUT, deadline.remainingSeconds()), handler, hstmt);
    // For the drivers that keep no time-out but end a cancelled statement. Ended (above the
    // statement) before the statement is dropped.
    watch.emplace(deadline.getEnd(), [hstmt] { SQLCancel(hstmt); });
  }
  // A statement that overran leaves the connection in a state nobody knows: it is not lent again.
  const auto overran = [&] {
    if (!deadline.hasPassed() && !(watch && watch->hasFired())) return false;
    pooled.discard();
    return true;
  };
  // The calls that may run long; the others are answered from what the driver holds.
  const auto cancellable = [&watch](auto call) { return watch ? watch->during(call) : call(); };
  if (overran()) return false;
  std::string text = sql;
  const SQLRETURN executed = cancellable([&] {
    return SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
  });
  if (!connection->odbcCallSuccess(executed, handler, hstmt)) {
    overran();
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, FS_MSG_SQL_FAILED, sql.c_str());
    return false;
  }
  if (overran()) return false;
  const std::string& rowTemplate = dynamo_->getDataRowFmt();
  if (rowTemplate.empty()) return true;

  SQLSMALLINT columns = 0;
  if (!connection->odbcCallSuccess(SQLNumResultCols(hstmt, &columns), handler, hstmt)) {
    throw CCOLogicException("CFSDynamoGenerator", __LINE__);
  }
  CFSODBCRowBuffer rows;
  for (SQLUSMALLINT column = 1; column <= static_cast<SQLUSMALLINT>(columns); ++column) {
    CFSODBCRowBuffer::Binding& binding = rows.addBinding();
    if (!connection->odbcCallSuccess(SQLBindCol(hstmt, column, binding.cType, binding.value,
                                                sizeof binding.value, &binding.indicator),
                                     handler, hstmt)) {
      throw CCOLogicException("CFSDynamoGenerator", __LINE__);
    }
  }
  RowBufferScope scope(generator, rows);
  for (;;) {
    // A driver that fetches row by row keeps the limit for each fetch alone, not for all of them.
    if (overran()) return false;
    const SQLRETURN fetched = connection->odbcCall(cancellable([hstmt] { return SQLFetch(hstmt); }), handler, hstmt);
    // A cancelled fetch may end quietly, as if the rows had ended.
    if (overran()) return false;
    if (fetched == SQL_NO_DATA) return true;
    // A failed fetch must not pass for the end of the rows: the list would be silently short.
    if (fetched != SQL_SUCCESS && fetched != SQL_SUCCESS_WITH_INFO) return false;
    if (!appendRow(generator, rowTemplate, out)) return false;
  }
}

bool CFSDynamoGenerator::runDms(CFSTextGenerator& generator, const std::string& database, const std::string& sql,
                                const CFSQueryDeadline& deadline, std::string& out) {
  ICOErrorHandler& handler = request_->getErrorHandler();
  CFDDmsConnectionPool& pool = UFSServerObjects::dmsPool();
  CFDPooledConnection pooled(pool, handler,
                             pool.acquireConnection(database, dynamo_->getUserID(), dynamo_->getPassword(),
                                                    dynamo_->getConnectString(), handler,
                                                    deadline.remainingMilliseconds()));
  if (!pooled.hasConnection()) return false;
  CFDDmsConnection& connection = pooled.getConnection();
  // A kept connection keeps the wait of the dynamo before: every dynamo sets its own.
  const int waitMilliseconds = deadline.remainingMilliseconds();
  if (!connection.setQueryTimeout(waitMilliseconds < 0 ? kDmsNoLimit : waitMilliseconds, handler)) return false;
  CFDDmsTransaction transaction(connection, handler);
  if (!transaction.isStarted()) return false;
  if (!connection.prepareSqlRequest(sql, handler)) return false;
  CFDDmsRequest request(connection, handler);
  if (!request.isOpened()) return false;
  CFSDmsRowBuffer rows(connection);
  RowBufferScope scope(generator, rows);
  const std::string& rowTemplate = dynamo_->getDataRowFmt();
  while (connection.fetch(handler)) {
    // The database layer has no cancel: the limit holds between rows.
    if (deadline.hasPassed()) return false;
    if (!appendRow(generator, rowTemplate, out)) return false;
  }
  // fetch is false at the end of the rows and on an error alike; only the error marks the
  // connection.
  return !connection.getConnectionError();
}
