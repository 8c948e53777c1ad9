/*
 * Tests a single database connection through its whole life: connect from an ini entry, start a
 * transaction, prepare, open, fetch, close, commit and disconnect. Each test gets its own
 * databases and ini file, and the database layer's trace shows what the connection really sent.
 * Some tests call steps out of order, which has to throw with a fixed number. Others inject a
 * failure, which has to reach the handler as a message and leave no cursor, request or attachment
 * open.
 */
#include "CFDDmsConnection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CCOLogicException.h"
#include "DmsTestSupport.h"
#include "platform/qorvat.h"

namespace qv = platform::qorvat;
using dmstest::message;
using dmstest::traceOf;

namespace {

// Only bolt, with a quantity of 3, is below the view's limit of 4. The view also gives the table
// listing a second kind of entry beside the plain table.
const char* kSchema =
    "CREATE TABLE items (name VARCHAR(8), qty INTEGER);"
    "INSERT INTO items VALUES ('bolt', 3), ('nut', 5);"
    "CREATE VIEW few AS SELECT name FROM items WHERE qty < 4;";

class DmsConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    dmstest::makeDatabase("sales.db", kSchema);
    // The facts table makes Plain answer 0 for both items asked at connect. The tests see the
    // effect as SQL text sent without braces and as supportsMetadataCall giving false.
    dmstest::makeDatabase("plain.db", std::string(kSchema) + "CREATE TABLE qorvat_facts (item, value);"
                                                             "INSERT INTO qorvat_facts VALUES (56, 0), (43, 0);");
    // An entry has four fields parted by semicolons. The second is put before the login with an
    // exclamation mark, as in HQ!u/p, unless it is LOCAL in capitals or small letters. The third
    // is passed on as the type, and the fourth is the template that takes user and password.
    dmstest::writeIni(
        "[Databases]\n"
        "Sales=sales.db;LOCAL;OR;%s/%s\n"
        "Remote=sales.db;HQ;OR;%s/%s\n"
        "Plain=plain.db;local;SQ;%s/%s\n"
        "SQL-Environment=sales.db;LOCAL;;\n"
        "Env=x;HQ;qs;%s/%s\n"
        "Short=sales.db;LOCAL;OR\n"
        "Odd=sales.db;LOCAL;OR;%d\n");
    qv::setTracing(true);
  }
  void TearDown() override {
    qv::setTracing(false);
    qv::clearFaults();
  }

  // The first text of the database layer's trace of a call.
  static std::string first(qv::Call call) {
    const auto all = traceOf(call);
    return all.empty() ? std::string("(no call)") : all.front();
  }

  // Runs f and returns the number in its CCOLogicException, or 0 when nothing was thrown, which no
  // test expects as a number. Other exceptions pass through to the test framework.
  template <typename F>
  static int thrownLine(F f) {
    try {
      f();
    } catch (const CCOLogicException& e) {
      EXPECT_STREQ(e.getFileName(), "CFDDmsConnection");
      return e.getLineNumber();
    }
    return 0;
  }

  dmstest::Collector handler_;
};

TEST_F(DmsConnection, ConnectFillsTheIniTemplate) {
  // With an empty user the password moves into the first place, so "" and "p" give p/. With both
  // empty the template goes out unfilled as %s/%s. Env has the type qs and is attached under the
  // name SQL-Environment without its user or password. The fourth argument, "ignored", must not
  // show in an attach text.
  struct Case {
    const char* database;
    const char* user;
    const char* password;
    const char* attach;
  } cases[] = {
      {"Sales", "u", "p", "name=Sales connect=u/p type=OR"},
      {"Remote", "u", "p", "name=Remote connect=HQ!u/p type=OR"},
      {"Sales", "u", "", "name=Sales connect=u/ type=OR"},
      {"Sales", "", "p", "name=Sales connect=p/ type=OR"},
      {"Sales", "", "", "name=Sales connect=%s/%s type=OR"},
      {"Plain", "u", "p", "name=Plain connect=u/p type=SQ"},
      {"Env", "u", "p", "name=SQL-Environment connect=! type="},
  };
  for (const Case& c : cases) {
    // Switching tracing on again starts a new trace, so first() finds the attach of this pass and
    // not that of an earlier one.
    qv::setTracing(true);
    CFDDmsConnection connection;
    ASSERT_TRUE(connection.connect(c.database, c.user, c.password, "ignored", handler_)) << handler_.texts();
    EXPECT_EQ(first(qv::Call::attach), c.attach);
    EXPECT_EQ(first(qv::Call::connectionFacts), "items=56,43");
    EXPECT_TRUE(connection.disconnect(handler_));
  }
  EXPECT_EQ(handler_.texts(), "");
  EXPECT_EQ(dmstest::liveDatabases(), 0);
}

