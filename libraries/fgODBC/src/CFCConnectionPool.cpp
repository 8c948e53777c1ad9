#include "CFCConnectionPool.h"

#include <atomic>

#include <sql.h>
#include <sqlext.h>

#include "CCOLogicException.h"
#include "CCONullErrorHandler.h"
#include "CFCPoolParts.h"
#include "FCMessageIds.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"

namespace {

std::atomic<uint32_t> maxConnectionsPerDSN{10};
std::atomic<uint32_t> connectionTimeout{180};

std::time_t systemClock() { return std::time(nullptr); }

bool matches(const CFCPoolEntry& entry, const std::string& dsn, const std::string& userId,
             const std::string& password, const std::string& connectString) {
  // The password is a secret, not a name: it must be the very same bytes.
  return UCOStringUtils::cmpNoCase(entry.dsn, dsn) &&
         UCOStringUtils::cmpNoCase(entry.userId, userId) && entry.password == password &&
         UCOStringUtils::cmpNoCase(entry.connectString, connectString);
}

// Drivers may answer the options of setTransactionRead from what they remember, without asking
// the server, and so miss a connection the server has ended. A catalog call always asks it.
bool reachesServer(CFCODBCConnection& connection, ICOErrorHandler& handler) {
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  if (!connection.odbcCallSuccess(SQLAllocStmt(connection.getHDBC(), &hstmt), handler,
                                  SQL_NULL_HSTMT)) {
    return false;
  }
  // The list of table types: the cheapest catalog call that drivers answer from the server.
  SQLCHAR empty[] = "";
  SQLCHAR allTypes[] = SQL_ALL_TABLE_TYPES;
  const bool answered = connection.odbcCallSuccess(
      SQLTables(hstmt, empty, 0, empty, 0, empty, 0, allTypes, SQL_NTS), handler, hstmt);
  connection.odbcCall(SQLFreeStmt(hstmt, SQL_DROP), handler, hstmt);
  return answered;
}

}  // namespace

void CFCPoolCleaner::doWork() {
  if (pool_ == nullptr) throw CCOLogicException("CFCPoolCleaner", 28);
  pool_->cleanPool();
}

CFCConnectionPool::CFCConnectionPool() : CFCConnectionPool(&systemClock) {}

CFCConnectionPool::CFCConnectionPool(Clock clock, int cleanerPeriod, int cleanerStep)
    : cleaner_(std::make_unique<CFCPoolCleaner>(this, cleanerPeriod, cleanerStep)),
      clock_(std::move(clock)) {}

CFCConnectionPool::~CFCConnectionPool() {
  // The cleaner must not outlive the entries it cleans.
  cleaner_.reset();
}

void CFCConnectionPool::setMaxODBCConnectionsPerDSN(uint32_t count) {
  maxConnectionsPerDSN.store(count);
}

void CFCConnectionPool::setODBCConnectionTimeout(uint32_t seconds) {
  connectionTimeout.store(seconds);
}

void CFCConnectionPool::acquirePoolSemaphore(const std::string& dsn) {
  CFCPoolSemaphore* poolSemaphore = nullptr;
  {
    FCLock lock(mutex_);
    auto found = semaphores_.find(dsn);
    if (found == semaphores_.end()) {
      const int maximum = static_cast<int>(maxConnectionsPerDSN.load());
      found = semaphores_.emplace(dsn, std::make_unique<CFCPoolSemaphore>(maximum)).first;
    }
    poolSemaphore = found->second.get();
    ++poolSemaphore->count;
  }
  // Outside the lock, so that one data source's callers never hold up another's. The count
  // taken above keeps the semaphore alive while waiting.
  poolSemaphore->semaphore.acquire(-1);
}

void CFCConnectionPool::releasePoolSemaphore(const std::string& dsn) {
  const auto found = semaphores_.find(dsn);
  if (found == semaphores_.end()) return;
  --found->second->count;
  found->second->semaphore.release(1);
}

void CFCConnectionPool::closeConnection(CFCODBCConnection& connection, ICOErrorHandler& handler) {
  connection.disconnect(handler);
}

