// The limit of a dynamo's wait on its database ("Query Timeout Seconds"): a locked database or a
// pool whose connections are all lent ends the dynamo with its error and the error page.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../../fgDMS/tests/support/DmsTestSupport.h"
#include "CCONullErrorHandler.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "CFDDmsConnectionPool.h"
#include "FSDynamoTest.h"
#include "OdbcTestConfig.h"
#include "OdbcTestQueries.h"
#include "PgTestServer.h"
#include "UFSQueryTimeout.h"
#include "UFSServer.h"
#include "UFSServerObjects.h"
#include "platform/qorvat.h"
#include "platform/registry.h"

namespace qv = platform::qorvat;
using platform::Registry;
using namespace std::chrono_literals;

namespace {

// Well above the limit of 1 s the tests set, well below a wait without limit.
constexpr auto kBounded = 15s;

class DynamoTimeouts : public FSDynamoTest {
 protected:
  static void SetUpTestSuite() {
    server_ = new PgTestServer;
    started_ = server_->start();
    config_ = new OdbcTestConfig;
    config_->addSqliteSource("fgLiteTo", "timeout.db");
    config_->addSqliteSource("fgLiteNew", "new.db");
    config_->addSqliteSource("fgLiteLocked", "locked.db", 1000);
    // A data source that would wait a minute for a locked file.
    config_->addSqliteSource("fgLiteLong", "long.db", 60000);
    if (started_) {
      config_->addPostgresSource("fgPgTo", server_->socketFolder(), "fgtest");
      CCONullErrorHandler quiet;
      CFCODBCConnection connection;
      started_ = connection.connect("fgPgTo", "postgres", "", "", quiet) &&
                 odbctest::execute(connection, quiet, "CREATE TABLE held (id integer)") &&
                 odbctest::execute(connection, quiet, "INSERT INTO held VALUES (1)");
      connection.disconnect(quiet);
    }
    dmstest::writeIni("[Databases]\nSales = to-sales.db;LOCAL;OR;%s/%s\n");
    salesFile_ = new std::string(
        dmstest::makeDatabase("to-sales.db", "CREATE TABLE items (id INTEGER); INSERT INTO items VALUES (1);"));
  }
  static void TearDownTestSuite() {
    UFSServer_ShutDown();
    delete config_;
    delete server_;
    delete salesFile_;
  }
  void SetUp() override {
    FSDynamoTest::SetUp();
    setLimit(1);
  }
  void TearDown() override {
    UFSServer_SetMaxODBCConnectionsPerDSN(10);
    qv::setTracing(false);
  }

  static void setLimit(uint32_t seconds) {
    ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, FSTestRecorder::productKey(), "Query Timeout Seconds",
                                 seconds),
              Registry::Success);
  }
  // Serves the page of dynamo name; the body, or "<no reply>" when the request outlived the bound.
  std::string runBounded(const std::string& name) {
    EXPECT_TRUE(app_.store());
    writeRunPage(name);
    std::future<std::string> body = serveOnThread();
    if (body.wait_for(kBounded) != std::future_status::ready) return "<no reply>";
    return body.get();
  }
  // An empty table t in the SQLite data source dsn.
  static void makeTable(const std::string& dsn) {
    CCONullErrorHandler quiet;
    CFCODBCConnection maker;
    ASSERT_TRUE(maker.connect(dsn, "", "", "", quiet));
    ASSERT_TRUE(odbctest::execute(maker, quiet, "CREATE TABLE t (id INTEGER)"));
    maker.disconnect(quiet);
  }
  IFGDynamo& dmsDynamo(const std::string& name) {
    IFGDynamo& d = addDynamo(name, "DMS:Sales", "SELECT id FROM items", "<%GetDataCol(1)%>");
    d.setUserID("u");
    d.setPassword("p");
    return d;
  }

  static inline PgTestServer* server_ = nullptr;
  static inline bool started_ = false;
  static inline OdbcTestConfig* config_ = nullptr;
  static inline std::string* salesFile_ = nullptr;
};

