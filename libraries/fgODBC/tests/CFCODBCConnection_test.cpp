/*
 * Checks a single ODBC connection: how its connection string is quoted, how return codes and
 * diagnostics turn into results and handler records, and how handles and transaction settings
 * behave. The quoting tests need no database; the others connect to SQLite sources and then read
 * what the recording handler collected. The sources are made once for the suite, so a test can
 * meet tables that another one created, which is why they are created with IF NOT EXISTS.
 */
#include "CFCODBCConnection.h"

#include <gtest/gtest.h>
#include <sqlext.h>

#include "CCOLogicException.h"
#include "CCONullErrorHandler.h"
#include "UFCConnectString.h"
#include "OdbcTestQueries.h"
#include "RecordingErrorHandler.h"
#include "SqliteSourceTest.h"

namespace {

// A value containing a semicolon, an equals sign or a brace goes into braces, and a closing brace
// inside it is doubled: x} becomes {x}}}, where the last brace ends the value. Without quoting,
// the password p;Database=/tmp/other would end at p and add an attribute of its own. The extra
// attributes are already attribute text and are appended as they are; when empty they add no
// semicolon.
TEST(FCConnectString, ValuesAreInsertedPlainOrBraceQuoted) {
  struct Case {
    const char *dsn, *user, *password, *extra, *expected;
  };
  const Case cases[] = {
      {"A", "B", "C", "", "dsn=A;uid=B;pwd=C"},
      {"A", "B", "C", "X=1", "dsn=A;uid=B;pwd=C;X=1"},
      {"A", "", "", "", "dsn=A;uid=;pwd="},
      {"A", "B", "se;cret", "", "dsn=A;uid=B;pwd={se;cret}"},
      {"A", "B", "a=b", "", "dsn=A;uid=B;pwd={a=b}"},
      {"A", "B", "{x", "", "dsn=A;uid=B;pwd={{x}"},
      {"A", "B", "x}", "", "dsn=A;uid=B;pwd={x}}}"},
      {"A", "B", "p;Database=/tmp/other", "", "dsn=A;uid=B;pwd={p;Database=/tmp/other}"},
      {"my;dsn", "u=v", "p", "", "dsn={my;dsn};uid={u=v};pwd=p"},
      {"A", "B", "x y'\"", "", "dsn=A;uid=B;pwd=x y'\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UFCConnectString::buildConnectString(c.dsn, c.user, c.password, c.extra), c.expected)
        << c.password;
  }
}

// Only the closing brace is doubled, since only it could end the value: { gives {{} but } gives
// {}}}. Spaces need no quoting, and an empty value stays empty.
TEST(FCConnectString, OnlyValuesThatNeedItAreQuoted) {
  const char* cases[][2] = {{"", ""},           {"plain", "plain"}, {"a b", "a b"}, {"a;b", "{a;b}"},
                            {"k=v", "{k=v}"},   {"}", "{}}}"},      {"{", "{{}"},   {"x}y;", "{x}}y;}"}};
  for (const auto& c : cases) EXPECT_EQ(UFCConnectString::quoteConnectValue(c[0]), c[1]) << c[0];
}

class SqliteConnection : public SqliteSourceTest {
 protected:
  // Two sources with a file each, so that a test can tell which database a connect really opened.
  static void SetUpTestSuite() { makeSources({{"fgLite", "lite.db"}, {"fgOther", "other.db"}}); }
  void TearDown() override {
    if (connection_.getHDBC() != SQL_NULL_HDBC) connection_.disconnect(ignored_);
  }

  CFCODBCConnection connection_;
  RecordingErrorHandler handler_;
  CCONullErrorHandler ignored_;
};

TEST_F(SqliteConnection, ConnectsAndRuns) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_)) << handler_.all();
  EXPECT_NE(connection_.getHENV(), nullptr);
  EXPECT_EQ(odbctest::queryText(connection_, handler_, "SELECT 1+1"), "2");
  EXPECT_FALSE(connection_.getConnectionError());
  // Disconnecting frees the environment handle as well, and the null connection handle then tells
  // the teardown that nothing is left to close.
  EXPECT_TRUE(connection_.disconnect(handler_));
  EXPECT_EQ(connection_.getHDBC(), nullptr);
  EXPECT_EQ(connection_.getHENV(), nullptr);
}

TEST_F(SqliteConnection, AppendedAttributesReachTheDriver) {
  // The driver takes the last Database= it sees, so the appended one wins over the data source's.
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "Database=" + config_->path("other.db"),
                                  handler_));
  // Connected under the name fgLite but, through the appended attribute, working in the file of
  // fgOther. The second connect goes there by its own name and must find the table.
  ASSERT_TRUE(odbctest::execute(connection_, handler_, "CREATE TABLE IF NOT EXISTS only_other(x)"));
  connection_.disconnect(handler_);
  ASSERT_TRUE(connection_.connect("fgOther", "", "", "", handler_));
  EXPECT_EQ(odbctest::queryText(connection_, handler_,
                                "SELECT count(*) FROM sqlite_master WHERE name='only_other'"),
            "1");
}