TEST_F(DmsConnection, UndefinedDatabasesAreNotAttached) {
  // Short lacks the fourth field, Missing has no entry, "sales" differs from the entry in case,
  // and the template of Odd holds %d instead of %s. All four count as undefined and are reported
  // before an attach is tried.
  for (const char* database : {"Short", "Missing", "sales", "Odd"}) {
    dmstest::Collector handler;
    CFDDmsConnection connection;
    EXPECT_FALSE(connection.connect(database, "u", "p", "", handler));
    ASSERT_EQ(handler.notes.size(), 1u) << database;
    EXPECT_EQ(handler.notes[0].text, message(71, database));
    EXPECT_EQ(handler.notes[0].severity, ICOErrorHandler::ecoError);
  }
  EXPECT_EQ(traceOf(qv::Call::attach).size(), 0u);
  // A copy parsed for the loop above must not answer once the file is gone; databaseEntry fails at
  // stat before it asks the parser.
  std::filesystem::remove(dmstest::Folder::path() + "/KESTRIN.INI");
  CFDDmsConnection connection;
  EXPECT_FALSE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(handler_.texts(), message(71, "Sales") + "|") << "no ini file";
}

TEST_F(DmsConnection, TheIniFileIsParsedAgainOnlyWhenItChanged) {
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  ASSERT_TRUE(connection.disconnect(handler_));
  struct stat before {};
  const std::string ini = dmstest::Folder::path() + "/KESTRIN.INI";
  ASSERT_EQ(stat(ini.c_str(), &before), 0);
  {  // same size, same file, same time: the parsed copy stands
    // Opened for reading and writing without truncation, so the file keeps its inode and size. The
    // offset is the length of the text up to the first %s, so the slash between the two places
    // becomes a plus sign.
    std::fstream file(ini, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(std::string("[Databases]\nSales=sales.db;LOCAL;OR;%s").size());
    file << "+";
  }
  // With the old time put back, time, inode and size all match the last parse, so the edit stays
  // unseen and the login is still u/p.
  dmstest::setIniTime(before.st_mtim.tv_sec);
  qv::setTracing(true);
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(first(qv::Call::attach), "name=Sales connect=u/p type=OR");
  ASSERT_TRUE(connection.disconnect(handler_));
  // One second more counts as a change; the file is parsed again and the plus sign written above
  // shows up.
  dmstest::setIniTime(before.st_mtim.tv_sec + 1);
  qv::setTracing(true);
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(first(qv::Call::attach), "name=Sales connect=u+p type=OR");
  ASSERT_TRUE(connection.disconnect(handler_));
  // An edit within the same second shows in the file's size.
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << "[Databases]\nSales=sales.db;LOCAL;OR;%s-%s-\n";
  // The time is that of the last parse, and truncating keeps the inode, so only the new size can
  // give the edit away.
  dmstest::setIniTime(before.st_mtim.tv_sec + 1);
  qv::setTracing(true);
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(first(qv::Call::attach), "name=Sales connect=u-p- type=OR");
  ASSERT_TRUE(connection.disconnect(handler_));
}

// Sales wants its SQL text in braces and Plain does not. A leading exclamation mark is taken off
// and the rest goes out as written, so "!select 1" reaches Sales without braces and "!{select 1}"
// reaches Plain with its own.
TEST_F(DmsConnection, SqlTextGetsBracesWhenTheDatabaseWantsThem) {
  struct Case {
    const char* database;
    const char* sql;
    const char* sent;
  } cases[] = {
      {"Sales", "select 1", "text={select 1}"},
      {"Sales", "!select 1", "text=select 1"},
      {"Plain", "select 1", "text=select 1"},
      {"Plain", "!{select 1}", "text={select 1}"},
  };
  for (const Case& c : cases) {
    CFDDmsConnection connection;
    ASSERT_TRUE(connection.connect(c.database, "u", "p", "", handler_));
    ASSERT_TRUE(connection.startTransaction(handler_));
    qv::setTracing(true);
    ASSERT_TRUE(connection.prepareSqlRequest(c.sql, handler_)) << handler_.texts();
    EXPECT_EQ(first(qv::Call::prepareSql), c.sent) << c.database << " " << c.sql;
    ASSERT_TRUE(connection.openRequest(handler_));
    ASSERT_TRUE(connection.fetch(handler_));
    std::string text;
    bool isNull = true;
    connection.getColumnData(0, text, isNull, handler_);
    EXPECT_EQ(text, "1");
    connection.closeRequest(handler_);
    ASSERT_TRUE(connection.commitTransaction(handler_));
    ASSERT_TRUE(connection.disconnect(handler_));
  }
  EXPECT_EQ(handler_.texts(), "");
}

// Walks through the full order of calls with one query. Columns are numbered from 0, and numbers
// arrive as text, so the quantity 3 is read as "3".
TEST_F(DmsConnection, AQueryRunsInTheCallingOrder) {
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_TRUE(connection.supportsMetadataCall());
  ASSERT_TRUE(connection.startTransaction(handler_));
  EXPECT_EQ(first(qv::Call::startTransaction), "records=1 options=1,56");
  ASSERT_TRUE(connection.prepareSqlRequest("select name, qty from items order by name", handler_));
  EXPECT_EQ(connection.getNbColumns(), 2);
  ASSERT_TRUE(connection.openRequest(handler_));
  EXPECT_EQ(first(qv::Call::openCursor), "options=1,51,53");
  std::vector<std::string> rows;
  std::string name, qty;
  bool isNull = false;
  while (connection.fetch(handler_)) {
    connection.getColumnData(0, name, isNull, handler_);
    connection.getColumnData(1, qty, isNull, handler_);
    rows.push_back(name + "=" + qty);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"bolt=3", "nut=5"}));
  EXPECT_FALSE(connection.fetch(handler_)) << "still no row, still no message";
  connection.closeRequest(handler_);
  // Closing also frees the request and its column description, so the column count falls back to
  // 0.
  EXPECT_EQ(connection.getNbColumns(), 0);
  ASSERT_TRUE(connection.commitTransaction(handler_));
  ASSERT_TRUE(connection.disconnect(handler_));
  EXPECT_EQ(handler_.texts(), "");
  EXPECT_FALSE(connection.getConnectionError());
  // The live counts are added up, so a leftover of whichever kind fails the check.
  const qv::Counts live = qv::liveCounts();
  EXPECT_EQ(live.databases + live.transactions + live.requests + live.descriptors + live.cursors, 0);
}

