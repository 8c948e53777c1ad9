/*
 * Runs dynamos against an SQLite file through its ODBC driver and compares the served text with
 * exact strings. The suite shares one data source and one direct connection, which fills the table
 * at the start and later counts its rows without going through the server. Each test adds its own
 * dynamos, serves a page that runs one, and on failure looks for the error page together with the
 * logged messages. The messages tell the stages apart: 66 stands for a statement that failed to
 * run, 65 for the dynamo as a whole. The rows are never changed after setup, since several tests
 * rely on there being exactly three.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "CCONullErrorHandler.h"
#include "CFCODBCConnection.h"
#include "FSDynamoTest.h"
#include "OdbcTestConfig.h"
#include "OdbcTestQueries.h"
#include "UFSServer.h"

namespace {

// Longer than the 255 characters the header test expects back, so that the cut is visible.
const std::string kLongNote(300, 'z');

// One SQLite data source for the whole program, with a small table, and an open connection of
// the test's own to look at the data behind the server's back.
class OdbcDynamos : public FSDynamoTest {
 protected:
  static void SetUpTestSuite() {
    config_ = new OdbcTestConfig;
    // The data source must be registered before the connect below can find it by name.
    config_->addSqliteSource("fgLite", "dynamo.db");
    direct_ = new CFCODBCConnection;
    ASSERT_TRUE(direct_->allocConnect(quiet_));
    ASSERT_TRUE(direct_->connect("fgLite", "", "", "", quiet_));
    for (const std::string& sql :
         {std::string("CREATE TABLE people (id INTEGER, name TEXT, amount NUMERIC, note TEXT)"),
          std::string("INSERT INTO people VALUES (1, 'Ann', 1234.5, NULL)"),
          std::string("INSERT INTO people VALUES (2, 'O''Brien', -7.25, 'x<y')"),
          std::string("INSERT INTO people VALUES (3, 'Zed', 0, '" + kLongNote + "')")}) {
      ASSERT_TRUE(odbctest::execute(*direct_, quiet_, sql)) << sql;
    }
  }
  static void TearDownTestSuite() {
    // Teardown goes backwards: the connection is closed and freed before the configuration that
    // defines its data source.
    direct_->disconnect(quiet_);
    delete direct_;
    delete config_;
  }
  // The maximum is a server setting, not part of the fixture, so a test that lowers it would
  // otherwise slow or block the ones after it.
  void TearDown() override { UFSServer_SetMaxODBCConnectionsPerDSN(10); }

  IFGDynamo& dynamo(const std::string& name, const std::string& sql, const std::string& row) {
    return addDynamo(name, "fgLite", sql, row);
  }
  static std::string count() { return odbctest::queryText(*direct_, quiet_, "SELECT count(*) FROM people"); }

  static OdbcTestConfig* config_;
  static CFCODBCConnection* direct_;
  static CCONullErrorHandler quiet_;
};
OdbcTestConfig* OdbcDynamos::config_ = nullptr;
CFCODBCConnection* OdbcDynamos::direct_ = nullptr;
CCONullErrorHandler OdbcDynamos::quiet_;

// The amounts 1234.5, -7.25 and 0 use the three sections of the format and give 1,234.50, (7.25)
// and zero. The null note takes the fourth argument, a dash, and the 300-character note comes back
// as its first 255. The page asks for "people" while the dynamo is named "People", so the lookup
// ignores letter case.
TEST_F(OdbcDynamos, HeaderRowsAndFooterCarryEveryDataTag) {
  IFGDynamo& d = dynamo("People", "SELECT id, name, amount, note FROM people ORDER BY id",
                        "<option value=\"<%GetDataCol(1)%>\"<%IfDataRow(1,\" selected\",\"\")%>>"
                        "<%GetDataRow()%>:<%GetDataCol(2,\"true\")%> "
                        "<%FormatNumericDataCol(3,\"#,##0.00;(#,##0.00);\\\"zero\\\"\")%> "
                        "<%FormatStringDataCol(4,\"[%]\",\"true\",\"-\")%>"
                        "<%IfDataCol(2,\"Zed\",\" last\",\"\")%>\r\n");
  d.setDataHeader("<select name=\"p\"><%GetDataRow()%>\r\n");
  d.setDataFooter("</select><%GetDataRow()%>");
  EXPECT_EQ(run("people"),
            "<select name=\"p\">0\r\n"
            "<option value=\"1\" selected>1:Ann 1,234.50 -\r\n"
            "<option value=\"2\">2:O'Brien (7.25) [x<y]\r\n"
            "<option value=\"3\">3:Zed zero [" + kLongNote.substr(0, 255) + "] last\r\n"
            "</select>3");
}

// The footer's row number stays 0 although the table has three rows: without a row template the
// result is not walked.
TEST_F(OdbcDynamos, EmptyRowTemplateFetchesNothing) {
  IFGDynamo& d = dynamo("Quiet", "SELECT id FROM people", "");
  d.setDataHeader("<h>");
  d.setDataFooter("</h><%GetDataRow()%>");
  EXPECT_EQ(run("Quiet"), "<h></h>0");
}

// An empty result is no error: header and footer are still written, and the row number stays 0.
TEST_F(OdbcDynamos, QueryWithoutRowsGivesHeaderAndFooter) {
  IFGDynamo& d = dynamo("None", "SELECT id FROM people WHERE id > 100", "<%GetDataCol(1)%>");
  d.setDataHeader("<h>");
  d.setDataFooter("</h><%GetDataRow()%>");
  EXPECT_EQ(run("None"), "<h></h>0");
}

TEST_F(OdbcDynamos, FailingStatementGivesMessage66AndTheErrorPage) {
  dynamo("Bad", "SELEC id FROM people", "<%GetDataCol(1)%>");
  EXPECT_EQ(run("Bad"), errorPage());
  EXPECT_TRUE(logged(fsAppMessage(66, "SELEC id FROM people")));
  EXPECT_TRUE(logged(fsAppMessage(65, "Bad")));
}

TEST_F(OdbcDynamos, QuotedRequestValueFindsItsRow) {
  dynamo("ByName", "SELECT id FROM people WHERE name = '<%GetUserVar(\"who\")%>'", "[<%GetDataCol(1)%>]");
  EXPECT_EQ(run("ByName", "who", "O'Brien"), "[2]");
}

TEST_F(OdbcDynamos, NumericRequestValueOutsideALiteralIsUsed) {
  dynamo("ById", "SELECT name FROM people WHERE id = <%GetUserVar(\"id\")%>", "[<%GetDataCol(1)%>]");
  EXPECT_EQ(run("ById", "id", "3"), "[Zed]");
}

// Both dynamos use the tag outside a literal, where a value that is not a plain number is refused.
// The DELETE is there because a value that got through could empty the table, which the final
// count would show.
TEST_F(OdbcDynamos, InjectedSqlNeverReachesTheDatabase) {
  dynamo("ById", "SELECT name FROM people WHERE id = <%GetUserVar(\"id\")%>", "[<%GetDataCol(1)%>]");
  dynamo("Remove", "DELETE FROM people WHERE id = <%GetUserVar(\"id\")%>", "");
  for (const char* value : {"1 OR 1=1", "0; DELETE FROM people", "0) OR (1=1"}) {
    // Cleared for each value, so that a message left by the previous one cannot satisfy the
    // checks.
    recorder_.clear();
    EXPECT_EQ(run("ById", "id", value), errorPage()) << value;
    EXPECT_EQ(run("Remove", "id", value), errorPage()) << value;
    EXPECT_TRUE(logged(fsAppMessage(65, "ById"))) << value;
    EXPECT_TRUE(logged(fsAppMessage(82, "GetUserVar"))) << value;
    // The first 20 characters of message 66 match it whatever statement it names; its absence
    // shows that no statement was run and rejected by the database.
    EXPECT_FALSE(logged(fsAppMessage(66, "").substr(0, 20))) << fsgen::allText(recorder_.events());
  }
  EXPECT_EQ(count(), "3");
}

// An apostrophe inside a bracketed or back-quoted name opens no literal.
TEST_F(OdbcDynamos, QuotedNamesDoNotShiftTheLiterals) {
  // If the apostrophe in [who's] opened a literal, the quote before the tag in ByName would close
  // it: O'Brien would count as outside a literal and be refused. In ById the tag would count as
  // inside one, and 1 OR 1=1 would pass. The two dynamos therefore catch the shift from both
  // sides.
  const std::string names[] = {"[who's]", "`who's`"};
  for (size_t i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    dynamo("ByName" + n, "SELECT id AS " + names[i] + " FROM people WHERE name = '<%GetUserVar(\"who\")%>'",
           "[<%GetDataCol(1)%>]");
    dynamo("ById" + n, "SELECT name AS " + names[i] + " FROM people WHERE id = <%GetUserVar(\"id\")%>",
           "[<%GetDataCol(1)%>]");
  }
  for (size_t i = 0; i < 2; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(run("ByName" + n, "who", "O'Brien"), "[2]") << names[i];
    recorder_.clear();
    EXPECT_EQ(run("ById" + n, "id", "1 OR 1=1"), errorPage()) << names[i];
    EXPECT_TRUE(logged(fsAppMessage(82, "GetUserVar"))) << names[i] << fsgen::allText(recorder_.events());
  }
}

TEST_F(OdbcDynamos, FetchErrorAfterSomeRowsFailsTheDynamo) {
  // The third row's value overflows while it is fetched, after two rows were shown.
  dynamo("Overflow",
         "SELECT CASE WHEN id = 3 THEN abs(-9223372036854775807 - 1) ELSE id END FROM people",
         "<%GetDataCol(1)%>,")
      .setConnectString("StepAPI=1");  // the driver fetches row by row, not all rows at execute
  // The smallest 64-bit integer has no positive counterpart, so abs fails on row 3. The texts "1,"
  // and "2," of the earlier rows do not reach the reply.
  EXPECT_EQ(run("Overflow"), errorPage());
  EXPECT_TRUE(logged(fsAppMessage(65, "Overflow"))) << fsgen::allText(recorder_.events());
  // The statement itself ran: the failure came with the fetch.
  EXPECT_FALSE(logged(fsAppMessage(66, "").substr(0, 20))) << fsgen::allText(recorder_.events());
}

TEST_F(OdbcDynamos, UnknownDataSourceFailsTheDynamo) {
  dynamo("Nowhere", "SELECT 1", "x").setDSN("noSuchSource");
  EXPECT_EQ(run("Nowhere"), errorPage());
  EXPECT_TRUE(logged(fsAppMessage(65, "Nowhere")));
}

// With one connection per data source, a connection kept after any way out of a dynamo would
// make the next request wait for ever.
TEST_F(OdbcDynamos, EveryWayOutGivesTheConnectionBack) {
  UFSServer_SetMaxODBCConnectionsPerDSN(1);
  dynamo("Bad", "SELEC 1", "x");
  dynamo("Overflow", "SELECT abs(-9223372036854775807 - 1)", "x");
  // Column 9 does not exist, so this one fails in the middle of a result, after its statement
  // succeeded.
  dynamo("RowFails", "SELECT id FROM people", "<%GetDataCol(9)%>");
  dynamo("Good", "SELECT count(*) FROM people", "<%GetDataCol(1)%>");
  // Good runs twice: the first run shows that the failures gave the connection back, the second
  // that a success does too.
  for (const char* name : {"Bad", "Overflow", "RowFails", "Good", "Good"}) {
    const std::string dynamoName = name;
    ASSERT_TRUE(app_.store());
    writeRunPage(dynamoName);
    // Served on another thread so that this one can stop waiting after 20 seconds and report which
    // dynamo got no connection.
    std::future<std::string> body = serveOnThread();
    ASSERT_EQ(body.wait_for(std::chrono::seconds(20)), std::future_status::ready) << name;
    EXPECT_EQ(body.get(), dynamoName == "Good" ? "3" : errorPage()) << name;
  }
}

}  // namespace