TEST_F(SqliteConnection, UnknownDataSourceReportsIM002AndFreesTheHandles) {
  EXPECT_FALSE(connection_.connect("noSuchSource", "u", "p", "", handler_));
  // ODBC keeps diagnostics on the handle, so they have to be read before the handles are freed;
  // this test requires both the state and the null handles.
  EXPECT_TRUE(handler_.hasState(eODBCIM002)) << handler_.all();
  EXPECT_TRUE(handler_.hasError());
  EXPECT_EQ(connection_.getHDBC(), nullptr);
  EXPECT_EQ(connection_.getHENV(), nullptr);
}

TEST_F(SqliteConnection, SyntaxErrorIsReportedWithItsStateAndStaysOnTheConnection) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  EXPECT_FALSE(odbctest::execute(connection_, handler_, "SELEC 1"));
  ASSERT_FALSE(handler_.records.empty());
  const auto& record = handler_.records.back();
  EXPECT_EQ(record.severity, ICOErrorHandler::ecoError);
  ASSERT_TRUE(record.hasOdbcContext);
  EXPECT_EQ(record.sqlState, eODBCS1000);
  EXPECT_EQ(record.nativeError, 1);  // SQLITE_ERROR
  EXPECT_NE(record.message.find("syntax error"), std::string::npos) << record.message;
  // The pool's tests depend on this flag: a connection that has seen an error is not lent again.
  EXPECT_TRUE(connection_.getConnectionError());
  // Later successes never clear the flag.
  EXPECT_EQ(odbctest::queryText(connection_, handler_, "SELECT 7"), "7");
  EXPECT_TRUE(connection_.getConnectionError());
}

TEST_F(SqliteConnection, DiagnosticLongerThanTheBufferIsStillReported) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  // A table name of 700 characters makes the driver's message longer than the 511 that are let
  // through. ODBC answers a shortened diagnostic with SQL_SUCCESS_WITH_INFO, so a reader that
  // accepted only SQL_SUCCESS would lose the record. The start of the text, with the cause, must
  // survive.
  const std::string table(700, 'x');
  EXPECT_FALSE(odbctest::execute(connection_, handler_, "SELECT * FROM " + table));
  ASSERT_FALSE(handler_.records.empty());
  const auto& first = handler_.records.front();
  EXPECT_EQ(first.severity, ICOErrorHandler::ecoError);
  EXPECT_NE(first.message.find("no such table"), std::string::npos) << first.message;
  EXPECT_LE(first.message.size(), 511u);
}

TEST_F(SqliteConnection, WarningsAreReportedAndCountAsSuccess) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  // Connecting may have left warnings of its own, which would spoil the exact count below.
  handler_.records.clear();
  // The SQLite driver answers two of these options with "option value changed".
  const std::pair<SQLUSMALLINT, SQLULEN> options[] = {{SQL_ACCESS_MODE, SQL_MODE_READ_WRITE},
                                                      {SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_ON},
                                                      {SQL_TXN_ISOLATION, SQL_TXN_READ_COMMITTED}};
  for (const auto& [option, value] : options) {
    // A call that succeeds with information counts as success, yet its diagnostics are still
    // fetched and passed on as warnings.
    EXPECT_TRUE(connection_.odbcCallSuccess(SQLSetConnectOption(connection_.getHDBC(), option, value), handler_,
                                            SQL_NULL_HSTMT));
  }
  ASSERT_EQ(handler_.records.size(), 2u) << handler_.all();
  for (const auto& record : handler_.records) {
    EXPECT_EQ(record.severity, ICOErrorHandler::ecoWarning);
    EXPECT_EQ(record.sqlState, eODBC01S02);
  }
  EXPECT_FALSE(connection_.getConnectionError());
}

// Set on every connection the pool lends, a driver's answer that it kept a value of its own would
// be logged with every page that reads the database.
TEST_F(SqliteConnection, TransactionSettingsPassOnNoRoutineOptionWarnings) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  handler_.records.clear();
  // Setting such options directly, as in the test above, reports 01S02 warnings; through these two
  // calls none may reach the handler.
  EXPECT_TRUE(connection_.setTransactionRead(handler_));
  EXPECT_TRUE(connection_.setTransactionWrite(handler_));
  EXPECT_TRUE(handler_.records.empty()) << handler_.all();
}

