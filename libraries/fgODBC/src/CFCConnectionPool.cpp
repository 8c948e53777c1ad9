#include "CFCConnectionPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <optional>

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
bool reachesServer(CFCODBCConnection& connection, ICOErrorHandler& handler,
                   uint32_t timeoutSeconds) {
  SQLHSTMT hstmt = SQL_NULL_HSTMT;
  if (!connection.odbcCallSuccess(SQLAllocStmt(connection.getHDBC(), &hstmt), handler,
                                  SQL_NULL_HSTMT)) {
    return false;
  }
  if (timeoutSeconds != 0) {
    connection.odbcCall(SQLSetStmtOption(hstmt, SQL_QUERY_TIMEOUT, timeoutSeconds), handler, hstmt);
  }
  // The list of table types: the cheapest catalog call that drivers answer from the server.
  SQLCHAR empty[] = "";
  SQLCHAR allTypes[] = SQL_ALL_TABLE_TYPES;
  const bool answered = connection.odbcCallSuccess(
      SQLTables(hstmt, empty, 0, empty, 0, empty, 0, allTypes, SQL_NTS), handler, hstmt);
  connection.odbcCall(SQLFreeStmt(hstmt, SQL_DROP), handler, hstmt);
  return answered;
}

// What is left of a wait that ends at end, in whole seconds rounded up; 0 (the drivers' "no
// limit") when there is no end.
uint32_t secondsLeft(const std::optional<std::chrono::steady_clock::time_point>& end) {
  if (!end) return 0;
  const auto left = std::chrono::ceil<std::chrono::seconds>(*end - std::chrono::steady_clock::now());
  return static_cast<uint32_t>(std::max<std::chrono::seconds::rep>(left.count(), 1));
}

// The same in milliseconds, at least 1; 0 when there is no end.
uint32_t millisecondsLeft(const std::optional<std::chrono::steady_clock::time_point>& end) {
  if (!end) return 0;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*end - std::chrono::steady_clock::now());
  return static_cast<uint32_t>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 1, UINT32_MAX));
}

}  // namespace

CFCPoolCleaner::~CFCPoolCleaner() {
  if (!isStarted()) return;
  try {
    stop();
  } catch (...) {
    // Called from its own work call: the base class lets the thread go.
  }
}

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

bool CFCConnectionPool::setMaxODBCConnectionsPerDSN(uint32_t count) {
  // Every later data source would fail to make its semaphore.
  if (count == 0 || count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  maxConnectionsPerDSN.store(count);
  return true;
}

uint32_t CFCConnectionPool::getMaxODBCConnectionsPerDSN() { return maxConnectionsPerDSN.load(); }

void CFCConnectionPool::setODBCConnectionTimeout(uint32_t seconds) {
  connectionTimeout.store(seconds);
}

bool CFCConnectionPool::acquirePoolSemaphore(const std::string& dsn, int waitMilliseconds,
                                             const Wanted& wanted, CFCPoolEntry*& reserved) {
  CFCPoolSemaphore* poolSemaphore = nullptr;
  {
    FCLock lock(mutex_);
    if (!cleaner_->isStarted()) cleaner_->start();
    auto found = semaphores_.find(dsn);
    if (found == semaphores_.end()) {
      const int maximum = static_cast<int>(maxConnectionsPerDSN.load());
      found = semaphores_.emplace(dsn, std::make_unique<CFCPoolSemaphore>(maximum)).first;
    }
    poolSemaphore = found->second.get();
    ++poolSemaphore->count;
    // A free unit is taken at once, and the idle connection with it, in one hold of the lock.
    if (poolSemaphore->semaphore.acquire(0)) {
      reserved = reserveIdleEntry(wanted);
      return true;
    }
  }
  // Outside the lock, so that one data source's callers never hold up another's. The count
  // taken above keeps the semaphore alive while waiting.
  const bool taken = poolSemaphore->semaphore.acquire(waitMilliseconds);
  FCLock lock(mutex_);
  if (!taken) {
    --poolSemaphore->count;
    return false;
  }
  reserved = reserveIdleEntry(wanted);
  return true;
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

std::unique_ptr<CFCPoolEntry> CFCConnectionPool::takeEntry(const CFCPoolEntry& entry) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->get() != &entry) continue;
    std::unique_ptr<CFCPoolEntry> taken = std::move(*it);
    entries_.erase(it);
    return taken;
  }
  return nullptr;
}

