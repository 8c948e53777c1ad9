#include "CFDDmsConnectionPool.h"

#include "CCOLogicException.h"
#include "CCONullErrorHandler.h"
#include "CFDDmsConnection.h"
#include "CFDPoolCleaner.h"
#include "CFDPoolEntry.h"
#include "UCOStringUtils.h"

namespace {

constexpr std::time_t kIdleTimeout = 120;

// The database and the user compare without case; the password is a secret and must match
// byte for byte, so a wrong password never borrows another caller's attachment.
bool matches(const CFDPoolEntry& entry, const std::string& database, const std::string& userId,
             const std::string& password) {
  return UCOStringUtils::cmpNoCase(entry.database, database) && UCOStringUtils::cmpNoCase(entry.userId, userId) &&
         entry.password == password;
}

// Holds the pool's lock while an acquire works and gives it up unless the acquire succeeded.
class LockUnlessLent {
 public:
  explicit LockUnlessLent(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  ~LockUnlessLent() {
    if (!lent_) mutex_.release();
  }
  LockUnlessLent(const LockUnlessLent&) = delete;
  LockUnlessLent& operator=(const LockUnlessLent&) = delete;
  void lent() { lent_ = true; }

 private:
  CCOMutex& mutex_;
  bool lent_ = false;
};

}  // namespace

CFDDmsConnectionPool::CFDDmsConnectionPool() : CFDDmsConnectionPool([] { return std::time(nullptr); }) {}

CFDDmsConnectionPool::CFDDmsConnectionPool(Clock clock, int cleanerPeriod, int cleanerStep)
    : cleaner_(std::make_unique<CFDPoolCleaner>(this, cleanerPeriod, cleanerStep)), clock_(std::move(clock)) {}

CFDDmsConnectionPool::~CFDDmsConnectionPool() {
  // The cleaner works on the entries: it goes first.
  cleaner_.reset();
}

CFDDmsConnection* CFDDmsConnectionPool::acquireConnection(const std::string& database, const std::string& userId,
                                                          const std::string& password, const std::string&,
                                                          ICOErrorHandler& handler) {
  LockUnlessLent lock(mutex_);
  if (!cleaner_->isStarted()) cleaner_->start();
  for (const std::unique_ptr<CFDPoolEntry>& entry : entries_) {
    if (!matches(*entry, database, userId, password)) continue;
    entry->busy = true;
    lock.lent();
    return &entry->connection;
  }
  auto entry = std::make_unique<CFDPoolEntry>();
  if (!entry->connection.connect(database, userId, password, std::string(), handler)) return nullptr;
  entry->database = database;
  entry->userId = userId;
  entry->password = password;
  entry->busy = true;
  entries_.push_back(std::move(entry));
  lock.lent();
  return &entries_.back()->connection;
}

void CFDDmsConnectionPool::releaseConnection(CFDDmsConnection& connection, ICOErrorHandler& handler) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (&(*it)->connection != &connection) continue;
    if (connection.getConnectionError()) {
      std::unique_ptr<CFDPoolEntry> failed = std::move(*it);
      entries_.erase(it);
      try {
        failed->connection.disconnect(handler);
      } catch (...) {
        mutex_.release();
        throw;
      }
    } else {
      (*it)->busy = false;
      (*it)->lastRelease = clock_();
    }
    mutex_.release();
    return;
  }
  throw CCOLogicException("CFDDmsConnectionPool", 110);
}

void CFDDmsConnectionPool::cleanPool() {
  mutex_.acquire();
  CCONullErrorHandler quiet;
  const std::time_t now = clock_();
  try {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if ((*it)->busy || now - (*it)->lastRelease <= kIdleTimeout) {
        ++it;
        continue;
      }
      std::unique_ptr<CFDPoolEntry> idle = std::move(*it);
      it = entries_.erase(it);
      idle->connection.disconnect(quiet);
    }
  } catch (...) {
    mutex_.release();
    throw;
  }
  mutex_.release();
}

void CFDDmsConnectionPool::shutDown(ICOErrorHandler& handler) {
  if (cleaner_->isStarted()) cleaner_->stop();
  for (const std::unique_ptr<CFDPoolEntry>& entry : entries_) entry->connection.disconnect(handler);
  entries_.clear();
}
