/*
 * Checks the scope guards for a statement, an owned connection and a loan from the pool. Leaving
 * the scope gives the resource back, also when an exception is under way, and a failure while
 * doing so goes to the error handler because a destructor must not throw. Asking an empty guard
 * for its connection does throw, and the tests identify such exceptions by the file name and
 * number they carry.
 */
#include <gtest/gtest.h>
#include <sqlext.h>

#include <stdexcept>
#include <type_traits>

#include "CCOLogicException.h"
#include "CCONullErrorHandler.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "CFCODBCConnectionGuard.h"
#include "CFCODBCStatement.h"
#include "CFCPooledConnection.h"
#include "OdbcTestQueries.h"
#include "RecordingErrorHandler.h"
#include "SqliteSourceTest.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"

namespace {

// Copying a guard would release its resource twice.
static_assert(!std::is_copy_constructible_v<CFCODBCStatement>);
// Assignment would do further harm, as the guard assigned to would also lose the resource it held.
static_assert(!std::is_copy_assignable_v<CFCODBCStatement>);
static_assert(!std::is_copy_constructible_v<CFCODBCConnectionGuard>);
static_assert(!std::is_copy_assignable_v<CFCODBCConnectionGuard>);
static_assert(!std::is_copy_constructible_v<CFCPooledConnection>);
static_assert(!std::is_copy_assignable_v<CFCPooledConnection>);

// Builds the text under which a logic exception appears in the handler when a guard reports it
// instead of throwing.
std::string logicExceptionText(const char* file, int line) {
  std::string text;
  UCOStringUtils::sprintf(text, UFCStringRes::getAppString(2).c_str(), file, line);
  return text;
}

template <typename Action>
void expectLogicException(Action action, const char* file, int line) {
  try {
    action();
    // Does not end the test, so the caller still reaches the lines that free its handles.
    ADD_FAILURE() << "no exception";
  } catch (const CCOLogicException& exception) {
    EXPECT_STREQ(exception.getFileName(), file);
    EXPECT_EQ(exception.getLineNumber(), line);
  }
}

class Guards : public SqliteSourceTest {
 protected:
  static void SetUpTestSuite() { makeSources({{"fgLite", "lite.db"}}); }
  void TearDown() override {
    if (connection_.getHDBC() != SQL_NULL_HDBC) connection_.disconnect(ignored_);
    pool_.shutDown(ignored_);
  }

  CFCODBCConnection connection_;
  // The clock stands still at 1000, so no connection grows old during these tests.
  CFCConnectionPool pool_{[] { return std::time_t(1000); }, 60000, 10};
  RecordingErrorHandler handler_;
  CCONullErrorHandler ignored_;
};

TEST_F(Guards, StatementIsDroppedOnLeavingItsScope) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  for (int round = 0; round < 3; ++round) {
    CFCODBCStatement statement(connection_, handler_);
    ASSERT_NE(statement.getHSTMT(), nullptr);
    SQLCHAR sql[] = "SELECT 1";
    EXPECT_TRUE(connection_.odbcCallSuccess(SQLExecDirect(statement.getHSTMT(), sql, SQL_NTS),
                                            handler_, statement.getHSTMT()));
  }
  EXPECT_FALSE(handler_.hasError()) << handler_.all();
  EXPECT_TRUE(connection_.disconnect(handler_));
}

TEST_F(Guards, StatementThatCannotBeAllocatedThrows) {
  // Allocated but not connected: the driver manager answers SQL_ERROR.
  ASSERT_TRUE(connection_.allocConnect(handler_));
  expectLogicException([&] { CFCODBCStatement statement(connection_, handler_); },
                       "CFCODBCConnection", 155);
  // The driver manager's diagnostic must have reached the handler before the exception was thrown.
  EXPECT_TRUE(handler_.hasError());
  // The handle was allocated but never connected, so it is freed without a disconnect. That leaves
  // it null and the teardown skips it.
  connection_.freeConnect(handler_);
}

TEST_F(Guards, StatementOfAVanishedConnectionReportsInsteadOfThrowing) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  {
    // After the disconnect below, the guard still holds a handle that is no longer valid, and its
    // destructor gets SQL_INVALID_HANDLE when it tries to drop it.
    CFCODBCStatement statement(connection_, handler_);
    // Disconnecting frees the statement behind the guard's back.
    connection_.disconnect(handler_);
  }
  // The exception raised for that handle is caught in the destructor and arrives as one record;
  // leaving a destructor, it would end the program.
  EXPECT_EQ(handler_.count(logicExceptionText("CFCODBCConnection", 123)), 1) << handler_.all();
}

TEST_F(Guards, ConnectionGuardDisconnectsAndDeletes) {
  // Ownership passes to the guard, which deletes the object, so the test must not delete it.
  auto* owned = new CFCODBCConnection;
  ASSERT_TRUE(owned->connect("fgLite", "", "", "", handler_));
  {
    CFCODBCConnectionGuard guard(handler_, owned);
    ASSERT_TRUE(guard.hasConnection());
    EXPECT_EQ(&guard.getConnection(), owned);
    EXPECT_EQ(odbctest::queryText(guard.getConnection(), handler_, "SELECT 3"), "3");
  }
  // The leak checker of the sanitizer build sees a missing delete.
  EXPECT_FALSE(handler_.hasError()) << handler_.all();
}

TEST_F(Guards, EmptyConnectionGuardHoldsNothing) {
  CFCODBCConnectionGuard guard(handler_, nullptr);
  EXPECT_FALSE(guard.hasConnection());
  expectLogicException([&] { guard.getConnection(); }, "CFCODBCConnection", 140);
}

TEST_F(Guards, ConnectionGuardOfAnUnconnectedConnectionReportsAndStillDeletes) {
  {
    // Disconnecting fails on the null handle and is reported once, but the guard must go on to
    // delete the object.
    CFCODBCConnectionGuard guard(handler_, new CFCODBCConnection);
  }
  EXPECT_EQ(handler_.count(logicExceptionText("CFCODBCConnection", 123)), 1) << handler_.all();
}

TEST_F(Guards, PooledConnectionOfAFailedAcquireReleasesNothing) {
  CFCODBCConnection* none = pool_.acquireConnection("noSuchSource", "", "", "", handler_);
  ASSERT_EQ(none, nullptr);
  // The failed acquire has already reported its errors; counting them first shows whether the
  // guard adds one of its own.
  const size_t reported = handler_.records.size();
  {
    CFCPooledConnection pooled(pool_, handler_, none);
    expectLogicException([&] { pooled.getConnection(); }, "CFCConnectionPool", 74);
  }
  EXPECT_EQ(handler_.records.size(), reported);
}

TEST_F(Guards, ExceptionBetweenAcquireAndReleaseStillGivesTheConnectionBack) {
  CFCODBCConnection* lent = nullptr;
  try {
    CFCPooledConnection pooled(pool_, handler_, pool_.acquireConnection("fgLite", "", "", "", handler_));
    lent = &pooled.getConnection();
    CFCODBCStatement statement(pooled.getConnection(), handler_);
    // Unwinding destroys the statement first and then the loan, so the connection goes back with
    // no statement open on it.
    throw std::runtime_error("page failed");
  } catch (const std::runtime_error&) {
  }
  ASSERT_NE(lent, nullptr);
  // Still lent, a second acquire would have made a new connection.
  CFCPooledConnection again(pool_, handler_, pool_.acquireConnection("fgLite", "", "", "", handler_));
  // No ODBC error occurred on the connection, so the pool keeps it and lends the same one again.
  EXPECT_EQ(&again.getConnection(), lent);
}

}  // namespace
