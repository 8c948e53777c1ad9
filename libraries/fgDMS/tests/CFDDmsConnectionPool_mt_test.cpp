// The DMS pool lends one connection at a time across threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CFDDmsConnection.h"
#include "CFDDmsConnectionPool.h"
#include "CFDDmsRequest.h"
#include "CFDDmsTransaction.h"
#include "CFDPooledConnection.h"
#include "DmsTestSupport.h"
#include "platform/qorvat.h"

namespace {

using namespace std::chrono_literals;

// Fixture with two databases of one row each, 'bolt' in Sales and 'nut' in Stock, so that a query
// answered by the wrong connection shows in its text.
class DmsPoolThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    dmstest::makeDatabase("sales.db", "CREATE TABLE items (name VARCHAR(8)); INSERT INTO items VALUES ('bolt');");
    dmstest::makeDatabase("stock.db", "CREATE TABLE items (name VARCHAR(8)); INSERT INTO items VALUES ('nut');");
    dmstest::writeIni("[Databases]\nSales=sales.db;LOCAL;OR;%s/%s\nStock=stock.db;LOCAL;OR;%s/%s\n");
  }
  void TearDown() override {
    dmstest::Collector handler;
    pool_.shutDown(handler);
    // Counted after shutDown, so a database that is still attached then fails the test that left
    // it behind.
    EXPECT_EQ(dmstest::liveDatabases(), 0);
  }

  // Another thread's acquire, which gives the connection back as soon as it has it.
  std::future<CFDDmsConnection*> acquireElsewhere(const std::string& database) {
    // The future of std::async blocks in its destructor until the thread ends, so a test has to
    // release its own loan before such a future goes out of scope.
    return std::async(std::launch::async, [this, database] {
      dmstest::Collector handler;
      CFDDmsConnection* connection = pool_.acquireConnection(database, "u", "p", "", handler);
      if (connection != nullptr) pool_.releaseConnection(*connection, handler);
      // The loan is over by now, so the caller may only compare this pointer, not use the
      // connection.
      return connection;
    });
  }

  // The guards are destroyed in reverse order: the request closes, the transaction commits, and
  // the connection goes back to the pool last. A missing connection and a failed start or prepare
  // give different texts, neither of which equals a row's value.
  std::string queryOnce(const std::string& database, ICOErrorHandler& handler) {
    CFDPooledConnection pooled(pool_, handler, pool_.acquireConnection(database, "u", "p", "", handler));
    if (!pooled.hasConnection()) return "(none)";
    CFDDmsConnection& connection = pooled.getConnection();
    CFDDmsTransaction transaction(connection, handler);
    if (!transaction.isStarted() || !connection.prepareSqlRequest("select name from items", handler)) return "(failed)";
    CFDDmsRequest request(connection, handler);
    std::string text;
    bool isNull = false;
    if (request.isOpened() && connection.fetch(handler)) connection.getColumnData(0, text, isNull, handler);
    return text;
  }

  // Declared before pool_, whose clock callback reads it: members are destroyed in reverse order,
  // so the clock outlives the pool. It is atomic because one thread moves it on while others read
  // it.
  std::atomic<std::time_t> now_{1000};
  CFDDmsConnectionPool pool_{[this] { return now_.load(); }, 20, 5};
  dmstest::Collector handler_;
};

