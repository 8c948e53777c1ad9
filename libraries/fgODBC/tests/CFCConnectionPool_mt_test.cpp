#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "CCONullErrorHandler.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "CFCPooledConnection.h"
#include "OdbcTestQueries.h"
#include "PoolTestClock.h"
#include "RecordingErrorHandler.h"
#include "SqliteSourceTest.h"

namespace {

using namespace std::chrono_literals;

// Long enough to be sure a caller is waiting, short enough to keep the suite fast.
constexpr auto kWaiting = 200ms;
// Generous: a caller that should proceed must do so well within this.
constexpr auto kProceeds = 10s;

class PoolThreads : public SqliteSourceTest {
 protected:
  static void SetUpTestSuite() { makeSources({{"fgLite", "lite.db"}, {"fgLite2", "lite2.db"}}); }
  void TearDown() override {
    pool_.shutDown(ignored_);
    CFCConnectionPool::setMaxODBCConnectionsPerDSN(10);
  }

  // Acquires on another thread; the future gives the connection.
  std::future<CFCODBCConnection*> acquireLater(const std::string& dsn, const std::string& user) {
    return std::async(std::launch::async, [this, dsn, user] {
      CCONullErrorHandler quiet;
      return pool_.acquireConnection(dsn, user, "", "", quiet);
    });
  }
  CFCODBCConnection* acquire(const std::string& dsn, const std::string& user = "u") {
    return pool_.acquireConnection(dsn, user, "", "", handler_);
  }

  PoolTestClock clock_;
  CFCConnectionPool pool_{[this] { return clock_(); }, 60000, 10};
  RecordingErrorHandler handler_;
  CCONullErrorHandler ignored_;
};

TEST_F(PoolThreads, ThirdCallerOfADataSourceWaitsWhileAnotherDataSourceProceeds) {
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(2);
  CFCODBCConnection* first = acquire("fgLite", "a");
  CFCODBCConnection* second = acquire("fgLite", "b");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);

  // The limit counts the data source, whatever the user.
  auto third = acquireLater("fgLite", "c");
  EXPECT_EQ(third.wait_for(kWaiting), std::future_status::timeout);
  auto other = acquireLater("fgLite2", "a");
  ASSERT_EQ(other.wait_for(kProceeds), std::future_status::ready);
  CFCODBCConnection* otherConnection = other.get();
  ASSERT_NE(otherConnection, nullptr);
  EXPECT_EQ(third.wait_for(0ms), std::future_status::timeout);

  pool_.releaseConnection(*first, handler_, false);
  ASSERT_EQ(third.wait_for(kProceeds), std::future_status::ready);
  CFCODBCConnection* thirdConnection = third.get();
  ASSERT_NE(thirdConnection, nullptr);
  pool_.releaseConnection(*second, handler_, false);
  pool_.releaseConnection(*thirdConnection, handler_, false);
  pool_.releaseConnection(*otherConnection, handler_, false);
}

TEST_F(PoolThreads, SecondReleaseOfOneLoanDoesNotRaiseTheLimit) {
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(1);
  CFCODBCConnection* lent = acquire("fgLite");
  ASSERT_NE(lent, nullptr);
  pool_.releaseConnection(*lent, handler_, false);
  pool_.releaseConnection(*lent, handler_, false);
  CFCODBCConnection* again = acquire("fgLite");
  ASSERT_EQ(again, lent);
  auto waiting = acquireLater("fgLite", "u");
  EXPECT_EQ(waiting.wait_for(kWaiting), std::future_status::timeout);
  pool_.releaseConnection(*again, handler_, false);
  ASSERT_EQ(waiting.wait_for(kProceeds), std::future_status::ready);
  CFCODBCConnection* last = waiting.get();
  ASSERT_EQ(last, lent);
  pool_.releaseConnection(*last, handler_, false);
}

