#pragma once

#include <ctime>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "ICOErrorHandler.h"

class CFDDmsConnection;
class CFDPoolCleaner;
class CFDPoolLock;
struct CFDPoolEntry;

// Keeps attached DMS connections between requests, keyed by logical database, user and
// password, and lends one at a time: the pool's lock is held from acquireConnection until the
// same thread's releaseConnection, so all pooled DMS work of the process is serialised. A
// cleaner thread detaches connections idle for more than 120 seconds.
class CFDDmsConnectionPool {
 public:
  using Clock = std::function<std::time_t()>;

  CFDDmsConnectionPool();
  // clock gives the time in whole seconds; the cleaner runs every cleanerPeriod ms and sees a
  // stop request within cleanerStep ms.
  explicit CFDDmsConnectionPool(Clock clock, int cleanerPeriod = 60000, int cleanerStep = 1000);
  // Frees what is left without detaching: the owner shuts the pool down first.
  ~CFDDmsConnectionPool();
  CFDDmsConnectionPool(const CFDDmsConnectionPool&) = delete;
  CFDDmsConnectionPool& operator=(const CFDDmsConnectionPool&) = delete;

  // Null after reporting why. On success the caller holds the pool's lock until it releases
  // the connection; the holder may acquire again, and each acquire needs its release. Waits for
  // the lock without limit, or at most waitMilliseconds when that is not negative.
  // connectString is not used.
  CFDDmsConnection* acquireConnection(const std::string& database, const std::string& userId,
                                      const std::string& password, const std::string& connectString,
                                      ICOErrorHandler& handler, int waitMilliseconds = -1);
  // Gives the connection back and unlocks the pool once. A connection on which a call failed is
  // detached instead of kept by the outermost release of its thread. Throws CCOLogicException
  // for a connection the pool does not hold.
  void releaseConnection(CFDDmsConnection& connection, ICOErrorHandler& handler);
  // Detaches connections idle for more than 120 s.
  void cleanPool();
  // Stops the cleaner and detaches every connection. Nothing may be lent or waiting.
  void shutDown(ICOErrorHandler& handler);
  // Asks the cleaner to stop without waiting for it; shutDown waits. Under the same condition.
  void requestCleanerStop();

 private:
  using Entries = std::list<std::unique_ptr<CFDPoolEntry>>;

  // Re-entrant for its holder, and with a timed wait for the others.
  std::unique_ptr<CFDPoolLock> mutex_;
  Entries entries_;
  std::unique_ptr<CFDPoolCleaner> cleaner_;
  Clock clock_;
};