TEST_F(DmsConnection, MetadataRequestsListTablesAndColumns) {
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  ASSERT_TRUE(connection.startTransaction(handler_));
  ASSERT_TRUE(connection.prepareMetaDataTablesRequest("", "", CFDDmsConnection::mdTables, handler_));
  // Empty strings for catalog and schema are sent as null, while a name such as "main" below is
  // passed on.
  EXPECT_EQ(first(qv::Call::prepareList), "catalog=(null) schema=(null) kind=58");
  ASSERT_TRUE(connection.openRequest(handler_));
  std::vector<std::string> tables;
  std::string catalog, table, kind;
  bool isNull = false;
  while (connection.fetch(handler_)) {
    // In the table listing, column 1 is the catalog, column 3 the name and column 5 the kind. The
    // two names pass through stripWhiteSpace before they are compared.
    connection.getColumnData(1, catalog, isNull, handler_);
    connection.getColumnData(3, table, isNull, handler_);
    connection.getColumnData(5, kind, isNull, handler_);
    tables.push_back(UCOStringUtils::stripWhiteSpace(catalog, 2) + "." + UCOStringUtils::stripWhiteSpace(table, 2) +
                     ":" + kind);
  }
  // The view comes back as kind 2 and the table as kind 1.
  EXPECT_EQ(tables, (std::vector<std::string>{"main.few:2", "main.items:1"}));
  connection.closeRequest(handler_);

  ASSERT_TRUE(connection.prepareMetaDataTableColumnsRequest("main", "", "items", handler_));
  // The table name is sent in single quotes, while the catalog goes without them.
  EXPECT_EQ(first(qv::Call::prepareColumnList), "catalog=main schema=(null) table='items'");
  ASSERT_TRUE(connection.openRequest(handler_));
  std::vector<std::string> columns;
  std::string column, code;
  while (connection.fetch(handler_)) {
    connection.getColumnData(1, column, isNull, handler_);
    connection.getColumnData(2, code, isNull, handler_);
    columns.push_back(UCOStringUtils::stripWhiteSpace(column, 2) + ":" + code);
  }
  EXPECT_EQ(columns, (std::vector<std::string>{"name:2", "qty:5"}));
  connection.closeRequest(handler_);

  qv::setTracing(true);
  // The four types send the kinds 14, 2, 6 and 2. The cast value 9 thus gets the same kind as
  // mdCatalogs, which shows what happens to a type that has no case of its own.
  for (auto type : {CFDDmsConnection::mdOther, CFDDmsConnection::mdCatalogs, CFDDmsConnection::mdSchemas,
                    static_cast<CFDDmsConnection::metadataType>(9)}) {
    ASSERT_TRUE(connection.prepareMetaDataTablesRequest("main", "s", type, handler_));
    ASSERT_TRUE(connection.openRequest(handler_));
    connection.closeRequest(handler_);
  }
  EXPECT_EQ(traceOf(qv::Call::prepareList),
            (std::vector<std::string>{"catalog=main schema=s kind=14", "catalog=main schema=s kind=2",
                                      "catalog=main schema=s kind=6", "catalog=main schema=s kind=2"}));
  ASSERT_TRUE(connection.commitTransaction(handler_));
  ASSERT_TRUE(connection.disconnect(handler_));
  EXPECT_EQ(handler_.texts(), "");

  CFDDmsConnection plain;
  ASSERT_TRUE(plain.connect("Plain", "u", "p", "", handler_));
  EXPECT_FALSE(plain.supportsMetadataCall());
  ASSERT_TRUE(plain.disconnect(handler_));
}