TEST_F(PoolThreads, NewMaximumAppliesToDataSourcesMadeAfterwards) {
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(1);
  CFCODBCConnection* lent = acquire("fgLite");
  ASSERT_NE(lent, nullptr);
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(2);
  auto waiting = acquireLater("fgLite", "u");
  EXPECT_EQ(waiting.wait_for(kWaiting), std::future_status::timeout);
  pool_.releaseConnection(*lent, handler_, true);
  ASSERT_EQ(waiting.wait_for(kProceeds), std::future_status::ready);
  CFCODBCConnection* next = waiting.get();
  ASSERT_NE(next, nullptr);
  pool_.releaseConnection(*next, handler_, true);

  // Nothing holds or needs the data source's semaphore now, so a clean drops it.
  pool_.cleanPool();
  CFCODBCConnection* one = acquire("fgLite");
  auto two = acquireLater("fgLite", "u");
  ASSERT_EQ(two.wait_for(kProceeds), std::future_status::ready);
  CFCODBCConnection* twoConnection = two.get();
  ASSERT_NE(one, nullptr);
  ASSERT_NE(twoConnection, nullptr);
  pool_.releaseConnection(*one, handler_, false);
  pool_.releaseConnection(*twoConnection, handler_, false);
}

TEST_F(PoolThreads, CleanerThreadClosesIdleConnectionsOnItsOwn) {
  CFCConnectionPool pool([this] { return clock_(); }, 5, 1);
  RecordingErrorHandler handler;
  CFCODBCConnection* kept = pool.acquireConnection("fgLite", "u", "", "", handler);
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(odbctest::execute(*kept, handler, "CREATE TEMP TABLE marker(x)"));
  pool.releaseConnection(*kept, handler, false);
  clock_.advance(181);
  // The kept connection is gone once an acquire gets a connection without the marker table;
  // until the cleaner has run it gets the kept one back.
  CCONullErrorHandler quiet;
  bool closed = false;
  const auto deadline = std::chrono::steady_clock::now() + kProceeds;
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    CFCODBCConnection* next = pool.acquireConnection("fgLite", "u", "", "", handler);
    ASSERT_NE(next, nullptr);
    closed = odbctest::queryText(*next, quiet, "SELECT count(*) FROM marker") == "<error>";
    // A connection that saw the error is closed on release; a kept one goes back as it was.
    pool.releaseConnection(*next, handler, closed);
    if (closed) break;
    clock_.advance(181);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(closed);
  pool.shutDown(handler);
}

// Destroying a pool whose cleaner is between two work calls must stop the thread before the
// cleaner's own part is gone.
TEST(PoolCleaner, PoolsDestroyedWhileTheirCleanerRunsStopItFirst) {
  PoolTestClock clock;
  RecordingErrorHandler handler;
  for (int round = 0; round < 200; ++round) {
    CFCConnectionPool pool([&clock] { return clock(); }, 1, 1);
    // An acquire starts the cleaner; the data source need not exist.
    EXPECT_EQ(pool.acquireConnection("fgNoSuchSource", "u", "", "", handler), nullptr);
  }
}

TEST_F(PoolThreads, ManyCallersStayWithinTheLimitWhileTheCleanerRuns) {
  constexpr int kLimit = 3;
  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(kLimit);
  CFCConnectionPool::setODBCConnectionTimeout(0);
  // A cleaner every 5 ms with a clock that moves, so idle connections keep being closed.
  CFCConnectionPool pool([this] { return clock_(); }, 5, 1);
  const char* sources[] = {"fgLite", "fgLite2"};
  std::atomic<int> lent[2] = {0, 0};
  std::atomic<int> most[2] = {0, 0};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      RecordingErrorHandler handler;
      for (int round = 0; round < kRounds; ++round) {
        const int source = (t + round) % 2;
        CFCODBCConnection* connection =
            pool.acquireConnection(sources[source], "u", "", "", handler);
        if (connection == nullptr) {
          ++failures;
          continue;
        }
        CFCPooledConnection pooled(pool, handler, connection);
        const int now = ++lent[source];
        int seen = most[source].load();
        while (now > seen && !most[source].compare_exchange_weak(seen, now)) {
        }
        if (odbctest::queryText(pooled.getConnection(), handler, "SELECT 1") != "1") ++failures;
        --lent[source];
        if (round % 10 == 0) clock_.advance(1);
      }
      if (handler.hasError()) ++failures;
    });
  }
  for (auto& thread : threads) thread.join();
  pool.shutDown(ignored_);
  CFCConnectionPool::setODBCConnectionTimeout(180);
  EXPECT_EQ(failures.load(), 0);
  EXPECT_LE(most[0].load(), kLimit);
  EXPECT_LE(most[1].load(), kLimit);
}

}  // namespace
