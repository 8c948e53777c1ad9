/*
 * Tests how the connection pool lends, keeps, discards and cleans up connections, and how the
 * scope guards for connection, transaction and request behave when a step fails. The pool reads
 * its time from a variable, so idle times pass without waiting. Results are judged by the database
 * layer's call trace, the number of live databases and the texts collected by a handler. Faults
 * are injected just before the call that is to fail, and an acquire on a helper thread tells
 * whether the pool's lock is free again.
 */
#include "CFDDmsConnectionPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>

#include "CCOLogicException.h"
#include "CFDDmsConnection.h"
#include "CFDDmsConnectionGuard.h"
#include "CFDDmsRequest.h"
#include "CFDDmsTransaction.h"
#include "CFDPooledConnection.h"
#include "DmsTestSupport.h"
#include "platform/qorvat.h"

namespace qv = platform::qorvat;
using dmstest::message;
using dmstest::traceOf;

namespace {

// A copy of one of these would let two objects end the same loan, transaction, request or
// attachment, so a change that makes one copyable must not build.
static_assert(!std::is_copy_constructible_v<CFDPooledConnection> && !std::is_copy_assignable_v<CFDPooledConnection>);
static_assert(!std::is_copy_constructible_v<CFDDmsConnectionGuard> && !std::is_copy_assignable_v<CFDDmsConnectionGuard>);
static_assert(!std::is_copy_constructible_v<CFDDmsTransaction> && !std::is_copy_assignable_v<CFDDmsTransaction>);
static_assert(!std::is_copy_constructible_v<CFDDmsRequest> && !std::is_copy_assignable_v<CFDDmsRequest>);
static_assert(!std::is_copy_constructible_v<CFDDmsConnection> && !std::is_copy_assignable_v<CFDDmsConnection>);

class DmsPool : public ::testing::Test {
 protected:
  void SetUp() override {
    // The qorvat_users table gives Sales logins to check: u/Secret, U/Secret and u/SECRET are let
    // in, while u/secret is refused. Stock has no such table and accepts u/p.
    dmstest::makeDatabase("sales.db",
                          "CREATE TABLE items (name VARCHAR(8)); INSERT INTO items VALUES ('bolt'), ('nut');"
                          "CREATE TABLE qorvat_users (user, password);"
                          "INSERT INTO qorvat_users VALUES ('u', 'Secret'), ('U', 'Secret'), ('u', 'SECRET');");
    dmstest::makeDatabase("stock.db", "CREATE TABLE items (name VARCHAR(8));");
    dmstest::writeIni("[Databases]\nSales=sales.db;LOCAL;OR;%s/%s\nStock=stock.db;LOCAL;OR;%s/%s\n");
    qv::setTracing(true);
  }
  void TearDown() override {
    pool_.shutDown(handler_);
    qv::setTracing(false);
    // Drops a fault that no call has used up, so that it cannot hit the next test.
    qv::clearFaults();
    EXPECT_EQ(dmstest::liveDatabases(), 0);
  }

  // True when another thread can take the pool's lock within a few seconds.
  bool poolIsUnlocked() {
    // This needs a second thread, because the holder of the lock may acquire again and would
    // succeed even with a release missing. A successful check leaves a Stock connection kept in
    // the pool, which later counts of live databases include.
    auto other = std::async(std::launch::async, [this] {
      dmstest::Collector handler;
      CFDDmsConnection* connection = pool_.acquireConnection("Stock", "u", "p", "", handler);
      if (connection != nullptr) pool_.releaseConnection(*connection, handler);
      return connection != nullptr;
    });
    return other.wait_for(std::chrono::seconds(10)) == std::future_status::ready && other.get();
  }

  // One dynamo's query through the pool, nested as its users nest the guards.
  std::vector<std::string> query(const std::string& sql, ICOErrorHandler& handler) {
    // The guards are declared from the outside in, so each return path closes the request, commits
    // the transaction and then releases the connection. A step that fails returns the empty list.
    std::vector<std::string> rows;
    CFDPooledConnection pooled(pool_, handler, pool_.acquireConnection("Sales", "u", "Secret", "", handler));
    if (!pooled.hasConnection()) return rows;
    CFDDmsConnection& connection = pooled.getConnection();
    CFDDmsTransaction transaction(connection, handler);
    if (!transaction.isStarted() || !connection.prepareSqlRequest(sql, handler)) return rows;
    CFDDmsRequest request(connection, handler);
    if (!request.isOpened()) return rows;
    while (connection.fetch(handler)) {
      std::string text;
      bool isNull = false;
      connection.getColumnData(0, text, isNull, handler);
      rows.push_back(text);
    }
    return rows;
  }

