/*
 * Keeps database connections for reuse and lends them under one lock that stays held from
 * acquireConnection until the matching releaseConnection. Other threads therefore wait while a
 * connection is lent, whereas the lending thread may acquire again. The cleaner thread calls
 * cleanPool, which takes the same lock and drops connections idle for too long. shutDown stops
 * that thread and disconnects what is left.
 */
#include "CFDDmsConnectionPool.h"

#include "CCOLogicException.h"
#include "CCONullErrorHandler.h"
#include "CFDDmsConnection.h"
#include "CFDPoolCleaner.h"
#include "CFDPoolEntry.h"
#include "CFDPoolLock.h"
#include "FCMessageIds.h"
#include "UCOStringUtils.h"
#include "UFCUtility.h"

namespace {

// Compared with a difference of clock values, which are seconds on the usual platforms. An entry
// idle for exactly 120 is kept; at 121 it goes.
constexpr std::time_t kIdleTimeout = 120;

// The database and the user compare without case; the password is a secret and must match
// byte for byte, so a wrong password never borrows another caller's attachment.
bool matches(const CFDPoolEntry& entry, const std::string& database, const std::string& userId,
             const std::string& password) {
  return UCOStringUtils::cmpNoCase(entry.database, database) && UCOStringUtils::cmpNoCase(entry.userId, userId) &&
         entry.password == password;
}

// Holds the pool's lock (once it has been taken) while an acquire works and gives it up unless
// the acquire succeeded.
class LockUnlessLent {
 public:
  using Mutex = CFDPoolLock;
  explicit LockUnlessLent(Mutex& mutex) : mutex_(mutex) {}
  ~LockUnlessLent() {
    // Covers the early null return and an exception from connect alike. A lock that was not
    // obtained, or that goes along with a lent connection, is left alone.
    if (locked_ && !lent_) mutex_.unlock();
  }
  LockUnlessLent(const LockUnlessLent&) = delete;
  LockUnlessLent& operator=(const LockUnlessLent&) = delete;
  bool lock(int waitMilliseconds) {
    // A negative wait has no limit; zero gives up at once when another thread holds the lock.
    if (waitMilliseconds < 0) {
      mutex_.lock();
      locked_ = true;
    } else {
      locked_ = mutex_.tryLockFor(waitMilliseconds);
    }
    return locked_;
  }
  void lent() { lent_ = true; }

 private:
  Mutex& mutex_;
  bool locked_ = false;
  bool lent_ = false;
};

}  // namespace

CFDDmsConnectionPool::CFDDmsConnectionPool() : CFDDmsConnectionPool([] { return std::time(nullptr); }) {}

// The cleaner receives a pointer to a pool still being built, which works because
// acquireConnection is what starts it.
CFDDmsConnectionPool::CFDDmsConnectionPool(Clock clock, int cleanerPeriod, int cleanerStep)
    : mutex_(std::make_unique<CFDPoolLock>()),
      cleaner_(std::make_unique<CFDPoolCleaner>(this, cleanerPeriod, cleanerStep)),
      clock_(std::move(clock)) {}

CFDDmsConnectionPool::~CFDDmsConnectionPool() {
  // The cleaner works on the entries: it goes first.
  cleaner_.reset();
}

CFDDmsConnection* CFDDmsConnectionPool::acquireConnection(const std::string& database, const std::string& userId,
                                                          const std::string& password, const std::string&,
                                                          ICOErrorHandler& handler, int waitMilliseconds) {
  LockUnlessLent lock(*mutex_);
  if (!lock.lock(waitMilliseconds)) {
    UFCUtility::reportAppError(handler, ICOErrorHandler::ecoError, IDS_POOL_WAIT_EXPIRED,
                               database.c_str());
    return nullptr;
  }
  if (!cleaner_->isStarted()) cleaner_->start();
  for (const std::unique_ptr<CFDPoolEntry>& entry : entries_) {
    // A busy entry may match too: with the lock held here, it can only have been lent to this same
    // thread, which then shares the connection.
    if (!matches(*entry, database, userId, password)) continue;
    entry->busy = true;
    // Two nested acquires give two loans and a lock depth of two, so each needs its own release.
    ++entry->loans;
    lock.lent();
    return &entry->connection;
  }
  auto entry = std::make_unique<CFDPoolEntry>();
  // The entry joins the pool only once connected; after a failure it is destroyed here and the
  // guard unlocks.
  if (!entry->connection.connect(database, userId, password, std::string(), handler)) return nullptr;
  entry->database = database;
  entry->userId = userId;
  entry->password = password;
  entry->busy = true;
  entry->loans = 1;
  entries_.push_back(std::move(entry));
  lock.lent();
  // The address stays good while the container grows, because the entry itself lives behind a
  // unique_ptr.
  return &entries_.back()->connection;
}

// Finds the entry by the connection's address and undoes one acquire. It must run on the acquiring
// thread, since CFDPoolLock ignores an unlock from another.
void CFDDmsConnectionPool::releaseConnection(CFDDmsConnection& connection, ICOErrorHandler& handler) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (&(*it)->connection != &connection) continue;
    // An inner release of a nested acquire leaves the connection to the outer holder, which
    // still uses it, failed or not.
    if ((*it)->loans > 1) {
      --(*it)->loans;
      mutex_->unlock();
      return;
    }
    (*it)->loans = 0;
    if (connection.getConnectionError()) {
      // Taken out of the pool before the disconnect, so that an exception there cannot leave a
      // failed connection to be lent again.
      std::unique_ptr<CFDPoolEntry> failed = std::move(*it);
      entries_.erase(it);
      try {
        failed->connection.disconnect(handler);
      } catch (...) {
        mutex_->unlock();
        throw;
      }
    } else {
      (*it)->busy = false;
      (*it)->lastRelease = clock_();
    }
    mutex_->unlock();
    return;
  }
  throw CCOLogicException("CFDDmsConnectionPool", 110);
}

void CFDDmsConnectionPool::cleanPool() {
  mutex_->lock();
  // Runs on the cleaner's thread with no caller to inform, so disconnect messages go to a null
  // handler.
  CCONullErrorHandler quiet;
  const std::time_t now = clock_();
  try {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if ((*it)->busy || now - (*it)->lastRelease <= kIdleTimeout) {
        ++it;
        continue;
      }
      std::unique_ptr<CFDPoolEntry> idle = std::move(*it);
      // erase gives the next position, as the old iterator is no longer valid.
      it = entries_.erase(it);
      idle->connection.disconnect(quiet);
    }
  } catch (...) {
    mutex_->unlock();
    throw;
  }
  mutex_->unlock();
}

void CFDDmsConnectionPool::requestCleanerStop() { cleaner_->requestStop(); }

// The cleaner is stopped first, since it works on the same entries. No lock is taken here, so the
// borrowers must have finished before this call.
void CFDDmsConnectionPool::shutDown(ICOErrorHandler& handler) {
  if (cleaner_->isStarted()) cleaner_->stop();
  for (const std::unique_ptr<CFDPoolEntry>& entry : entries_) entry->connection.disconnect(handler);
  entries_.clear();
}