// A misplaced call throws before it changes the connection, so the right sequence carries on with
// the same object after each throw. The number stands for the method and not for the cause:
// startTransaction gives 404 both without a connection and with a transaction already open.
TEST_F(DmsConnection, CallsOutOfOrderThrow) {
  CFDDmsConnection connection;
  EXPECT_EQ(thrownLine([&] { connection.startTransaction(handler_); }), 404) << "not connected";
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(thrownLine([&] { connection.connect("Sales", "u", "p", "", handler_); }), 269);
  EXPECT_EQ(thrownLine([&] { connection.commitTransaction(handler_); }), 439);
  EXPECT_EQ(thrownLine([&] { connection.prepareSqlRequest("select 1", handler_); }), 461);
  EXPECT_EQ(thrownLine([&] { connection.prepareMetaDataTablesRequest("", "", CFDDmsConnection::mdTables, handler_); }),
            505);
  EXPECT_EQ(thrownLine([&] { connection.prepareMetaDataTableColumnsRequest("", "", "items", handler_); }), 556);
  ASSERT_TRUE(connection.startTransaction(handler_));
  EXPECT_EQ(thrownLine([&] { connection.startTransaction(handler_); }), 404) << "second transaction";
  // A transaction alone is not enough: open and close both need a prepared request.
  EXPECT_EQ(thrownLine([&] { connection.openRequest(handler_); }), 590);
  EXPECT_EQ(thrownLine([&] { connection.closeRequest(handler_); }), 651);
  // Holds the one request a connection can have. Further prepare calls throw until closeRequest
  // has freed it.
  ASSERT_TRUE(connection.prepareSqlRequest("select 1", handler_));
  EXPECT_EQ(thrownLine([&] { connection.prepareMetaDataTablesRequest("", "", CFDDmsConnection::mdTables, handler_); }),
            505)
      << "a request is prepared";
  EXPECT_EQ(thrownLine([&] { connection.prepareMetaDataTableColumnsRequest("", "", "items", handler_); }), 556);
  ASSERT_TRUE(connection.openRequest(handler_));
  connection.closeRequest(handler_);
  ASSERT_TRUE(connection.prepareMetaDataTablesRequest("", "", CFDDmsConnection::mdTables, handler_))
      << "closing freed the request";
  ASSERT_TRUE(connection.openRequest(handler_));
  connection.closeRequest(handler_);
  ASSERT_TRUE(connection.commitTransaction(handler_));
  ASSERT_TRUE(connection.disconnect(handler_));
  EXPECT_EQ(handler_.texts(), "");
}