  // Declared ahead of pool_ so that the clock is still there while the pool is destroyed.
  std::atomic<std::time_t> now_{1000};
  CFDDmsConnectionPool pool_{[this] { return now_.load(); }, 60000, 5};
  dmstest::Collector handler_;
};

// The second acquire writes the database in capitals and passes "x" instead of an empty fourth
// argument, yet gets the kept connection. The single attach in the trace shows that no second
// login was made.
TEST_F(DmsPool, KeptConnectionsAreLentAgain) {
  CFDDmsConnection* first = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(first, nullptr) << handler_.texts();
  pool_.releaseConnection(*first, handler_);
  CFDDmsConnection* again = pool_.acquireConnection("SALES", "u", "Secret", "x", handler_);
  EXPECT_EQ(again, first) << "the database compares without case";
  pool_.releaseConnection(*again, handler_);
  EXPECT_EQ(traceOf(qv::Call::attach).size(), 1u);
  EXPECT_EQ(dmstest::liveDatabases(), 1);
  EXPECT_EQ(handler_.texts(), "");
}

// User and password are compared by different rules. "U" finds the connection kept for "u", but
// "SECRET" does not match "Secret" and attaches a second one, which makes two live databases.
TEST_F(DmsPool, APasswordMustMatchByteForByte) {
  CFDDmsConnection* kept = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(kept, nullptr);
  pool_.releaseConnection(*kept, handler_);
  CFDDmsConnection* user = pool_.acquireConnection("Sales", "U", "Secret", "", handler_);
  EXPECT_EQ(user, kept) << "the user compares without case";
  pool_.releaseConnection(*user, handler_);
  CFDDmsConnection* other = pool_.acquireConnection("Sales", "u", "SECRET", "", handler_);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other, kept) << "another password makes its own connection";
  pool_.releaseConnection(*other, handler_);
  EXPECT_EQ(dmstest::liveDatabases(), 2);
  EXPECT_EQ(traceOf(qv::Call::attach),
            (std::vector<std::string>{"name=Sales connect=u/Secret type=OR", "name=Sales connect=u/SECRET type=OR"}));

  // Neither kept connection matches "secret", so the pool tries a new attach, and the refusal of
  // the database layer comes back as a null pointer with one message.
  EXPECT_EQ(pool_.acquireConnection("Sales", "u", "secret", "", handler_), nullptr)
      << "a wrong password is refused, not lent the kept connection";
  // Each collected text is followed by a bar, so comparing the whole string also proves that there
  // was only one message.
  EXPECT_EQ(handler_.texts(), message(69, -6, "login refused for user u") + "|");
  EXPECT_TRUE(poolIsUnlocked());
}

// An undefined database ends the acquire with a null pointer. The caller then has nothing to
// release, so the pool must already have given up its lock.
TEST_F(DmsPool, AFailedConnectLeavesNoEntryAndNoLock) {
  EXPECT_EQ(pool_.acquireConnection("Nowhere", "u", "p", "", handler_), nullptr);
  EXPECT_EQ(handler_.texts(), message(71, "Nowhere") + "|");
  EXPECT_TRUE(poolIsUnlocked());
  EXPECT_EQ(dmstest::liveDatabases(), 1) << "only the other thread's connection";
}

// A failed call marks the connection, and its release then detaches it instead of keeping it for
// the next borrower.
TEST_F(DmsPool, AConnectionWhoseCallFailedIsNotLentAgain) {
  CFDDmsConnection* broken = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(broken, nullptr);
  // The fault is used up by one call, so the query further down starts its transaction without
  // trouble.
  qv::injectFault(qv::Call::startTransaction, -3, "link lost");
  EXPECT_FALSE(broken->startTransaction(handler_));
  pool_.releaseConnection(*broken, handler_);
  EXPECT_EQ(dmstest::liveDatabases(), 0) << "detached at once";
  EXPECT_EQ(traceOf(qv::Call::detach).size(), 1u);
  // Drops the note of the injected fault, so that the last check sees only what the new query
  // reports.
  handler_.notes.clear();
  EXPECT_EQ(query("select name from items", handler_), (std::vector<std::string>{"bolt", "nut"}));
  EXPECT_EQ(traceOf(qv::Call::attach).size(), 2u) << "the next acquire attaches anew";
  EXPECT_EQ(handler_.texts(), "");
}