// Another connection of the test holds an exclusive lock on a SQLite file for one scope.
class SqliteLock {
 public:
  explicit SqliteLock(const std::string& file) {
    sqlite3_open(file.c_str(), &db_);
    locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~SqliteLock() {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  SqliteLock(const SqliteLock&) = delete;
  SqliteLock& operator=(const SqliteLock&) = delete;
  bool locked() const { return locked_; }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

TEST(QueryTimeoutSetting, ThirtySecondsUnlessTheProductKeySaysOtherwise) {
  FSTestRecorder recorder;
  const std::string key = FSTestRecorder::productKey();
  EXPECT_EQ(UFSQueryTimeout::getSeconds(), 30u) << "not set";
  Registry::setDword(Registry::Hive::LocalMachine, key, "Query Timeout Seconds", 5);
  EXPECT_EQ(UFSQueryTimeout::getSeconds(), 5u);
  Registry::setDword(Registry::Hive::LocalMachine, key, "Query Timeout Seconds", 0);
  EXPECT_EQ(UFSQueryTimeout::getSeconds(), 0u) << "no limit";
  EXPECT_EQ(CFSQueryDeadline(0).remainingMilliseconds(), -1);
  Registry::setString(Registry::Hive::LocalMachine, key, "Query Timeout Seconds", "5");
  EXPECT_EQ(UFSQueryTimeout::getSeconds(), 30u) << "not a REG_DWORD";
}

TEST_F(DynamoTimeouts, AStatementOnALockedTableEndsAtTheLimit) {
  ASSERT_TRUE(started_) << server_->error();
  FSRecordingHandler quiet;
  CFCODBCConnection holder;
  ASSERT_TRUE(holder.connect("fgPgTo", "postgres", "", "", quiet));
  ASSERT_TRUE(holder.setTransactionWrite(quiet));
  ASSERT_TRUE(odbctest::execute(holder, quiet, "LOCK TABLE held IN ACCESS EXCLUSIVE MODE"))
      << testing::PrintToString(quiet.messages);
  addDynamo("Held", "fgPgTo", "SELECT id FROM held", "<%GetDataCol(1)%>").setUserID("postgres");
  const std::string body = runBounded("Held");
  SQLEndTran(SQL_HANDLE_DBC, holder.getHDBC(), SQL_ROLLBACK);
  holder.disconnect(quiet);
  EXPECT_EQ(body, errorPage());
  EXPECT_TRUE(logged(fsAppMessage(66, "SELECT id FROM held"))) << fsgen::allText(recorder_.events());
  EXPECT_TRUE(logged(fsAppMessage(95, "Held", 1)));
  EXPECT_TRUE(logged(fsAppMessage(65, "Held")));
  // The connection is not left waiting behind the lock: the next request gets its row.
  recorder_.clear();
  EXPECT_EQ(runBounded("Held"), "1");
}

TEST_F(DynamoTimeouts, TheWaitForAPooledOdbcConnectionEndsAtTheLimit) {
  UFSServer_SetMaxODBCConnectionsPerDSN(1);
  CCONullErrorHandler quiet;
  CFCConnectionPool& pool = UFSServerObjects::odbcPool();
  CFCODBCConnection* lent = pool.acquireConnection("fgLiteTo", "other", "", "", quiet);
  ASSERT_NE(lent, nullptr);
  addDynamo("Busy", "fgLiteTo", "SELECT 1", "<%GetDataCol(1)%>");
  const std::string body = runBounded("Busy");
  pool.releaseConnection(*lent, quiet, false);
  EXPECT_EQ(body, errorPage());
  EXPECT_TRUE(logged(fsAppMessage(94, "fgLiteTo"))) << fsgen::allText(recorder_.events());
  EXPECT_TRUE(logged(fsAppMessage(95, "Busy", 1)));
  EXPECT_TRUE(logged(fsAppMessage(65, "Busy")));
  recorder_.clear();
  EXPECT_EQ(runBounded("Busy"), "1") << "the unit of the timed-out wait was not kept";
}

TEST_F(DynamoTimeouts, TheWaitForTheDmsPoolEndsAtTheLimit) {
  // The DMS pool's lock belongs to the thread that holds the loan.
  std::promise<void> done;
  std::promise<bool> holding;
  std::thread holder([&] {
    CCONullErrorHandler quiet;
    CFDDmsConnectionPool& pool = UFSServerObjects::dmsPool();
    CFDDmsConnection* lent = pool.acquireConnection("Sales", "u", "p", "", quiet);
    holding.set_value(lent != nullptr);
    done.get_future().wait();
    if (lent != nullptr) pool.releaseConnection(*lent, quiet);
  });
  const bool held = holding.get_future().get();
  dmsDynamo("Queued");
  const std::string body = held ? runBounded("Queued") : "";
  done.set_value();
  holder.join();
  ASSERT_TRUE(held);
  EXPECT_EQ(body, errorPage());
  EXPECT_TRUE(logged(fsAppMessage(94, "Sales"))) << fsgen::allText(recorder_.events());
  EXPECT_TRUE(logged(fsAppMessage(95, "Queued", 1)));
  recorder_.clear();
  EXPECT_EQ(runBounded("Queued"), "1");
}

TEST_F(DynamoTimeouts, ADmsStatementOnALockedDatabaseWaitsNoLongerThanTheLimit) {
  dmsDynamo("Locked");
  // Attached before the lock, as a pool keeps its connections: attaching waits on its own terms.
  EXPECT_EQ(runBounded("Locked"), "1");
  qv::setTracing(true);
  {
    SqliteLock lock(*salesFile_);
    ASSERT_TRUE(lock.locked());
    EXPECT_EQ(runBounded("Locked"), errorPage());
  }
  EXPECT_TRUE(logged(fsAppMessage(95, "Locked", 1))) << fsgen::allText(recorder_.events());
  EXPECT_TRUE(logged(fsAppMessage(65, "Locked")));
  // The database layer was told what was left of the one second.
  const std::vector<std::string> waits = dmstest::traceOf(qv::Call::setLockWait);
  ASSERT_FALSE(waits.empty());
  const int milliseconds = std::stoi(waits.back().substr(waits.back().find('=') + 1));
  EXPECT_GT(milliseconds, 0);
  EXPECT_LE(milliseconds, 1000);
  recorder_.clear();
  EXPECT_EQ(runBounded("Locked"), "1");
}

// The SQLite driver keeps no query time-out of its caller: it waits for a locked file as long as
// its data source says ("Timeout", 1 s here), in the connect too. Those waits must run side by
// side, not one after the other behind the pool's lock.
TEST_F(DynamoTimeouts, DynamosOnALockedSqliteFileDoNotWaitForEachOther) {
  setLimit(60);
  makeTable("fgLiteLocked");
  addDynamo("Locked", "fgLiteLocked", "SELECT count(*) FROM t", "<%GetDataCol(1)%>");
  ASSERT_TRUE(app_.store());
  writeRunPage("Locked");
  constexpr int kRequests = 8;
  std::vector<std::future<std::string>> bodies;
  const auto start = std::chrono::steady_clock::now();
  {
    SqliteLock lock(config_->path("locked.db"));
    ASSERT_TRUE(lock.locked());
    for (int i = 0; i < kRequests; ++i) bodies.push_back(serveOnThread());
    // A request waits twice (connect, statement); eight connects in a row would take 8 s.
    for (auto& body : bodies) ASSERT_EQ(body.wait_until(start + 6s), std::future_status::ready);
  }
  for (auto& body : bodies) EXPECT_EQ(body.get(), errorPage());
  recorder_.clear();
  EXPECT_EQ(runBounded("Locked"), "0");
}

// The SQLite driver neither keeps a query time-out nor ends a cancelled wait for a lock: the
// connect sets its own lock wait from the limit, for the connect and the statements after it.
TEST_F(DynamoTimeouts, ALockedSqliteFileEndsTheDynamoAtTheLimitWhateverItsDataSourceWaits) {
  makeTable("fgLiteLong");
  addDynamo("Long", "fgLiteLong", "SELECT count(*) FROM t", "<%GetDataCol(1)%>");
  EXPECT_EQ(runBounded("Long"), "0");
  // First the kept connection, then (that one closed after its failure) a new one.
  for (const char* connection : {"kept", "new"}) {
    SCOPED_TRACE(connection);
    recorder_.clear();
    SqliteLock lock(config_->path("long.db"));
    ASSERT_TRUE(lock.locked());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runBounded("Long"), errorPage());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_TRUE(logged(fsAppMessage(95, "Long", 1))) << fsgen::allText(recorder_.events());
  }
  recorder_.clear();
  EXPECT_EQ(runBounded("Long"), "0");
}

// A statement that computes for long: the watchdog cancels it at the limit.
TEST_F(DynamoTimeouts, ABusySqliteStatementIsCancelledAtTheLimit) {
  // Some 20 s of work without a cancel; finite, so that a failure still ends.
  addDynamo("Count", "fgLiteTo",
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 100000000) SELECT count(*) FROM c",
            "<%GetDataCol(1)%>");
  addDynamo("Quick", "fgLiteTo", "SELECT 7", "<%GetDataCol(1)%>");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runBounded("Count"), errorPage());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_TRUE(logged(fsAppMessage(95, "Count", 1))) << fsgen::allText(recorder_.events());
  EXPECT_TRUE(logged(fsAppMessage(66, "WITH RECURSIVE")) || logged(fsAppMessage(65, "Count")));
  recorder_.clear();
  EXPECT_EQ(runBounded("Quick"), "7");
}

