/*
 * Checks against a PostgreSQL server that logins are really verified, that reading and writing run
 * at different isolation levels and that a server's error reaches the handler. The server is
 * started once for the suite, while every test connects anew through the fixture's connection.
 */
#include <gtest/gtest.h>

#include "CCONullErrorHandler.h"
#include "CFCODBCConnection.h"
#include "OdbcTestQueries.h"
#include "PgSourceTest.h"
#include "RecordingErrorHandler.h"

namespace {

// A password that breaks an unquoted connection string in every way it can.
constexpr const char kAwkwardPassword[] = "a;b=c{d}e";

class PgConnection : public PgSourceTest {
 protected:
  static void SetUpTestSuite() { startSource("fgpw", kAwkwardPassword); }
  void TearDown() override {
    // A refused login leaves no handle, and disconnecting without one would be a logic error.
    if (connection_.getHDBC() != SQL_NULL_HDBC) connection_.disconnect(ignored_);
  }

  CFCODBCConnection connection_;
  RecordingErrorHandler handler_;
  CCONullErrorHandler ignored_;
};

TEST_F(PgConnection, PasswordWithSeparatorsConnects) {
  ASSERT_TRUE(connection_.connect("fgPg", "fgpw", kAwkwardPassword, "", handler_))
      << handler_.all();
  // Asks the server who is logged in, which proves that the quoted password arrived whole and that
  // the user name was not disturbed by it.
  EXPECT_EQ(odbctest::queryText(connection_, handler_, "SELECT current_user"), "fgpw");
}

TEST_F(PgConnection, WrongPasswordIsRefused) {
  // The server really checks: a password differing only in case does not log in.
  EXPECT_FALSE(connection_.connect("fgPg", "fgpw", "A;B=C{D}E", "", handler_));
  EXPECT_TRUE(handler_.hasError());
  EXPECT_EQ(connection_.getHDBC(), nullptr);
}

TEST_F(PgConnection, ReadingAndWritingGetTheServersIsolationLevels) {
  ASSERT_TRUE(connection_.connect("fgPg", "postgres", "", "", handler_)) << handler_.all();
  ASSERT_TRUE(connection_.setTransactionWrite(handler_)) << handler_.all();
  EXPECT_EQ(odbctest::queryText(connection_, handler_, "SHOW transaction_isolation"),
            "serializable");
  // Writing runs with autocommit off, so the SHOW has opened a transaction. ODBC does not allow
  // the isolation level to change while one is open, so it is ended first.
  ASSERT_TRUE(odbctest::execute(connection_, handler_, "ROLLBACK"));
  ASSERT_TRUE(connection_.setTransactionRead(handler_)) << handler_.all();
  EXPECT_EQ(odbctest::queryText(connection_, handler_, "SHOW transaction_isolation"),
            "read committed");
  EXPECT_FALSE(handler_.hasError()) << handler_.all();
}

TEST_F(PgConnection, SyntaxErrorCarriesTheStateAsTheListKnowsIt) {
  ASSERT_TRUE(connection_.connect("fgPg", "postgres", "", "", handler_));
  EXPECT_FALSE(odbctest::execute(connection_, handler_, "SELEC 1"));
  ASSERT_FALSE(handler_.records.empty());
  const auto& record = handler_.records.back();
  EXPECT_EQ(record.severity, ICOErrorHandler::ecoError);
  ASSERT_TRUE(record.hasOdbcContext);
  // The driver answers 42601, which is not an ODBC 2.x state.
  EXPECT_EQ(record.sqlState, eODBCS1000);
  // The state is reduced to the general error, so the message text is what still tells the cause.
  EXPECT_NE(record.message.find("syntax error"), std::string::npos) << record.message;
  EXPECT_TRUE(connection_.getConnectionError());
}

}  // namespace