// The holder of the lock may acquire again and gets the same connection; when a call fails
// inside the inner loan, the outer holder still uses the connection after the inner release.
TEST_F(DmsPool, NestedAcquireDiscardsAFailedConnectionOnlyAtTheOutermostRelease) {
  CFDDmsConnection* outer = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(outer, nullptr);
  CFDDmsConnection* inner = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_EQ(inner, outer);
  qv::injectFault(qv::Call::startTransaction, -3, "link lost");
  EXPECT_FALSE(inner->startTransaction(handler_));
  pool_.releaseConnection(*inner, handler_);
  EXPECT_EQ(dmstest::liveDatabases(), 1) << "the outer holder's connection stays attached";
  EXPECT_TRUE(traceOf(qv::Call::detach).empty());
  // A later success does not lift the error mark: this transaction works, yet the last release
  // still detaches the connection.
  EXPECT_TRUE(outer->startTransaction(handler_));
  EXPECT_TRUE(outer->commitTransaction(handler_));
  pool_.releaseConnection(*outer, handler_);
  EXPECT_EQ(dmstest::liveDatabases(), 0) << "the failed connection goes with the last release";
  EXPECT_EQ(traceOf(qv::Call::detach).size(), 1u);
  EXPECT_TRUE(poolIsUnlocked()) << "each acquire had its release";
}

TEST_F(DmsPool, AWaitWithALimitGivesUpWhileAnotherThreadHoldsThePool) {
  CFDDmsConnection* held = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(held, nullptr);
  auto waiting = std::async(std::launch::async, [this] {
    dmstest::Collector handler;
    const auto start = std::chrono::steady_clock::now();
    // The last argument limits the wait to 200 ms. Running out of time gives a null pointer and
    // message 94 with the database's name, and there is no loan to release.
    CFDDmsConnection* connection = pool_.acquireConnection("Stock", "u", "p", "", handler, 200);
    if (connection != nullptr) pool_.releaseConnection(*connection, handler);
    // The handler belongs to this thread's function, so its texts are compared here and only the
    // verdict and the time go back.
    return std::make_pair(connection == nullptr && handler.texts() == message(94, "Stock") + "|",
                          std::chrono::steady_clock::now() - start);
  });
  ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  const auto [refused, waited] = waiting.get();
  EXPECT_TRUE(refused);
  // Only the lower bound is exact; on a busy machine the refusal may come later, and the 20
  // seconds above merely catch a wait that does not end.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  pool_.releaseConnection(*held, handler_);
  EXPECT_TRUE(poolIsUnlocked());
}