TEST_F(DmsConnection, FailedCallsReportEveryQueuedMessage) {
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  ASSERT_TRUE(connection.startTransaction(handler_));

  // The line break in the injected text does not reach the report: the message has both parts
  // joined, as check joins the texts it takes from the queue.
  qv::injectFault(qv::Call::prepareSql, -12, "first part; \nsecond part");
  EXPECT_FALSE(connection.prepareSqlRequest("select 1", handler_));
  ASSERT_EQ(handler_.notes.size(), 1u);
  EXPECT_EQ(handler_.notes[0].text, message(69, -12, "first part; second part"));
  EXPECT_EQ(handler_.notes[0].severity, ICOErrorHandler::ecoError);
  EXPECT_TRUE(connection.getConnectionError());

  handler_.notes.clear();
  // A real syntax error instead of an injected fault, so code and text come from the database
  // layer itself.
  EXPECT_FALSE(connection.prepareSqlRequest("selec 1", handler_));
  EXPECT_EQ(handler_.texts(), message(69, -1, "near \"selec\": syntax error") + "|");

  handler_.notes.clear();
  // Neither failed prepare left a request behind, or this one would throw.
  ASSERT_TRUE(connection.prepareSqlRequest("select name from items", handler_));
  ASSERT_TRUE(connection.openRequest(handler_));
  // Code 7 is positive, so it is reported as a warning and the row still counts as fetched. Code
  // -3 makes the fetch return false.
  qv::injectFault(qv::Call::fetch, 7, "careful");
  EXPECT_TRUE(connection.fetch(handler_)) << "a warning still fetches";
  qv::injectFault(qv::Call::fetch, -3, "broken");
  EXPECT_FALSE(connection.fetch(handler_));
  ASSERT_EQ(handler_.notes.size(), 2u);
  EXPECT_EQ(handler_.notes[0].text, message(69, 7, "careful"));
  EXPECT_EQ(handler_.notes[0].severity, ICOErrorHandler::ecoWarning);
  EXPECT_EQ(handler_.notes[1].text, message(69, -3, "broken"));
  EXPECT_EQ(handler_.notes[1].severity, ICOErrorHandler::ecoWarning) << "the fetch's own severity";
  connection.closeRequest(handler_);

  handler_.notes.clear();
  // A failed commit still ends the transaction for the connection. A second commit therefore
  // throws 439, and the disconnect afterwards works.
  qv::injectFault(qv::Call::endTransaction, -4, "cannot commit");
  EXPECT_FALSE(connection.commitTransaction(handler_));
  EXPECT_EQ(handler_.notes.size(), 1u);
  EXPECT_EQ(handler_.notes[0].severity, ICOErrorHandler::ecoWarning);
  EXPECT_EQ(thrownLine([&] { connection.commitTransaction(handler_); }), 439) << "no transaction is left open";
  EXPECT_TRUE(connection.disconnect(handler_));
}

// Code 2 is reported, but the step succeeds and the error mark stays off, unlike after a negative
// code.
TEST_F(DmsConnection, AWarningIsNoFailure) {
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  qv::injectFault(qv::Call::startTransaction, 2, "slow");
  EXPECT_TRUE(connection.startTransaction(handler_));
  EXPECT_EQ(handler_.texts(), message(69, 2, "slow") + "|");
  EXPECT_FALSE(connection.getConnectionError());
  EXPECT_TRUE(connection.commitTransaction(handler_));
  EXPECT_TRUE(connection.disconnect(handler_));
}

