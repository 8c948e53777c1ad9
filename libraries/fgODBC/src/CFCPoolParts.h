#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "ACOSleeperThread.h"
#include "CCOSemaphore.h"
#include "CFCODBCConnection.h"

class CFCConnectionPool;

// One kept connection with the values of the acquire that made it.
struct CFCPoolEntry {
  CFCPoolEntry(const std::string& dsn, const std::string& userId, const std::string& password,
               const std::string& connectString, std::time_t now)
      : dsn(dsn), userId(userId), password(password), connectString(connectString),
        lastRelease(now) {}

  std::string dsn;
  std::string userId;
  std::string password;
  std::string connectString;
  CFCODBCConnection connection;
  bool busy = false;
  std::time_t lastRelease;
};

// The limit of one data source: count is the callers that hold or wait for a unit.
struct CFCPoolSemaphore {
  explicit CFCPoolSemaphore(int maximum) : semaphore(maximum) {}

  int32_t count = 0;
  CCOSemaphore semaphore;
};

class CFCPoolCleaner : public ACOSleeperThread {
 public:
  CFCPoolCleaner(CFCConnectionPool* pool, int period, int step)
      : ACOSleeperThread(period, step), pool_(pool) {}
  // Stops the thread while this object can still make its work calls.
  ~CFCPoolCleaner() override;

 protected:
  void doWork() override;

 private:
  CFCConnectionPool* pool_;
};

// Holds a CCOMutex for one scope.
class FCLock {
 public:
  explicit FCLock(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  ~FCLock() { mutex_.release(); }
  FCLock(const FCLock&) = delete;
  FCLock& operator=(const FCLock&) = delete;

 private:
  CCOMutex& mutex_;
};