// Sales is released at 1000 and Stock at 4600. The clean at 4600 finds Sales idle for 3600 seconds
// and Stock for none, so only Sales goes. At 4720 Stock has idled for 120 seconds and stays; at
// 4721 it is 121 and goes, so the idle time has to exceed 120.
TEST_F(DmsPool, IdleConnectionsAreDetachedAfter120Seconds) {
  CFDDmsConnection* idle = pool_.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(idle, nullptr);
  pool_.releaseConnection(*idle, handler_);
  CFDDmsConnection* lent = pool_.acquireConnection("Stock", "u", "p", "", handler_);
  ASSERT_NE(lent, nullptr);
  now_ = 1000 + 3600;
  // Runs on another thread, because this one holds the loan that the clean has to wait for.
  auto cleaning = std::async(std::launch::async, [this] { pool_.cleanPool(); });
  EXPECT_EQ(cleaning.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
      << "a clean waits while a connection is lent";
  pool_.releaseConnection(*lent, handler_);
  // Waits for the clean to end, so that the count below is taken after it.
  cleaning.get();
  EXPECT_EQ(dmstest::liveDatabases(), 1) << "idle for an hour: gone; just released: kept";

  now_ = 1000 + 3600 + 120;
  pool_.cleanPool();
  EXPECT_EQ(dmstest::liveDatabases(), 1) << "released 120 s ago";
  now_ += 1;
  pool_.cleanPool();
  EXPECT_EQ(dmstest::liveDatabases(), 0) << "released 121 s ago";
}

// Nothing here calls cleanPool, so only the pool's own thread can bring the count down to zero.
TEST_F(DmsPool, TheCleanerThreadCleans) {
  CFDDmsConnectionPool pool([this] { return now_.load(); }, 20, 5);
  CFDDmsConnection* connection = pool.acquireConnection("Sales", "u", "Secret", "", handler_);
  ASSERT_NE(connection, nullptr);
  pool.releaseConnection(*connection, handler_);
  now_ += 121;
  // The idle time comes from the variable clock, but the cleaner runs in real time. The loop
  // therefore polls up to 1000 times with 5 ms between and stops as soon as the database is
  // detached.
  for (int i = 0; i < 1000 && dmstest::liveDatabases() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(dmstest::liveDatabases(), 0);
  // This pool is local to the test, so the fixture's TearDown does not shut it down.
  pool.shutDown(handler_);
}

// A connection that the pool did not lend is a programming error, so it raises an exception
// instead of a message to the handler. The name and number in the exception are compared exactly,
// so changing either where it is thrown breaks this test.
TEST_F(DmsPool, ReleasingAForeignConnectionThrows) {
  CFDDmsConnection stranger;
  try {
    pool_.releaseConnection(stranger, handler_);
    FAIL();
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "CFDDmsConnectionPool");
    EXPECT_EQ(e.getLineNumber(), 110);
  }
}

// Both connections were released with the clock standing still, so shutDown must detach them
// although no idle time has passed.
TEST_F(DmsPool, ShutDownDetachesEverything) {
  for (const char* database : {"Sales", "Stock"}) {
    CFDDmsConnection* c = pool_.acquireConnection(database, "u", "Secret", "", handler_);
    ASSERT_NE(c, nullptr);
    pool_.releaseConnection(*c, handler_);
  }
  EXPECT_EQ(dmstest::liveDatabases(), 2);
  // TearDown shuts the same pool down once more, so a second call with nothing left to detach has
  // to work as well.
  pool_.shutDown(handler_);
  EXPECT_EQ(dmstest::liveDatabases(), 0);
  EXPECT_EQ(handler_.texts(), "");
}

TEST_F(DmsPool, GuardsCloseCommitAndReleaseInReverseOrder) {
  EXPECT_EQ(query("select name from items", handler_), (std::vector<std::string>{"bolt", "nut"}));
  // Keeps only these four clean-up calls from the trace, in the order they were made. Other calls
  // in between are left out and are not checked here.
  std::vector<qv::Call> tail;
  for (const auto& record : qv::trace()) {
    if (record.call == qv::Call::endCursor || record.call == qv::Call::closeCursor ||
        record.call == qv::Call::freeRequest || record.call == qv::Call::endTransaction) {
      tail.push_back(record.call);
    }
  }
  EXPECT_EQ(tail, (std::vector<qv::Call>{qv::Call::endCursor, qv::Call::closeCursor, qv::Call::freeRequest,
                                          qv::Call::endTransaction}));
  EXPECT_TRUE(poolIsUnlocked());
  EXPECT_EQ(handler_.texts(), "");
}

// Unwinding destroys the guards for request, transaction and loan in that order, with no return
// path of the function involved. The query at the end shows that the connection was kept in a
// usable state.
TEST_F(DmsPool, AnExceptionInTheScopeStillReleasesEverything) {
  try {
    CFDPooledConnection pooled(pool_, handler_, pool_.acquireConnection("Sales", "u", "Secret", "", handler_));
    CFDDmsTransaction transaction(pooled.getConnection(), handler_);
    ASSERT_TRUE(pooled.getConnection().prepareSqlRequest("select name from items", handler_));
    CFDDmsRequest request(pooled.getConnection(), handler_);
    throw std::runtime_error("page failed");
  } catch (const std::runtime_error&) {
  }
  // Both counts are taken before the last query, which adds a free and a commit of its own.
  EXPECT_EQ(traceOf(qv::Call::freeRequest).size(), 1u);
  EXPECT_EQ(traceOf(qv::Call::endTransaction).size(), 1u);
  EXPECT_TRUE(poolIsUnlocked());
  EXPECT_EQ(query("select name from items", handler_).size(), 2u) << "the connection went back whole";
}

TEST_F(DmsPool, GuardsOfFailedStepsDoNothing) {
  {
    // A null pointer is what a failed acquire hands to the guard. The guard then has nothing to
    // release, and asking it for the connection throws.
    CFDPooledConnection none(pool_, handler_, nullptr);
    EXPECT_FALSE(none.hasConnection());
    try {
      none.getConnection();
      FAIL();
    } catch (const CCOLogicException& e) {
      EXPECT_STREQ(e.getFileName(), "CFDDmsConnectionPool");
      EXPECT_EQ(e.getLineNumber(), 54);
    }
  }
  {
    CFDPooledConnection pooled(pool_, handler_, pool_.acquireConnection("Sales", "u", "Secret", "", handler_));
    // Injected after the acquire, so the fault meets the start made by the transaction guard,
    // whose destructor must then not commit.
    qv::injectFault(qv::Call::startTransaction, -2, "busy");
    CFDDmsTransaction transaction(pooled.getConnection(), handler_);
    EXPECT_FALSE(transaction.isStarted());
  }
  EXPECT_EQ(traceOf(qv::Call::endTransaction).size(), 0u) << "not started, not committed";
  {
    CFDPooledConnection pooled(pool_, handler_, pool_.acquireConnection("Stock", "u", "p", "", handler_));
    CFDDmsTransaction transaction(pooled.getConnection(), handler_);
    ASSERT_TRUE(pooled.getConnection().prepareSqlRequest("select name from items", handler_));
    // The transaction did start in this block, so its guard commits, which gives the single
    // endTransaction below. The request guard has no open cursor and must not close one.
    qv::injectFault(qv::Call::openCursor, -2, "no cursor");
    CFDDmsRequest request(pooled.getConnection(), handler_);
    EXPECT_FALSE(request.isOpened());
  }
  EXPECT_EQ(traceOf(qv::Call::endCursor).size(), 0u) << "not opened, not closed";
  EXPECT_EQ(traceOf(qv::Call::endTransaction).size(), 1u);
  // One note for each of the two injected faults; the exception of the empty guard adds none.
  EXPECT_EQ(handler_.notes.size(), 2u);
}

TEST_F(DmsPool, ConnectionGuardsDisconnectOnlyWhatConnected) {
  {
    // setConnected is not called, so the guard takes the connection as not connected and must not
    // detach anything.
    CFDDmsConnectionGuard guard(handler_, new CFDDmsConnection);
    EXPECT_FALSE(guard.getConnection().connect("Nowhere", "", "", "", handler_));
  }
  EXPECT_EQ(traceOf(qv::Call::detach).size(), 0u);
  {
    CFDDmsConnectionGuard guard(handler_, new CFDDmsConnection);
    // The guard does not watch connect itself: it has to be told the result, and only then does
    // its destructor disconnect.
    guard.setConnected(guard.getConnection().connect("Stock", "u", "p", "", handler_));
    EXPECT_TRUE(guard.isConnected());
  }
  EXPECT_EQ(traceOf(qv::Call::detach).size(), 1u);
  EXPECT_EQ(dmstest::liveDatabases(), 0);
  CFDDmsConnectionGuard empty(handler_, nullptr);
  EXPECT_FALSE(empty.hasConnection());
  try {
    empty.getConnection();
    FAIL();
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "CFDDmsConnection");
    EXPECT_EQ(e.getLineNumber(), 70);
  }
}