TEST_F(DmsConnection, AFailingOpenFreesTheRequest) {
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_));
  ASSERT_TRUE(connection.startTransaction(handler_));
  // When openCursor fails there is no cursor to close; when setUpCursor fails the cursor already
  // exists and is closed once. In both cases the descriptor and the request are freed.
  for (qv::Call call : {qv::Call::openCursor, qv::Call::setUpCursor}) {
    ASSERT_TRUE(connection.prepareSqlRequest("select 1", handler_));
    // Restarted after the prepare, so that the counts below cover only the failing open.
    qv::setTracing(true);
    qv::injectFault(call, -5, "no cursor");
    EXPECT_FALSE(connection.openRequest(handler_));
    EXPECT_EQ(traceOf(qv::Call::closeCursor).size(), call == qv::Call::setUpCursor ? 1u : 0u);
    EXPECT_EQ(traceOf(qv::Call::freeDescriptor).size(), 1u);
    EXPECT_EQ(traceOf(qv::Call::freeRequest).size(), 1u);
    EXPECT_EQ(connection.getNbColumns(), 0);
    const qv::Counts live = qv::liveCounts();
    EXPECT_EQ(live.requests + live.descriptors + live.cursors, 0);
  }
  EXPECT_EQ(handler_.notes.size(), 2u);
  ASSERT_TRUE(connection.prepareMetaDataTablesRequest("", "", CFDDmsConnection::mdTables, handler_))
      << "no request is left behind";
  ASSERT_TRUE(connection.openRequest(handler_));
  // A regular close ends and closes the cursor before it frees the descriptor and, last, the
  // request.
  qv::setTracing(true);
  connection.closeRequest(handler_);
  std::vector<qv::Call> order;
  for (const auto& record : qv::trace()) order.push_back(record.call);
  EXPECT_EQ(order, (std::vector<qv::Call>{qv::Call::endCursor, qv::Call::closeCursor, qv::Call::freeDescriptor,
                                           qv::Call::freeRequest}));
  ASSERT_TRUE(connection.commitTransaction(handler_));
  ASSERT_TRUE(connection.disconnect(handler_));
}

TEST_F(DmsConnection, AFailedConnectLeavesNothingAttached) {
  // The attach itself is refused here, so there is nothing to undo.
  qv::injectFault(qv::Call::attach, -6, "refused");
  CFDDmsConnection refused;
  EXPECT_FALSE(refused.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(handler_.texts(), message(69, -6, "refused") + "|");
  handler_.notes.clear();
  // The facts are asked for after the attach has worked, so this failure has to detach again or
  // the database would stay live.
  qv::injectFault(qv::Call::connectionFacts, -7, "no facts");
  CFDDmsConnection connection;
  EXPECT_FALSE(connection.connect("Sales", "u", "p", "", handler_));
  EXPECT_EQ(handler_.texts(), message(69, -7, "no facts") + "|");
  EXPECT_EQ(dmstest::liveDatabases(), 0) << "the attachment was given up again";
  ASSERT_TRUE(connection.connect("Sales", "u", "p", "", handler_)) << "and may be tried again";
  ASSERT_TRUE(connection.disconnect(handler_));
}

TEST_F(DmsConnection, TextBlobsThatCannotBeReadSayWhy) {
  dmstest::makeDatabase("notes.db", "CREATE TABLE n (body TEXT); INSERT INTO n VALUES ('remember');");
  // Replaces the entries from SetUp. The file has changed, so the connect below parses it again
  // and finds Notes.
  dmstest::writeIni("[Databases]\nNotes=notes.db;LOCAL;OR;\n");
  CFDDmsConnection connection;
  ASSERT_TRUE(connection.connect("Notes", "", "", "", handler_));
  ASSERT_TRUE(connection.startTransaction(handler_));
  ASSERT_TRUE(connection.prepareSqlRequest("select body from n", handler_));
  ASSERT_TRUE(connection.openRequest(handler_));
  ASSERT_TRUE(connection.fetch(handler_));
  std::string text;
  bool isNull = true;
  for (qv::Call call : {qv::Call::openBlob, qv::Call::readBlob}) {
    qv::setTracing(true);
    qv::injectFault(call, -8, "blob lost");
    // Filled beforehand to show that a failed read replaces the old value instead of leaving it in
    // place.
    text = "previous value";
    connection.getColumnData(0, text, isNull, handler_);
    EXPECT_EQ(text, "[Error - Text Blob]");
    EXPECT_FALSE(isNull);
    // A blob that did not open is not closed, while one whose read failed is closed once.
    EXPECT_EQ(traceOf(qv::Call::closeBlob).size(), call == qv::Call::readBlob ? 1u : 0u);
  }
  ASSERT_EQ(handler_.notes.size(), 2u);
  EXPECT_EQ(handler_.notes[1].text, message(69, -8, "blob lost"));
  EXPECT_EQ(handler_.notes[1].severity, ICOErrorHandler::ecoWarning);
  // Both faults are used up, and the same row can be read again because the blob is opened anew
  // for each read.
  connection.getColumnData(0, text, isNull, handler_);
  EXPECT_EQ(text, "remember");
  connection.closeRequest(handler_);
  ASSERT_TRUE(connection.commitTransaction(handler_));
  ASSERT_TRUE(connection.disconnect(handler_));
}

}  // namespace
