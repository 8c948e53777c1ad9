#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "CCOMutex.h"
#include "ICOErrorHandler.h"
#include "less_i_string.h"

class CFCODBCConnection;
class CFCPoolCleaner;
struct CFCPoolEntry;
struct CFCPoolSemaphore;

// Keeps open ODBC connections between requests. A connection is lent to one caller between
// acquireConnection and releaseConnection; idle ones are checked before they are lent again
// and closed by a cleaner thread once they have been idle longer than the time-out. The number
// lent at once is limited per data source name.
class CFCConnectionPool {
 public:
  using Clock = std::function<std::time_t()>;

  CFCConnectionPool();
  // clock gives the time in whole seconds; the cleaner runs every cleanerPeriod ms and sees a
  // stop request within cleanerStep ms.
  explicit CFCConnectionPool(Clock clock, int cleanerPeriod = 60000, int cleanerStep = 1000);
  // Frees what is left without disconnecting: the owner shuts the pool down first.
  ~CFCConnectionPool();
  CFCConnectionPool(const CFCConnectionPool&) = delete;
  CFCConnectionPool& operator=(const CFCConnectionPool&) = delete;

  // Waits while the data source has its maximum of connections lent: without limit, or at most
  // waitMilliseconds when that is not negative; what is left of that then also bounds checking
  // a kept connection and connecting, where the driver keeps such limits, and the lock wait of a
  // new connection to a driver that keeps no other (UFCLockWait). Null after reporting
  // why; the connection stays the pool's. Checking and connecting run outside the pool's lock.
  CFCODBCConnection* acquireConnection(const std::string& dsn, const std::string& userId,
                                       const std::string& password,
                                       const std::string& connectString,
                                       ICOErrorHandler& handler, int waitMilliseconds = -1);
  // Gives a lent connection back; discard (or an error seen on the connection) closes it.
  // A connection the pool has not lent changes nothing.
  void releaseConnection(CFCODBCConnection& connection, ICOErrorHandler& handler, bool discard);
  // Closes idle connections past the time-out and drops the semaphores nobody needs.
  void cleanPool();
  // Stops the cleaner and closes every connection. Nothing may be lent or waiting.
  void shutDown(ICOErrorHandler& handler);
  // Asks the cleaner to stop without waiting for it; shutDown waits. Under the same condition.
  void requestCleanerStop();

  // A count of 0, or one above what a semaphore can count, is refused: false, and the maximum
  // stays as it was.
  static bool setMaxODBCConnectionsPerDSN(uint32_t count);
  static uint32_t getMaxODBCConnectionsPerDSN();
  static void setODBCConnectionTimeout(uint32_t seconds);

 private:
  using Entries = std::list<std::unique_ptr<CFCPoolEntry>>;

  // The values of one acquire.
  struct Wanted {
    const std::string& dsn;
    const std::string& userId;
    const std::string& password;
    const std::string& connectString;
  };

  // Takes a unit of the data source and, with it, reserves the first idle matching entry (null
  // when there is none). False when the wait ran out.
  bool acquirePoolSemaphore(const std::string& dsn, int waitMilliseconds, const Wanted& wanted,
                            CFCPoolEntry*& reserved);
  void releasePoolSemaphore(const std::string& dsn);
  // Called with the lock held.
  CFCPoolEntry* reserveIdleEntry(const Wanted& wanted);
  // Checks a reserved entry outside the lock; one that fails is closed and forgotten.
  // timeoutSeconds 0: no limit.
  bool revalidate(CFCPoolEntry& entry, ICOErrorHandler& handler, uint32_t timeoutSeconds);
  CFCODBCConnection* lendNewConnection(const std::string& dsn, const std::string& userId,
                                       const std::string& password,
                                       const std::string& connectString,
                                       ICOErrorHandler& handler, uint32_t timeoutSeconds,
                                       uint32_t lockWaitMilliseconds);
  std::unique_ptr<CFCPoolEntry> takeEntry(const CFCPoolEntry& entry);
  static void closeConnection(CFCODBCConnection& connection, ICOErrorHandler& handler);

  Entries entries_;
  std::map<std::string, std::unique_ptr<CFCPoolSemaphore>, less_i_string> semaphores_;
  std::unique_ptr<CFCPoolCleaner> cleaner_;
  CCOMutex mutex_;
  Clock clock_;
};