// Closing or committing twice throws in the connection, and an exception that leaves a destructor
// would end the program. The guards therefore pass it to the handler as a message with the
// exception's name and number.
TEST_F(DmsPool, GuardDestructorsReportInsteadOfThrowing) {
  // Lives outside the inner block because the guards still report to it while that block is being
  // left.
  dmstest::Collector handler;
  {
    CFDDmsConnectionGuard guard(handler, new CFDDmsConnection);
    CFDDmsConnection& connection = guard.getConnection();
    guard.setConnected(connection.connect("Stock", "u", "p", "", handler));
    CFDDmsTransaction transaction(connection, handler);
    ASSERT_TRUE(connection.prepareSqlRequest("select name from items", handler));
    CFDDmsRequest request(connection, handler);
    ASSERT_TRUE(request.isOpened());
    connection.closeRequest(handler);       // closed by hand: the guard's close finds no cursor
    connection.commitTransaction(handler);  // committed by hand: the guard's commit finds none
  }
  // The texts follow the order of destruction: the request guard reports 651 first and the
  // transaction guard 439 after it, the numbers the connection throws for a misplaced close and
  // commit.
  EXPECT_EQ(handler.texts(), message(2, "CFDDmsConnection", 651) + "|" + message(2, "CFDDmsConnection", 439) + "|");
  EXPECT_EQ(dmstest::liveDatabases(), 0) << "the connection guard still disconnected";
}

}  // namespace