// A driver that fetches row by row keeps the query time-out for each fetch alone: rows that come
// slowly, each within the limit, must still end the dynamo at it, and its connection goes.
TEST_F(DynamoTimeouts, SlowRowsEndTheDynamoAtTheLimitAndItsConnectionIsClosed) {
  ASSERT_TRUE(started_) << server_->error();
  const std::string rowByRow = "UseDeclareFetch=1;Fetch=1";
  addDynamo("Pid", "fgPgTo", "SELECT pg_backend_pid()", "<%GetDataCol(1)%>").setUserID("postgres");
  addDynamo("Slow", "fgPgTo", "SELECT x, pg_sleep(0.4) FROM generate_series(1, 8) x", "<%GetDataCol(1)%>")
      .setUserID("postgres");
  app_.model().getDynamoMgr()->findDynamo("Pid")->setConnectString(rowByRow);
  app_.model().getDynamoMgr()->findDynamo("Slow")->setConnectString(rowByRow);
  const std::string before = runBounded("Pid");
  ASSERT_FALSE(before.empty());
  ASSERT_NE(before, errorPage()) << fsgen::allText(recorder_.events());
  EXPECT_EQ(runBounded("Pid"), before) << "the pool keeps a connection that worked";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(runBounded("Slow"), errorPage());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_TRUE(logged(fsAppMessage(95, "Slow", 1))) << fsgen::allText(recorder_.events());
  recorder_.clear();
  const std::string after = runBounded("Pid");
  EXPECT_NE(after, errorPage()) << fsgen::allText(recorder_.events());
  EXPECT_NE(after, before);
}