// The pool's lock guards only the lists: checking a kept connection and connecting talk to the
// server and run outside it, on an entry that is marked busy (so nobody else lends it) or not
// yet in the list.
CFCODBCConnection* CFCConnectionPool::acquireConnection(const std::string& dsn,
                                                        const std::string& userId,
                                                        const std::string& password,
                                                        const std::string& connectString,
                                                        ICOErrorHandler& handler,
                                                        int waitMilliseconds) {
  const Wanted wanted{dsn, userId, password, connectString};
  // The limit also bounds checking a kept connection and making a new one, where drivers keep it.
  std::optional<std::chrono::steady_clock::time_point> end;
  if (waitMilliseconds >= 0) {
    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
  }
  CFCPoolEntry* reserved = nullptr;
  if (!acquirePoolSemaphore(dsn, waitMilliseconds, wanted, reserved)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_POOL_WAIT_EXPIRED,
                               dsn.c_str());
    return nullptr;
  }
  try {
    if (reserved != nullptr && revalidate(*reserved, handler, secondsLeft(end))) {
      return &reserved->connection;
    }
    return lendNewConnection(dsn, userId, password, connectString, handler, secondsLeft(end),
                             millisecondsLeft(end));
  } catch (...) {
    FCLock lock(mutex_);
    releasePoolSemaphore(dsn);
    throw;
  }
}

CFCPoolEntry* CFCConnectionPool::reserveIdleEntry(const Wanted& wanted) {
  for (const auto& entry : entries_) {
    if (entry->busy ||
        !matches(*entry, wanted.dsn, wanted.userId, wanted.password, wanted.connectString)) {
      continue;
    }
    entry->busy = true;
    return entry.get();
  }
  return nullptr;
}

bool CFCConnectionPool::revalidate(CFCPoolEntry& entry, ICOErrorHandler& handler,
                                   uint32_t timeoutSeconds) {
  bool works = false;
  try {
    works = entry.connection.setTransactionRead(handler) &&
            reachesServer(entry.connection, handler, timeoutSeconds);
  } catch (...) {
    FCLock lock(mutex_);
    entry.busy = false;
    throw;
  }
  if (works) return true;
  // A kept connection that no longer works is replaced, not retried.
  std::unique_ptr<CFCPoolEntry> failed;
  {
    FCLock lock(mutex_);
    failed = takeEntry(entry);
  }
  if (failed) closeConnection(failed->connection, handler);
  return false;
}

CFCODBCConnection* CFCConnectionPool::lendNewConnection(const std::string& dsn,
                                                        const std::string& userId,
                                                        const std::string& password,
                                                        const std::string& connectString,
                                                        ICOErrorHandler& handler,
                                                        uint32_t timeoutSeconds,
                                                        uint32_t lockWaitMilliseconds) {
  auto entry = std::make_unique<CFCPoolEntry>(dsn, userId, password, connectString, clock_());
  CFCODBCConnection& connection = entry->connection;
  bool ready = connection.connect(dsn, userId, password, connectString, handler, timeoutSeconds,
                                  lockWaitMilliseconds);
  if (ready && !connection.setTransactionRead(handler)) {
    closeConnection(connection, handler);
    ready = false;
  }
  FCLock lock(mutex_);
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
  std::unique_ptr<CFCPoolEntry> closing;
  {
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
        closing = std::move(*it);
        entries_.erase(it);
      }
      break;
    }
  }
  // Out of the list, the connection is this call's alone: closing it holds up nobody.
  if (closing) closeConnection(closing->connection, handler);
}

void CFCConnectionPool::cleanPool() {
  CCONullErrorHandler handler;
  Entries closing;
  {
    FCLock lock(mutex_);
    const std::time_t now = clock_();
    const std::time_t timeout = static_cast<std::time_t>(connectionTimeout.load());
    for (auto it = entries_.begin(); it != entries_.end();) {
      CFCPoolEntry& entry = **it;
      if (entry.busy || now - entry.lastRelease <= timeout) {
        ++it;
        continue;
      }
      closing.push_back(std::move(*it));
      it = entries_.erase(it);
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
  // Closing talks to the server; the connections are out of the list and nobody else's.
  for (auto& entry : closing) closeConnection(entry->connection, handler);
}

void CFCConnectionPool::requestCleanerStop() { cleaner_->requestStop(); }

void CFCConnectionPool::shutDown(ICOErrorHandler& handler) {
  if (cleaner_->isStarted()) cleaner_->stop();
  FCLock lock(mutex_);
  Entries closing;
  closing.swap(entries_);
  for (auto& entry : closing) closeConnection(entry->connection, handler);
  semaphores_.clear();
}
