/*
 * Runs a connection pool against a SQLite data source and checks when a released connection is
 * lent again, when it is closed and what a failed acquire leaves behind. The usual path is to
 * acquire a connection, leave a temporary table on it as a fingerprint, release it and look for
 * that table on the next loan. Time comes from a clock that the fixture owns, so connections grow
 * older only when a test advances it. The limit per data source and the time-out are static
 * settings, shared by all pools, so a test that changes them relies on the teardown to set them
 * again.
 */
#include "CFCConnectionPool.h"

#include <gtest/gtest.h>

#include "CCONullErrorHandler.h"
#include "CFCODBCConnection.h"
#include "CFCODBCStatement.h"
#include "CFCPooledConnection.h"
#include "OdbcTestQueries.h"
#include "PoolTestClock.h"
#include "RecordingErrorHandler.h"
#include "SqliteSourceTest.h"
#include "UCOStringUtils.h"
#include "UFCStringRes.h"

namespace {

class SqlitePool : public SqliteSourceTest {
 protected:
  static void SetUpTestSuite() { makeSources({{"fgLite", "lite.db"}}); }
  // The static settings outlive the pool: without the two resets a limit of 1 or a time-out of 5
  // set by one test would still hold in the next.
  void TearDown() override {
    pool_.shutDown(ignored_);
    CFCConnectionPool::setMaxODBCConnectionsPerDSN(10);
    CFCConnectionPool::setODBCConnectionTimeout(180);
  }

  // The defaults make two plain calls equal requests, so a test names only the part of the login
  // that it varies. The result is null when connecting fails.
  CFCODBCConnection* acquire(const std::string& user = "u", const std::string& password = "p",
                             const std::string& extra = "", const std::string& dsn = "fgLite") {
    return pool_.acquireConnection(dsn, user, password, extra, handler_);
  }
  // A temporary table lives as long as the connection that made it: it tells connections apart.
  void mark(CFCODBCConnection& connection) {
    ASSERT_TRUE(odbctest::execute(connection, handler_, "CREATE TEMP TABLE marker(x)"))
        << handler_.all();
  }
  // A marker table is always empty, so its count reads "0"; without the table the query fails and
  // gives no "0". That failure goes to a quiet handler, which keeps handler_ free of errors that
  // the test only provoked by looking.
  bool marked(CFCODBCConnection& connection) {
    CCONullErrorHandler quiet;
    const bool found = odbctest::queryText(connection, quiet, "SELECT count(*) FROM marker") == "0";
    return found;
  }
  // Formats the same string resource that the pool's message is expected to come from, so the
  // comparison does not depend on its wording.
  static std::string connectFailedText(const std::string& dsn) {
    std::string text;
    UCOStringUtils::sprintf(text, UFCStringRes::getAppString(31).c_str(), dsn.c_str());
    return text;
  }