TEST_F(SqliteConnection, TransactionSettingsStillReportTheirErrors) {
  // Switching autocommit back on commits, which a reader's open transaction blocks.
  CFCODBCConnection reader;
  // The short lock wait on both connections lets the blocked commit fail after about a tenth of a
  // second.
  ASSERT_TRUE(reader.connect("fgLite", "", "", "Timeout=100", handler_));
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "Timeout=100", handler_));
  ASSERT_TRUE(odbctest::execute(connection_, handler_, "CREATE TABLE IF NOT EXISTS blocked(x)"));
  ASSERT_TRUE(connection_.setTransactionWrite(handler_));
  ASSERT_TRUE(reader.setTransactionWrite(handler_));
  // With autocommit off the transaction stays open after this read, and with it the reader's
  // shared lock on the database file.
  ASSERT_EQ(odbctest::queryText(reader, handler_, "SELECT count(*) FROM blocked"), "0");
  // SQLite lets one writer prepare changes beside readers, so the insert itself succeeds. Only the
  // commit needs the file alone, and that is where the lock is met.
  ASSERT_TRUE(odbctest::execute(connection_, handler_, "INSERT INTO blocked VALUES (1)")) << handler_.all();
  handler_.records.clear();
  EXPECT_FALSE(connection_.setTransactionRead(handler_));
  ASSERT_EQ(handler_.records.size(), 1u) << handler_.all();
  EXPECT_EQ(handler_.records[0].severity, ICOErrorHandler::ecoError);
  EXPECT_NE(handler_.records[0].message.find("locked"), std::string::npos) << handler_.all();
  // Once the reader's transaction ends, the commit goes through (and leaves no lock behind).
  EXPECT_TRUE(reader.setTransactionRead(handler_)) << handler_.all();
  EXPECT_TRUE(connection_.setTransactionRead(handler_)) << handler_.all();
  // The teardown closes only the fixture's connection, so this local one has to be disconnected
  // here.
  reader.disconnect(ignored_);
}

TEST_F(SqliteConnection, SerializableOnlyDriverUsesItForReadingAndWriting) {
  ASSERT_TRUE(connection_.connect("fgLite", "", "", "", handler_));
  SQLUINTEGER mask = 0;
  ASSERT_EQ(SQLGetInfo(connection_.getHDBC(), SQL_TXN_ISOLATION_OPTION, &mask, sizeof mask,
                       nullptr),
            SQL_SUCCESS);
  // The premise of the test: the driver offers no level but serializable, so reading cannot get a
  // weaker one and must still succeed.
  ASSERT_EQ(mask, static_cast<SQLUINTEGER>(SQL_TXN_SERIALIZABLE));
  SQLULEN autocommit = 0;
  ASSERT_TRUE(connection_.setTransactionWrite(handler_)) << handler_.all();
  SQLGetConnectOption(connection_.getHDBC(), SQL_AUTOCOMMIT, &autocommit);
  EXPECT_EQ(autocommit, static_cast<SQLULEN>(SQL_AUTOCOMMIT_OFF));
  // What remains different between the two modes is autocommit: off for writing, so that
  // statements are committed together, and on for reading.
  ASSERT_TRUE(connection_.setTransactionRead(handler_));
  SQLGetConnectOption(connection_.getHDBC(), SQL_AUTOCOMMIT, &autocommit);
  EXPECT_EQ(autocommit, static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON));
}

TEST_F(SqliteConnection, FreeingNothingIsHarmlessAndUsingNothingThrows) {
  connection_.freeConnect(handler_);
  EXPECT_TRUE(handler_.records.empty());
  // The driver manager answers SQL_INVALID_HANDLE: a broken contract.
  EXPECT_THROW(connection_.setTransactionRead(handler_), CCOLogicException);
}

TEST_F(SqliteConnection, OtherReturnCodesPassThroughWithoutDiagnostics) {
  // odbcCall judges a return code that is handed to it, so codes can be tested without making the
  // ODBC call. None of these is an error, and no diagnostics are asked for.
  for (SQLRETURN code : {SQL_SUCCESS, SQL_NO_DATA, SQL_NEED_DATA, SQL_STILL_EXECUTING}) {
    EXPECT_EQ(connection_.odbcCall(code, handler_, nullptr), code);
  }
  EXPECT_TRUE(connection_.odbcCallSuccess(SQL_SUCCESS, handler_, SQL_NULL_HSTMT));
  // No data is neither success nor error: the result is false, but nothing is reported and the
  // error flag stays clear.
  EXPECT_FALSE(connection_.odbcCallSuccess(SQL_NO_DATA, handler_, SQL_NULL_HSTMT));
  EXPECT_TRUE(handler_.records.empty());
  EXPECT_FALSE(connection_.getConnectionError());
}

TEST_F(SqliteConnection, InvalidHandleThrowsWithItsOrigin) {
  try {
    connection_.odbcCall(SQL_INVALID_HANDLE, handler_, SQL_NULL_HSTMT);
    FAIL() << "no exception";
  } catch (const CCOLogicException& exception) {
    EXPECT_STREQ(exception.getFileName(), "CFCODBCConnection");
    // The guard tests look for the same name and number in the handler's text, so a change of the
    // number has to be made there too.
    EXPECT_EQ(exception.getLineNumber(), 123);
  }
}

}  // namespace