CFCODBCConnection* CFCConnectionPool::acquireConnection(const std::string& dsn,
                                                        const std::string& userId,
                                                        const std::string& password,
                                                        const std::string& connectString,
                                                        ICOErrorHandler& handler) {
  acquirePoolSemaphore(dsn);
  FCLock lock(mutex_);
  try {
    if (!cleaner_->isStarted()) cleaner_->start();
    CFCODBCConnection* connection =
        lendIdleConnection(dsn, userId, password, connectString, handler);
    if (connection != nullptr) return connection;
    return lendNewConnection(dsn, userId, password, connectString, handler);
  } catch (...) {
    releasePoolSemaphore(dsn);
    throw;
  }
}

CFCODBCConnection* CFCConnectionPool::lendIdleConnection(const std::string& dsn,
                                                         const std::string& userId,
                                                         const std::string& password,
                                                         const std::string& connectString,
                                                         ICOErrorHandler& handler) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    CFCPoolEntry& entry = **it;
    if (entry.busy || !matches(entry, dsn, userId, password, connectString)) continue;
    if (entry.connection.setTransactionRead(handler) && reachesServer(entry.connection, handler)) {
      entry.busy = true;
      return &entry.connection;
    }
    // A kept connection that no longer works is replaced, not retried.
    std::unique_ptr<CFCPoolEntry> failed = std::move(*it);
    entries_.erase(it);
    closeConnection(failed->connection, handler);
    return nullptr;
  }
  return nullptr;
}

CFCODBCConnection* CFCConnectionPool::lendNewConnection(const std::string& dsn,
                                                        const std::string& userId,
                                                        const std::string& password,
                                                        const std::string& connectString,
                                                        ICOErrorHandler& handler) {
  auto entry = std::make_unique<CFCPoolEntry>(dsn, userId, password, connectString, clock_());
  CFCODBCConnection& connection = entry->connection;
  bool ready = connection.connect(dsn, userId, password, connectString, handler);
  if (ready && !connection.setTransactionRead(handler)) {
    closeConnection(connection, handler);
    ready = false;
  }
  if (!ready) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_ODBC_CONNECT_FAILED,
                               dsn.c_str());
    releasePoolSemaphore(dsn);
    return nullptr;
  }
  entry->busy = true;
  entries_.push_back(std::move(entry));
  return &connection;
}

void CFCConnectionPool::releaseConnection(CFCODBCConnection& connection,
                                          ICOErrorHandler& handler, bool discard) {
  FCLock lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    CFCPoolEntry& entry = **it;
    if (&entry.connection != &connection) continue;
    // A second release of the same loan must not hand back a unit it no longer holds.
    if (!entry.busy) return;
    entry.busy = false;
    entry.lastRelease = clock_();
    releasePoolSemaphore(entry.dsn);
    if (discard || connection.getConnectionError()) {
      std::unique_ptr<CFCPoolEntry> closing = std::move(*it);
      entries_.erase(it);
      closeConnection(closing->connection, handler);
    }
    return;
  }
}

void CFCConnectionPool::cleanPool() {
  CCONullErrorHandler handler;
  FCLock lock(mutex_);
  const std::time_t now = clock_();
  const std::time_t timeout = static_cast<std::time_t>(connectionTimeout.load());
  for (auto it = entries_.begin(); it != entries_.end();) {
    CFCPoolEntry& entry = **it;
    if (entry.busy || now - entry.lastRelease <= timeout) {
      ++it;
      continue;
    }
    std::unique_ptr<CFCPoolEntry> closing = std::move(*it);
    it = entries_.erase(it);
    closeConnection(closing->connection, handler);
  }
  for (auto it = semaphores_.begin(); it != semaphores_.end();) {
    bool needed = it->second->count != 0;
    for (const auto& entry : entries_) {
      if (needed) break;
      needed = UCOStringUtils::cmpNoCase(entry->dsn, it->first);
    }
    it = needed ? std::next(it) : semaphores_.erase(it);
  }
}

void CFCConnectionPool::shutDown(ICOErrorHandler& handler) {
  if (cleaner_->isStarted()) cleaner_->stop();
  FCLock lock(mutex_);
  Entries closing;
  closing.swap(entries_);
  for (auto& entry : closing) closeConnection(entry->connection, handler);
  semaphores_.clear();
}