  PoolTestClock clock_;
  // Members are built in the order of their declaration and destroyed in reverse, so clock_ has to
  // stand before the pool that calls it through this lambda.
  CFCConnectionPool pool_{[this] { return clock_(); }, 60000, 10};
  RecordingErrorHandler handler_;
  CCONullErrorHandler ignored_;
};

TEST_F(SqlitePool, ReleasedConnectionIsLentAgainToAnEqualRequest) {
  CFCODBCConnection* first = pool_.acquireConnection("fgLite", "User", "p", "Timeout=5000", handler_);
  ASSERT_NE(first, nullptr) << handler_.all();
  mark(*first);
  pool_.releaseConnection(*first, handler_, false);
  // Differs from the first request only in the case of the source name, the user and the
  // attribute, none of which may matter. The password is the same.
  CFCODBCConnection* second = pool_.acquireConnection("FGLITE", "user", "p", "timeout=5000", handler_);
  EXPECT_EQ(second, first);
  // An equal address could also be a new object in reused memory; the temporary table proves that
  // the session itself was kept.
  EXPECT_TRUE(marked(*second));
  pool_.releaseConnection(*second, handler_, false);
}

TEST_F(SqlitePool, LentConnectionIsNotSharedWithASecondCaller) {
  CFCODBCConnection* first = acquire();
  ASSERT_NE(first, nullptr);
  mark(*first);
  // The first loan is still out, so the pool has to open another connection although the request
  // is equal.
  CFCODBCConnection* second = acquire();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_FALSE(marked(*second));
  pool_.releaseConnection(*first, handler_, false);
  pool_.releaseConnection(*second, handler_, false);
}

TEST_F(SqlitePool, IdleConnectionIsLentOnlyForTheSameLogin) {
  struct Case {
    const char *user, *password, *extra;
    // Whether this request should get the connection left idle by the login u, p and no
    // attributes.
    bool reused;
  };
  const Case cases[] = {
      {"u", "p", "", true},
      {"U", "p", "", true},
      {"v", "p", "", false},
      {"u", "P", "", false},  // a password is compared byte for byte
      {"u", "p ", "", false},
      {"u", "p", "Timeout=4000", false},
  };
  for (const auto& c : cases) {
    CFCODBCConnection* kept = acquire("u", "p", "");
    ASSERT_NE(kept, nullptr);
    // Creating the table fails on a connection that already has it, so each round must start
    // without an idle connection from the round before.
    mark(*kept);
    pool_.releaseConnection(*kept, handler_, false);
    CFCODBCConnection* lent = acquire(c.user, c.password, c.extra);
    ASSERT_NE(lent, nullptr);
    EXPECT_EQ(lent == kept, c.reused) << c.user << "/" << c.password << "/" << c.extra;
    EXPECT_EQ(marked(*lent), c.reused) << c.user << "/" << c.password << "/" << c.extra;
    // Discards the connection. Where it was the reused one, this already leaves the pool without
    // it.
    pool_.releaseConnection(*lent, handler_, true);
    // When the request did not match, the kept connection is still idle; it is borrowed once more
    // just to be discarded. Otherwise the next round would get it with its marker.
    if (!c.reused) {
      CFCODBCConnection* again = acquire("u", "p", "");
      pool_.releaseConnection(*again, handler_, true);
    }
  }
}

TEST_F(SqlitePool, DiscardedConnectionIsClosed) {
  CFCODBCConnection* first = acquire();
  ASSERT_NE(first, nullptr);
  mark(*first);
  pool_.releaseConnection(*first, handler_, true);
  CFCODBCConnection* second = acquire();
  ASSERT_NE(second, nullptr);
  // Only the marker is checked, as a new connection may well be given the address of the closed
  // one.
  EXPECT_FALSE(marked(*second));
  pool_.releaseConnection(*second, handler_, false);
}

TEST_F(SqlitePool, ConnectionThatSawAnErrorIsNeverLentAgain) {
  {
    // Nothing here asks for a discard: the guard releases the connection at the end of the scope,
    // and the error seen by the connection must be enough to keep it from being lent again. The
    // statement is declared later and so is dropped first, while the connection is still on loan.
    CFCPooledConnection pooled(pool_, handler_, acquire());
    mark(pooled.getConnection());
    CFCODBCStatement statement(pooled.getConnection(), handler_);
    SQLCHAR sql[] = "SELEC 1";
    EXPECT_FALSE(pooled.getConnection().odbcCallSuccess(
        SQLExecDirect(statement.getHSTMT(), sql, SQL_NTS), handler_, statement.getHSTMT()));
  }
  ASSERT_FALSE(handler_.records.empty());
  EXPECT_TRUE(handler_.records.back().hasOdbcContext);
  EXPECT_EQ(handler_.records.back().sqlState, eODBCS1000);
  EXPECT_EQ(handler_.records.back().severity, ICOErrorHandler::ecoError);
  CFCODBCConnection* next = acquire();
  ASSERT_NE(next, nullptr);
  EXPECT_FALSE(next->getConnectionError());
  EXPECT_FALSE(marked(*next));
  pool_.releaseConnection(*next, handler_, false);
}

TEST_F(SqlitePool, CleanClosesOnlyConnectionsIdleLongerThanTheTimeOut) {
  CFCODBCConnection* kept = acquire();
  ASSERT_NE(kept, nullptr);
  mark(*kept);
  pool_.releaseConnection(*kept, handler_, false);

  // Idle for exactly the time-out of 180 is not yet longer than it, so this clean must keep the
  // connection.
  clock_.advance(180);
  pool_.cleanPool();
  CFCODBCConnection* lent = acquire();
  ASSERT_EQ(lent, kept);
  EXPECT_TRUE(marked(*lent));

  // However long it is lent, a clean leaves it alone.
  clock_.advance(100000);
  pool_.cleanPool();
  EXPECT_TRUE(marked(*lent));
  pool_.releaseConnection(*lent, handler_, false);

  // One more than the 180 that was kept above; together the two steps fix the comparison as
  // strictly greater.
  clock_.advance(181);
  pool_.cleanPool();
  CFCODBCConnection* fresh = acquire();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(marked(*fresh));
  pool_.releaseConnection(*fresh, handler_, false);
}

TEST_F(SqlitePool, TimeOutIsASetting) {
  // The pool already exists at this point, so the new time-out must also reach pools built before
  // the change. An idle time of 6 exceeds 5 but would be far below 180.
  CFCConnectionPool::setODBCConnectionTimeout(5);
  CFCODBCConnection* kept = acquire();
  ASSERT_NE(kept, nullptr);
  mark(*kept);
  pool_.releaseConnection(*kept, handler_, false);
  clock_.advance(6);
  pool_.cleanPool();
  CFCODBCConnection* fresh = acquire();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(marked(*fresh));
  pool_.releaseConnection(*fresh, handler_, false);
}

TEST_F(SqlitePool, UnknownDataSourceFailsOnceWithMessage31AndGivesItsUnitBack) {
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(1);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A new handler for each attempt, so that the count of 1 below holds for one failure and not
    // for the sum of both.
    RecordingErrorHandler handler;
    // With a limit of 1 a unit kept by the first failure would block the second attempt.
    EXPECT_EQ(pool_.acquireConnection("noSuchSource", "u", "p", "", handler), nullptr);
    EXPECT_TRUE(handler.hasState(eODBCIM002)) << handler.all();
    EXPECT_EQ(handler.count(connectFailedText("noSuchSource")), 1) << handler.all();
    ASSERT_FALSE(handler.records.empty());
    // The pool's own message comes last, after the driver manager's IM002 record, and carries no
    // ODBC context because it is not an ODBC diagnostic.
    EXPECT_EQ(handler.records.back().message, connectFailedText("noSuchSource"));
    EXPECT_FALSE(handler.records.back().hasOdbcContext);
    EXPECT_EQ(handler.records.back().severity, ICOErrorHandler::ecoError);
  }
}

