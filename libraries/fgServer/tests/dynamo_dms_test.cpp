/*
 * Runs dynamos whose data source name starts with the dms prefix against a small SQLite-backed
 * table and compares the served text with exact strings. The fixture builds the table once for the
 * suite; a test then adds dynamos with the helper and serves a page that runs one of them. Failing
 * runs are checked from two sides, the error page as reply and the messages in the recorder, and
 * several tests also count what is still open. Injected faults and tracing are switched through
 * free functions and not held by the fixture object, so each has to be off again before the next
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "../../fgDMS/tests/support/DmsTestSupport.h"
#include "FSDynamoTest.h"
#include "platform/qorvat.h"

namespace qv = platform::qorvat;

namespace {

// The DMS stand-in's logical database Sales over a SQLite file of the test's own.
class DmsDynamos : public FSDynamoTest {
 protected:
  static void SetUpTestSuite() {
    dmstest::writeIni("[Databases]\nSales = sales.db;LOCAL;OR;%s/%s\n");
    // DECIMAL(7,2) values are stored as hundredths: 12345 reads as 123.45 and -725 as -7.25. The
    // rows differ on purpose: a null note in row 1, an apostrophe in the name of row 2, a zero
    // price in row 3.
    dmstest::makeDatabase("sales.db",
                          "CREATE TABLE items (id INTEGER, name VARCHAR(20), price DECIMAL(7,2), note VARCHAR(20));"
                          "INSERT INTO items VALUES (1, 'Pen', 12345, NULL);"
                          "INSERT INTO items VALUES (2, 'O''Brien', -725, 'a<b');"
                          "INSERT INTO items VALUES (3, 'Ink', 0, 'x');");
  }
  // A fault that was armed but never reached would otherwise strike a fetch of the next test.
  void TearDown() override { qv::clearFaults(); }

  // The returned reference lets a test replace the data source or add a header and footer before
  // the dynamo runs.
  IFGDynamo& dynamo(const std::string& name, const std::string& sql, const std::string& row) {
    IFGDynamo& d = addDynamo(name, "dms:Sales", sql, row);
    d.setUserID("u");
    d.setPassword("p");
    return d;
  }
  // Nothing of a request is left open once a dynamo has run, whichever way it ended.
  static void expectNothingOpen() {
    const qv::Counts counts = qv::liveCounts();
    EXPECT_EQ(counts.transactions, 0);
    EXPECT_EQ(counts.requests, 0);
    EXPECT_EQ(counts.descriptors, 0);
    EXPECT_EQ(counts.cursors, 0);
  }
};

// GetDataRow gives 0 in the header, before any fetch, and 3 in the footer, after the last row. The
// three sections of the price format serve positive, negative and zero: 123.45, (7.25) and free.
// The null note of row 1 gives an empty text without the parentheses, which leaves the blank
// before the line end.
TEST_F(DmsDynamos, HeaderRowsAndFooterCarryEveryDataTag) {
  IFGDynamo& d = dynamo("Items", "SELECT id, name, price, note FROM items ORDER BY id",
                        "<%IfDataRow(1,\"<option selected>\",\"<option>\")%><%GetDataCol(1)%>:"
                        "<%GetDataCol(2,\"true\")%> <%FormatNumericDataCol(3,\"#,##0.00;(0.00);\\\"free\\\"\")%> "
                        "<%FormatStringDataCol(4,\"(%)\",\"true\")%><%IfDataCol(2,\"Ink\",\" last\",\"\")%>\r\n");
  d.setDataHeader("<select><%GetDataRow()%>\r\n");
  d.setDataFooter("</select><%GetDataRow()%>");
  EXPECT_EQ(run("Items"),
            "<select>0\r\n"
            "<option selected>1:Pen 123.45 \r\n"
            "<option>2:O'Brien (7.25) (a&lt;b)\r\n"
            "<option>3:Ink free (x) last\r\n"
            "</select>3");
  expectNothingOpen();
}

TEST_F(DmsDynamos, PrefixInAnyLetterCaseChoosesTheDmsPool) {
  dynamo("Count", "SELECT count(*) FROM items", "<%GetDataCol(1)%>").setDSN("DmS:Sales");
  EXPECT_EQ(run("Count"), "3");
}

// The footer's 3 shows that rows are fetched and counted even though none gives text. The ODBC
// dynamos differ here: their footer shows 0 for an empty row template.
TEST_F(DmsDynamos, EmptyRowTemplateStillRunsEveryRow) {
  IFGDynamo& d = dynamo("Rows", "SELECT id FROM items", "");
  d.setDataFooter("<%GetDataRow()%>");
  EXPECT_EQ(run("Rows"), "3");
}

// The tag stands inside a quoted literal, so the apostrophe has to arrive as data. If it ended the
// literal, the statement would be malformed and the reply would be the error page.
TEST_F(DmsDynamos, QuotedRequestValueFindsItsRow) {
  dynamo("ByName", "SELECT id FROM items WHERE name = '<%GetUserVar(\"who\")%>'", "[<%GetDataCol(1)%>]");
  EXPECT_EQ(run("ByName", "who", "O'Brien"), "[2]");
}

// Here the tag stands outside a literal, and neither value is a plain number. Expanding GetUserVar
// fails with message 82, which in turn fails the dynamo with message 65.
TEST_F(DmsDynamos, InjectedSqlNeverReachesTheDatabase) {
  dynamo("ById", "SELECT name FROM items WHERE id = <%GetUserVar(\"id\")%>", "[<%GetDataCol(1)%>]");
  qv::setTracing(true);
  for (const char* value : {"1 OR 1=1", "0; DELETE FROM items"}) {
    EXPECT_EQ(run("ById", "id", value), errorPage()) << value;
    EXPECT_TRUE(logged(fsAppMessage(82, "GetUserVar"))) << value;
    EXPECT_TRUE(logged(fsAppMessage(65, "ById"))) << value;
  }
  // The trace covers both values, so an empty one means that no statement was even prepared.
  EXPECT_TRUE(dmstest::traceOf(qv::Call::prepareSql).empty());
  qv::setTracing(false);
  // The same dynamo accepts a plain number, so the refusal depends on the value and not on the
  // template.
  EXPECT_EQ(run("ById", "id", "2"), "[O'Brien]");
}

// Rows expanded before the fault are dropped: the reply equals the error page exactly, with no
// "1," in front of it.
TEST_F(DmsDynamos, FetchErrorAfterSomeRowsFailsTheDynamo) {
  dynamo("Items", "SELECT id FROM items ORDER BY id", "<%GetDataCol(1)%>,");
  qv::injectFault(qv::Call::fetch, qv::sqlFailed, "the disk went away", 2);
  EXPECT_EQ(run("Items"), errorPage());
  EXPECT_TRUE(logged("the disk went away")) << fsgen::allText(recorder_.events());
  EXPECT_TRUE(logged(fsAppMessage(65, "Items")));
  expectNothingOpen();
}

// The database refuses the misspelled SELEC, so no row is fetched, yet whatever was opened for the
// statement must be closed.
TEST_F(DmsDynamos, FailingStatementClosesEverything) {
  dynamo("Bad", "SELEC id FROM items", "<%GetDataCol(1)%>");
  EXPECT_EQ(run("Bad"), errorPage());
  EXPECT_TRUE(logged(fsAppMessage(65, "Bad")));
  expectNothingOpen();
}

// The ini file of the suite defines only Sales, so the lookup of the database fails before the
// statement matters.
TEST_F(DmsDynamos, UnknownDatabaseFailsTheDynamo) {
  dynamo("Nowhere", "SELECT 1", "x").setDSN("DMS:Nowhere");
  EXPECT_EQ(run("Nowhere"), errorPage());
  EXPECT_TRUE(logged(fsAppMessage(71, "Nowhere")));
  EXPECT_TRUE(logged(fsAppMessage(65, "Nowhere")));
}

// The DMS pool stays locked from acquire to release: a connection not given back on some way
// out would make the next dynamo, on another thread, wait for ever.
TEST_F(DmsDynamos, EveryWayOutGivesThePoolBack) {
  dynamo("Bad", "SELEC 1", "x");
  // The query has one column, so asking for column 9 fails while a row is being expanded, with the
  // result set still open.
  dynamo("RowFails", "SELECT id FROM items", "<%GetDataCol(9)%>");
  dynamo("Faulty", "SELECT id FROM items", "<%GetDataCol(1)%>");
  dynamo("Good", "SELECT count(*) FROM items", "<%GetDataCol(1)%>");
  ASSERT_TRUE(app_.store());
  for (const char* name : {"Bad", "RowFails", "Faulty", "Good", "Good"}) {
    const std::string dynamoName = name;
    // The fault is armed just before its own dynamo; armed earlier, a fetch of RowFails could use
    // it up.
    if (dynamoName == "Faulty") qv::injectFault(qv::Call::fetch, qv::sqlFailed, "gone", 1);
    writeRunPage(dynamoName);
    std::future<std::string> body = serveOnThread();
    ASSERT_EQ(body.wait_for(std::chrono::seconds(20)), std::future_status::ready) << name;
    EXPECT_EQ(body.get(), dynamoName == "Good" ? "3" : errorPage()) << name;
    expectNothingOpen();
  }
}

}  // namespace
