/*
 * Runs the connection pool against a real PostgreSQL server that the tests can pause, resume or
 * rob of its sessions. They check that dead sessions are replaced, that a kept login is lent only
 * for its exact password, and that a stalled connect neither blocks other data sources nor
 * outlasts a caller's limit. Slow connects run on threads of their own while the test thread
 * controls the server. The last test leaves the pool out and checks the connection guard alone.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "CCONullErrorHandler.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "CFCODBCConnectionGuard.h"
#include "CFCPooledConnection.h"
#include "OdbcTestQueries.h"
#include "PgSourceTest.h"
#include "PoolTestClock.h"
#include "RecordingErrorHandler.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"

namespace {

using namespace std::chrono_literals;

// Holds the characters that a connect string must quote, so each login with it also exercises the
// quoting, and letters whose case a test can change.
constexpr const char kPassword[] = "s;x={y}";

class PgPool : public PgSourceTest {
 protected:
  static void SetUpTestSuite() {
    startSource("fgapp", kPassword);
    if (config_ != nullptr) config_->addSqliteSource("fgLiteSide", "side.db");
  }
  // Goes to ignored_ so that errors while closing do not land among the reports a test checks.
  void TearDown() override { pool_.shutDown(ignored_); }

  CFCODBCConnection* acquire(RecordingErrorHandler& handler, const std::string& password = kPassword) {
    return pool_.acquireConnection("fgPg", "fgapp", password, "", handler);
  }
  // The backend's process id identifies the server session: a different id means a different
  // login.
  std::string backend(CFCODBCConnection& connection) {
    return odbctest::queryText(connection, handler_, "SELECT pg_backend_pid()");
  }
  // The message for a failed connect to "fgPg". Tests count this exact text to tell a failed
  // connect from other errors.
  static std::string connectFailedText() {
    std::string text;
    UCOStringUtils::sprintf(text, UFCStringRes::getAppString(31).c_str(), "fgPg");
    return text;
  }

  // Declared before pool_, whose lambda calls it, so that it is destroyed after the pool.
  PoolTestClock clock_;
  CFCConnectionPool pool_{[this] { return clock_(); }, 60000, 10};
  RecordingErrorHandler handler_;
  CCONullErrorHandler ignored_;
};

TEST_F(PgPool, KilledBackendIsReplacedOnTheNextAcquire) {
  CFCODBCConnection* first = acquire(handler_);
  ASSERT_NE(first, nullptr) << handler_.all();
  const std::string before = backend(*first);
  pool_.releaseConnection(*first, handler_, false);
  // One terminated backend proves that the released connection was still open in the pool.
  ASSERT_EQ(server_->terminateBackends("fgtest"), 1);

  // A fresh handler holds only what the second acquire reports.
  RecordingErrorHandler handler;
  CFCODBCConnection* second = acquire(handler);
  ASSERT_NE(second, nullptr) << handler.all();
  // The caller sees why the kept connection was given up, but no failure to connect.
  EXPECT_TRUE(handler.hasError()) << handler.all();
  EXPECT_EQ(handler.count(connectFailedText()), 0) << handler.all();
  const std::string after = backend(*second);
  EXPECT_NE(after, "<error>");
  EXPECT_NE(after, before);
  EXPECT_FALSE(second->getConnectionError());
  pool_.releaseConnection(*second, handler_, false);
}

TEST_F(PgPool, PooledConnectionIsNotLentForAPasswordThatDiffersInCase) {
  CFCODBCConnection* kept = acquire(handler_);
  ASSERT_NE(kept, nullptr) << handler_.all();
  pool_.releaseConnection(*kept, handler_, false);
  // The server refuses this password; the pool must not hand out the kept login instead.
  RecordingErrorHandler handler;
  // Differs from kPassword only in the case of its letters.
  EXPECT_EQ(acquire(handler, "S;X={Y}"), nullptr);
  EXPECT_EQ(handler.count(connectFailedText()), 1) << handler.all();
  CFCODBCConnection* again = acquire(handler_);
  // The same pointer shows that the refused login did not cost the pool its kept connection.
  EXPECT_EQ(again, kept);
  pool_.releaseConnection(*again, handler_, false);
}

TEST_F(PgPool, SlowConnectEndsWithAWorkingConnection) {
  server_->pause();
  auto slow = std::async(std::launch::async, [this] {
    RecordingErrorHandler handler;
    CFCODBCConnection* connection = acquire(handler);
    std::string answer = connection == nullptr
                             ? handler.all()
                             : odbctest::queryText(*connection, handler, "SELECT 40+2");
    // Released on the worker thread, so the connection is back in the pool before get() returns.
    if (connection != nullptr) pool_.releaseConnection(*connection, handler, false);
    return answer;
  });
  // Only recorded here and checked after resume(): a failed ASSERT would leave the test with the
  // server paused, and the destructor of the std::async future would wait for a connect that
  // cannot go on.
  const bool waited = slow.wait_for(300ms) == std::future_status::timeout;
  server_->resume();
  EXPECT_TRUE(waited);
  ASSERT_EQ(slow.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(slow.get(), "42");
}

// Connecting talks to the server; the pool's lock must not be held meanwhile, or one slow
// server stops every data source and every release.
TEST_F(PgPool, SlowConnectHoldsUpNoOtherDataSource) {
  // Taken before the pause, because returning it during the slow connect is part of what is
  // tested.
  CFCODBCConnection* side = pool_.acquireConnection("fgLiteSide", "", "", "", handler_);
  ASSERT_NE(side, nullptr) << handler_.all();
  server_->pause();
  auto slow = std::async(std::launch::async, [this] {
    RecordingErrorHandler handler;
    CFCODBCConnection* connection = acquire(handler);
    if (connection != nullptr) pool_.releaseConnection(*connection, handler, false);
    return connection != nullptr;
  });
  auto other = std::async(std::launch::async, [this, side] {
    RecordingErrorHandler handler;
    // Release and acquire are both tried here, as either would hang if the slow connect held the
    // pool's lock.
    pool_.releaseConnection(*side, handler, false);
    CFCODBCConnection* connection = pool_.acquireConnection("fgLiteSide", "", "", "", handler);
    const bool answered = connection != nullptr && odbctest::queryText(*connection, handler, "SELECT 7") == "7";
    if (connection != nullptr) pool_.releaseConnection(*connection, handler, false);
    return answered;
  });
  const bool otherWentOn = other.wait_for(10s) == std::future_status::ready;
  // Has to be read before resume(); otherwise the slow connect could finish and the test would no
  // longer show that the two overlapped.
  const bool slowStillWaits = slow.wait_for(0ms) == std::future_status::timeout;
  server_->resume();
  EXPECT_TRUE(otherWentOn);
  EXPECT_TRUE(slowStillWaits);
  ASSERT_EQ(slow.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(slow.get());
  ASSERT_EQ(other.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(other.get());
}

// A caller's wait limit bounds the connect to a server that does not answer, too.
TEST_F(PgPool, ConnectToAStalledServerEndsWithTheWaitLimit) {
  server_->pause();
  auto limited = std::async(std::launch::async, [this] {
    RecordingErrorHandler handler;
    CFCODBCConnection* connection = pool_.acquireConnection("fgPg", "fgapp", kPassword, "", handler, 1000);
    if (connection != nullptr) pool_.releaseConnection(*connection, handler, false);
    // The second value counts the reports, so that the failure is known to be announced exactly
    // once.
    return std::make_pair(connection == nullptr, handler.count(connectFailedText()));
  });
  const bool ended = limited.wait_for(10s) == std::future_status::ready;
  server_->resume();
  ASSERT_TRUE(ended);
  const auto [refused, reports] = limited.get();
  EXPECT_TRUE(refused);
  EXPECT_EQ(reports, 1);
  // An acquire without a limit shows that the abandoned connect left the data source usable.
  CFCODBCConnection* later = acquire(handler_);
  ASSERT_NE(later, nullptr) << handler_.all();
  pool_.releaseConnection(*later, handler_, false);
}

TEST_F(PgPool, ConnectionGuardClosesTheServerSession) {
  auto* owned = new CFCODBCConnection;
  ASSERT_TRUE(owned->connect("fgPg", "fgapp", kPassword, "", handler_)) << handler_.all();
  // Counts the sessions of this user in the test database. The expected 1 holds because pool_
  // lends nothing in this test.
  const std::string count =
      "SELECT count(*) FROM pg_stat_activity WHERE datname = 'fgtest' AND usename = 'fgapp'";
  {
    CFCODBCConnectionGuard guard(handler_, owned);
    EXPECT_EQ(server_->psql(count), "1");
  }
  // The backend may need a moment to go after the client has left.
  std::string left = server_->psql(count);
  // Polls up to 200 times with 10 ms between, about two seconds plus the queries, and stops at the
  // first "0".
  for (int attempt = 0; attempt < 200 && left != "0"; ++attempt) {
    std::this_thread::sleep_for(10ms);
    left = server_->psql(count);
  }
  EXPECT_EQ(left, "0");
  // Closing through the guard must not report an error either.
  EXPECT_FALSE(handler_.hasError()) << handler_.all();
}

}  // namespace