TEST_F(SqlitePool, ReleasingWhatThePoolDidNotLendChangesNothing) {
  // Never connected and unknown to the pool. Trying to close it would meet a null handle, so the
  // pool has to recognise its own loans first.
  CFCODBCConnection stranger;
  pool_.releaseConnection(stranger, handler_, true);
  CFCODBCConnection* kept = acquire();
  ASSERT_NE(kept, nullptr);
  mark(*kept);
  pool_.releaseConnection(*kept, handler_, false);
  // A second release of the same loan is ignored too: the connection stays kept and idle.
  pool_.releaseConnection(*kept, handler_, true);
  CFCODBCConnection* again = acquire();
  EXPECT_EQ(again, kept);
  EXPECT_TRUE(marked(*again));
  pool_.releaseConnection(*again, handler_, false);
  // Warnings are tolerated here; only an error would show that one of the ignored releases did
  // something.
  EXPECT_TRUE(handler_.records.empty() || !handler_.hasError()) << handler_.all();
}

TEST_F(SqlitePool, ShutDownClosesEverythingAndThePoolCanStartAgain) {
  CFCODBCConnection* kept = acquire();
  ASSERT_NE(kept, nullptr);
  mark(*kept);
  pool_.releaseConnection(*kept, handler_, false);
  pool_.shutDown(handler_);
  // The same pool object is used after its shutdown, and the missing marker shows that the idle
  // connection did not survive it.
  CFCODBCConnection* fresh = acquire();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(marked(*fresh));
  pool_.releaseConnection(*fresh, handler_, false);
}

}  // namespace