// The database layer has no cancel: a statement whose rows come slowly ends at the first row past
// the limit instead of running to its last.
TEST_F(DynamoTimeouts, SlowDmsRowsEndTheDynamoAtTheFirstRowPastTheLimit) {
  // Four hundred rows, each a hundred thousand steps of counting: seconds in all, a few
  // milliseconds each, so the first row past the limit comes soon after it even on a loaded
  // machine under a sanitizer.
  dmsDynamo("Slow").setSQL(
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 40000000) "
      "SELECT x FROM c WHERE x % 100000 = 0");
  dmsDynamo("Quick");
  EXPECT_EQ(runBounded("Slow"), errorPage());
  EXPECT_TRUE(logged(fsAppMessage(95, "Slow", 1))) << fsgen::allText(recorder_.events());
  recorder_.clear();
  EXPECT_EQ(runBounded("Quick"), "1") << fsgen::allText(recorder_.events());
}

// 0, or a maximum the pool's semaphores cannot count, made every dynamo of a data source met
// afterwards fail; such values are refused and logged, and the maximum stays.
TEST_F(DynamoTimeouts, AMaximumOfNoConnectionsOrBeyondTheRangeIsRefused) {
  UFSServer_SetMaxODBCConnectionsPerDSN(3);
  const uint32_t refused[] = {0, static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) + 1u,
                              std::numeric_limits<uint32_t>::max()};
  for (uint32_t count : refused) {
    recorder_.clear();
    UFSServer_SetMaxODBCConnectionsPerDSN(count);
    EXPECT_EQ(CFCConnectionPool::getMaxODBCConnectionsPerDSN(), 3u) << count;
    EXPECT_TRUE(logged(fsAppMessage(96, std::to_string(count).c_str(), 3))) << fsgen::allText(recorder_.events());
  }
  recorder_.clear();
  addDynamo("New", "fgLiteNew", "SELECT 2", "<%GetDataCol(1)%>");
  EXPECT_EQ(runBounded("New"), "2") << fsgen::allText(recorder_.events());
  UFSServer_SetMaxODBCConnectionsPerDSN(int32_t{std::numeric_limits<int32_t>::max()});
  EXPECT_EQ(CFCConnectionPool::getMaxODBCConnectionsPerDSN(), static_cast<uint32_t>(std::numeric_limits<int32_t>::max()));
}

}  // namespace