TEST_F(DmsPoolThreads, ASecondThreadWaitsForTheLentConnection) {
  CFDDmsConnection* mine = pool_.acquireConnection("Sales", "u", "p", "", handler_);
  ASSERT_NE(mine, nullptr) << handler_.texts();
  auto same = acquireElsewhere("Sales");
  auto other = acquireElsewhere("Stock");
  EXPECT_EQ(same.wait_for(150ms), std::future_status::timeout) << "the same database waits";
  // The 150 ms spent on the first future count for this one too, so asking without a further wait
  // is enough.
  EXPECT_EQ(other.wait_for(0ms), std::future_status::timeout) << "another database waits as well";
  pool_.releaseConnection(*mine, handler_);
  ASSERT_EQ(same.wait_for(10s), std::future_status::ready);
  ASSERT_EQ(other.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(same.get(), mine) << "and then gets the same connection object";
  EXPECT_NE(other.get(), nullptr);
}

// The lock nests for the thread that holds it. Two acquires give the same object and need two
// releases: the other thread still waits after the first and gets the connection after the second.
TEST_F(DmsPoolThreads, TheHolderMayAcquireAgain) {
  CFDDmsConnection* outer = pool_.acquireConnection("Sales", "u", "p", "", handler_);
  CFDDmsConnection* nested = pool_.acquireConnection("Sales", "u", "p", "", handler_);
  EXPECT_EQ(nested, outer);
  pool_.releaseConnection(*nested, handler_);
  auto waiting = acquireElsewhere("Sales");
  EXPECT_EQ(waiting.wait_for(100ms), std::future_status::timeout) << "one release per acquire";
  pool_.releaseConnection(*outer, handler_);
  ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), outer);
}

// Four threads make 15 queries each, and inside counts how many of them hold a connection at the
// same moment.
TEST_F(DmsPoolThreads, QueriesOfManyThreadsRunOneAtATime) {
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      dmstest::Collector handler;
      for (int i = 0; i < 15; ++i) {
        // Thread 0 asks for Sales at i = 0 and for Stock at i = 1, and thread 1 the other way
        // round, so the loans keep switching between the databases.
        const bool sales = (t + i) % 2 == 0;
        CFDPooledConnection pooled(pool_, handler, pool_.acquireConnection(sales ? "Sales" : "Stock", "u", "p", "", handler));
        const int now = ++inside;
        if (now > most) most = now;
        std::string text;
        CFDDmsConnection& connection = pooled.getConnection();
        if (connection.startTransaction(handler) && connection.prepareSqlRequest("select name from items", handler) &&
            connection.openRequest(handler)) {
          bool isNull = false;
          if (connection.fetch(handler)) connection.getColumnData(0, text, isNull, handler);
          connection.closeRequest(handler);
        }
        connection.commitTransaction(handler);
        if (text != (sales ? "bolt" : "nut")) ++wrong;
        // Lowered while pooled still holds the connection, which goes back at the end of this
        // pass; otherwise the next holder could be counted as a second one.
        --inside;
        // True for i = 0, 5 and 10, so each thread moves the clock on three times, by more than
        // the 120 seconds a kept connection may idle.
        if (i % 5 == 0) now_ += 200;  // lets the cleaner detach idle connections meanwhile
      }
      if (!handler.notes.empty()) ++wrong;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most.load(), 1);
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(DmsPoolThreads, PrivateConnectionsRunBesideThePool) {
  // The metadata server's own connection works on its thread while the pool serves requests;
  // both make the environment and read the ini file.
  auto metadata = std::async(std::launch::async, [] {
    dmstest::Collector handler;
    int good = 0;
    for (int i = 0; i < 10; ++i) {
      CFDDmsConnection connection;
      if (!connection.connect("Stock", "u", "p", "", handler)) continue;
      if (connection.startTransaction(handler) &&
          connection.prepareMetaDataTablesRequest("", "", CFDDmsConnection::mdTables, handler) &&
          connection.openRequest(handler)) {
        while (connection.fetch(handler)) ++good;
        connection.closeRequest(handler);
      }
      connection.commitTransaction(handler);
      connection.disconnect(handler);
    }
    // A single note turns the count into -1, so a reported problem fails the test even when all
    // ten listings came back.
    return handler.notes.empty() ? good : -1;
  });
  int answered = 0;
  for (int i = 0; i < 10; ++i) answered += queryOnce("Sales", handler_) == "bolt" ? 1 : 0;
  // Stock has a single table, so ten listings of one row each make ten.
  EXPECT_EQ(metadata.get(), 10);
  EXPECT_EQ(answered, 10);
  EXPECT_EQ(handler_.texts(), "");
}

}  // namespace
