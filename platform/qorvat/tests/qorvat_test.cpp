/*
 * Drives the platform::qorvat calls against a real SQLite file in a temporary folder, checking
 * return codes, queued messages and the exact bytes placed in caller buffers. The fixture writes
 * the ini file and the database, starts the services and makes the environment that its tests
 * share. A query then runs in a fixed order: attach, start a transaction, prepare, give buffers,
 * open the cursor, fetch, close and free, end the transaction, detach. Failures leave text in a
 * message queue, which the tests drain and compare. Two plain tests check the type tables without
 * any database.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../src/ColumnTypes.h"
#include "platform/kessvc.h"
#include "platform/qorvat.h"

namespace qv = platform::qorvat;
namespace ks = platform::kessvc;

namespace {

// ASSERT_EQ returns from this helper alone, so a failed statement marks the test as failed but the
// caller carries on.
void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << " in " << sql;
}

// gtest builds a new fixture for each test, so changes one test makes to the database never reach
// another. The environment block holds a pointer into itself and the descriptors hold pointers
// into buffers_, so neither may be moved while in use.
class Qorvat : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/qorvat-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The final 1 overwrites the value left by the previous test, whose folder has been removed.
    setenv("FIELDGATE_WINDOWS_DIR", folder_.c_str(), 1);
    // The text is written as it stands, so the %s/%s reaches the ini file unexpanded. Gone names a
    // file that is never created, which gives the attach test a defined database that cannot be
    // opened.
    writeIni("[Databases]\nSales = sales.db;LOCAL;OR;%s/%s\nGone = missing.db;LOCAL;OR;\n");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_ + "/sales.db").c_str(), &db), SQLITE_OK);
    // SQLite does not enforce declared lengths, so 'abcdefgh' is stored whole in CHAR(6) and the
    // cut must happen at fetch. The second row also brings NULLs and a BLOB in the DECIMAL column.
    // qorvat_facts starts empty, so tests see the default facts unless they add rows.
    exec(db,
         "CREATE TABLE items (name CHAR(6) NOT NULL, label VARCHAR(10), amount INTEGER(4,2), total BIGINT,"
         " price DECIMAL(5,2), day DATE, note TEXT);"
         "INSERT INTO items VALUES ('ab', 'hello', 12345, -9, 12345, '0999-07-05', 'a note');"
         "INSERT INTO items VALUES ('abcdefgh', NULL, -5, 7, X'00000D', '2024-12-31', NULL);"
         "CREATE VIEW cheap AS SELECT name FROM items;"
         "CREATE TABLE qorvat_facts (item, value);");
    sqlite3_close(db);
    const ks::Item items[] = {{ks::itemProduct, "Tablon"}, {ks::itemIniFile, "/x/Demo.ini"}, {ks::itemEnd, nullptr}};
    // The services must run before makeEnvironment, which otherwise answers notReady.
    ASSERT_EQ(ks::servicesProcessInitialize(items), 0);
    fillEnvironment();
    ASSERT_EQ(qv::makeEnvironment(&env_), qv::ok);
  }

  // Undoes SetUp in reverse order. Faults are injected without naming an environment, so they are
  // cleared here to keep an unused one from hitting the next test.
  void TearDown() override {
    qv::endEnvironment(&env_);
    ks::servicesProcessTerminate(0);
    qv::clearFaults();
    std::filesystem::remove_all(folder_);
  }

  // Sets the fields without which makeEnvironment answers badEnvironment. levelAddress points at
  // the level inside the same block, so a copy of env_ would still refer to the original.
  void fillEnvironment() {
    std::memset(&env_, 0, sizeof env_);
    env_.levelAddress = &env_.level;
    env_.level = 3;
    env_.byteOrder = 'l';
    env_.callers = 1;
  }

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before anything reads it.
  void writeIni(const std::string& text) { std::ofstream(folder_ + "/KESTRIN.INI") << text; }

  // Empties the queue, ending each message with a bar, so two messages read as "a|b|". A second
  // call right after gives an empty string, and tests also use it to discard messages before a
  // later comparison.
  std::string messages() {
    std::string all;
    char buffer[1024];
    while (qv::nextMessage(&env_, buffer, sizeof buffer) == 0) all += std::string(buffer) + "|";
    return all;
  }

  // Uses EXPECT because ASSERT cannot return from a function with a result; after a failure the
  // caller goes on with handle 0. The streamed messages() runs only when the check fails, so a
  // successful attach leaves the queue untouched.
  qv::Handle attachSales(const char* connect = "u/p") {
    qv::Handle db = 0;
    EXPECT_EQ(qv::attach(&env_, "Sales", connect, 0, 0, "OR", 0, &db, 0, 0), qv::ok) << messages();
    return db;
  }

  qv::Handle begin(qv::Handle db) {
    const uint8_t options[] = {1, 56};
    const qv::TransactionRecord record{0, db, 2, options};
    qv::Handle txn = 0;
    EXPECT_EQ(qv::startTransaction(&env_, &txn, 1, &record), qv::ok) << messages();
    return txn;
  }

  // Gives each column one block: the data first and the null indicator in the last byte. It must
  // run after prepare and before openCursor, and calling it again invalidates the pointers held by
  // an earlier descriptor.
  void giveBuffers(qv::Descriptor* d) {
    buffers_.assign(static_cast<size_t>(d->entryCount), {});
    for (int32_t i = 0; i < d->entryCount; ++i) {
      auto& b = buffers_[static_cast<size_t>(i)];
      // The 0xEE fill makes bytes that fetch did not write stand out, and an untouched indicator
      // does not read as null.
      b.assign(static_cast<size_t>(qv::bufferSize(d->columns[i].length)) + 1, 0xEE);
      d->columns[i].data = b.data();
      d->columns[i].nullIndicator = b.data() + b.size() - 1;
    }
  }

  // The request's descriptor must have its buffers by now, or openCursor answers wrongOrder.
  qv::Handle open(qv::Handle request) {
    const uint8_t options[] = {1, 51, 53};
    qv::Handle cursor = 0;
    EXPECT_EQ(qv::openCursor(&env_, request, &cursor, 3, options), qv::ok) << messages();
    EXPECT_EQ(qv::setUpCursor(&env_, cursor, 0), qv::ok);
    return cursor;
  }

  // Takes references because the close and free calls reset the caller's variables, which lets a
  // test reuse them for the next request. endCursor takes the handle by value, so it is
  // closeCursor that zeroes it.
  void closeAll(qv::Handle& cursor, qv::Descriptor*& d, qv::Handle& request) {
    EXPECT_EQ(qv::endCursor(&env_, cursor), qv::ok);
    EXPECT_EQ(qv::closeCursor(&env_, &cursor), qv::ok);
    EXPECT_EQ(qv::freeDescriptor(&env_, &d), qv::ok);
    EXPECT_EQ(qv::freeRequest(&env_, &request), qv::ok);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(request, 0u);
  }

  // Returns n raw bytes from the start of the buffer, including padding, zero bytes and any
  // leading count.
  std::string text(int column, size_t n) const {
    return std::string(reinterpret_cast<const char*>(buffers_[static_cast<size_t>(column)].data()), n);
  }
  // Copies with memcpy because the offset may not be aligned for T. The bytes are read in the
  // host's order.
  template <typename T>
  T word(int column, size_t offset = 0) const {
    T value;
    std::memcpy(&value, buffers_[static_cast<size_t>(column)].data() + offset, sizeof value);
    return value;
  }
  bool isNull(int column) const { return buffers_[static_cast<size_t>(column)].back() == 1; }

  std::string folder_;
  qv::Environment env_;
  // The columns' data and nullIndicator pointers lead into these vectors, so they must stay
  // unchanged while a cursor fetches.
  std::vector<std::vector<unsigned char>> buffers_;
};

// Lengths are storage sizes. VARCHAR(10) takes 12 bytes, two of them for the count, and
// LONGVARCHAR(20) takes 24. DECIMAL(5,2) packs five digits and a sign into six half bytes, so 3
// bytes; NUMERIC(4) needs five half bytes and rounds up to 3 as well. The number in SMALLINT(2) or
// BIGINT(3) is a scale, while in INTEGER(3) it is the length. Unknown names and malformed
// arguments give the same result as no declared type.
TEST(QorvatTypes, DeclaredTypesGiveTypeCodes) {
  struct Case {
    const char* declared;
    int32_t type, length, scale, precision;
  } cases[] = {
      {nullptr, 3, 4100, 0, 0},       {"UNKNOWN", 0, 8, 0, 0},          {"char(6)", 1, 6, 0, 0},
      {"VARCHAR(10)", 2, 12, 0, 0},   {"LONGVARCHAR(20)", 3, 24, 0, 0}, {"SMALLINT(2)", 4, 2, 2, 0},
      {"TINYINT", 5, 1, 0, 0},        {"INTEGER(4,2)", 5, 4, 2, 0},     {"integer(3)", 5, 3, 0, 0},
      {"INTEGER", 5, 8, 0, 0},        {"DECIMAL(5,2)", 6, 3, 2, 5},     {"NUMERIC(4)", 6, 3, 0, 4},
      {"FLOAT", 7, 4, 0, 0},          {"DOUBLE(-2)", 8, 8, -2, 0},      {"REAL", 8, 8, 0, 0},
      {"BINARY(4)", 9, 4, 0, 0},      {"VARBINARY(4)", 10, 6, 0, 0},    {"BIGINT(3)", 11, 8, 3, 0},
      {"DATE", 12, 4, 0, 0},          {"TIME", 13, 4, 0, 0},            {"DATETIME", 14, 8, 0, 0},
      {"INTERVAL", 15, 8, 0, 0},      {"DBKEY", 16, 8, 0, 0},           {"BLOB", 17, 8, 0, 0},
      {"TEXT", 18, 4, 0, 0},          {"BLOBARRAY", 19, 8, 0, 0},       {"TYPECODE(25)", 25, 8, 0, 0},
      {"NVARCHAR2(9)", 3, 4100, 0, 0}, {"CHAR(x)", 3, 4100, 0, 0},
  };
  for (const Case& c : cases) {
    const qv::ColumnSpec s = qv::specOfDeclaredType(c.declared);
    // A std::string cannot be built from a null pointer, so the case without a declared type gets
    // a printable name.
    const std::string name = c.declared ? c.declared : "(none)";
    EXPECT_EQ(s.type, c.type) << name;
    EXPECT_EQ(s.length, c.length) << name;
    EXPECT_EQ(s.scale, c.scale) << name;
    EXPECT_EQ(s.precision, c.precision) << name;
  }
}

// Codes agree up to 13, then 14 shares 13 and later types sit one lower, so TEXT goes from 18 to
// 17. The loop runs one past the last type to check that 20 gives 0.
TEST(QorvatTypes, TheCatalogNumbersTypesItsOwnWay) {
  const int32_t expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13, 14, 15, 16, 17, 18, 0};
  for (int32_t type = 0; type <= 20; ++type) EXPECT_EQ(qv::catalogCode(type), expected[type]) << type;
}

TEST_F(Qorvat, EnvironmentNeedsServicesAndAFilledBlock) {
  qv::Environment other;
  std::memset(&other, 0, sizeof other);
  EXPECT_EQ(qv::makeEnvironment(&other), qv::badEnvironment);
  other.levelAddress = &other.level;
  other.level = 3;
  other.byteOrder = 'l';
  other.callers = 1;
  // The block is now filled correctly, so the next refusal can come only from the stopped
  // services.
  ks::servicesProcessTerminate(0);
  EXPECT_EQ(qv::makeEnvironment(&other), qv::notReady);
  char buffer[1024];
  // Messages are queued even for a block that was refused, and they come out oldest first.
  ASSERT_EQ(qv::nextMessage(&other, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "the environment block is not filled as required");
  // Eight bytes hold seven characters and the terminator. The rest of the message is dropped, not
  // kept for the next call, which finds the queue empty.
  ASSERT_EQ(qv::nextMessage(&other, buffer, 8), 0);
  EXPECT_STREQ(buffer, "the ser") << "cut to the buffer";
  EXPECT_EQ(qv::nextMessage(&other, buffer, sizeof buffer), 100);
  qv::Handle db = 0;
  EXPECT_EQ(qv::attach(&other, "Sales", "", 0, 0, "", 0, &db, 0, 0), qv::notReady) << "not made";
  // Starts the services again, both for the second makeEnvironment and for the shutdown in
  // TearDown.
  const ks::Item items[] = {{ks::itemProduct, "Tablon"}, {ks::itemIniFile, "/x/Demo.ini"}, {ks::itemEnd, nullptr}};
  ASSERT_EQ(ks::servicesProcessInitialize(items), 0);
  EXPECT_EQ(qv::makeEnvironment(&other), qv::ok);
  EXPECT_EQ(qv::endEnvironment(&other), qv::ok);
}

TEST_F(Qorvat, AttachFindsTheLogicalDatabase) {
  qv::Handle db = 0;
  EXPECT_EQ(qv::attach(&env_, "Nowhere", "", 0, 0, "OR", 0, &db, 0, 0), qv::unknownDatabase);
  EXPECT_EQ(qv::attach(&env_, "sales", "", 0, 0, "OR", 0, &db, 0, 0), qv::unknownDatabase) << "keys keep their case";
  EXPECT_EQ(qv::attach(&env_, "Gone", "", 0, 0, "OR", 0, &db, 0, 0), qv::unknownDatabase);
  EXPECT_EQ(db, 0u);
  const std::string text = messages();
  EXPECT_NE(text.find("logical database Nowhere is not defined|"), std::string::npos) << text;
  EXPECT_NE(text.find("database file of Gone cannot be opened"), std::string::npos) << text;
  db = attachSales("HQ!u/p");
  EXPECT_NE(db, 0u);
  const uint8_t items[] = {56, 43, 7};
  // Prefilled with 9 so that a 0 in the results proves the call wrote it.
  uint8_t results[] = {9, 9, 9};
  EXPECT_EQ(qv::connectionFacts(&env_, db, 3, items, results), qv::ok);
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(qv::detach(&env_, db), qv::ok);
  // detach takes the handle by value, so db still holds the old number, which must no longer be
  // accepted.
  EXPECT_EQ(qv::detach(&env_, db), qv::badHandle);
}

TEST_F(Qorvat, FactsAndLoginsComeFromTheDatabase) {
  sqlite3* sql = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/sales.db").c_str(), &sql), SQLITE_OK);
  // The fact rows replace the value 1 that items 56 and 43 have by default. Once qorvat_users
  // exists logins are checked against it; in the other tests, without that table, u/p is accepted.
  exec(sql,
       "INSERT INTO qorvat_facts VALUES (56, 0), (43, 0);"
       "CREATE TABLE qorvat_users (user, password); INSERT INTO qorvat_users VALUES ('u', 'Secret');");
  sqlite3_close(sql);
  qv::Handle db = 0;
  EXPECT_EQ(qv::attach(&env_, "Sales", "u/secret", 0, 0, "OR", 0, &db, 0, 0), qv::loginRefused);
  EXPECT_EQ(qv::attach(&env_, "Sales", "U/Secret", 0, 0, "OR", 0, &db, 0, 0), qv::loginRefused);
  const std::string refused = messages();
  EXPECT_EQ(refused, "login refused for user u|login refused for user U|") << "never the password";
  // The part up to the exclamation mark is not taken as part of the user name, since the table
  // holds just 'u'.
  db = attachSales("HQ!u/Secret");
  const uint8_t items[] = {56, 43};
  uint8_t results[] = {9, 9};
  EXPECT_EQ(qv::connectionFacts(&env_, db, 2, items, results), qv::ok);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
}

TEST_F(Qorvat, QueryFillsTheCallersBuffers) {
  const qv::Handle db = attachSales();
  qv::Handle txn = begin(db);
  qv::Handle request = 0;
  qv::Descriptor* d = nullptr;
  // The braces are not SQLite syntax, yet the statement must prepare. ORDER BY rowid fixes which
  // row each fetch below returns.
  ASSERT_EQ(qv::prepareSql(&env_, db, txn, "{SELECT name, label, amount, total, price, day, note FROM items ORDER BY rowid}",
                           &request, &d),
            qv::ok)
      << messages();
  ASSERT_EQ(d->columnCount, 7);
  ASSERT_EQ(d->entryCount, 7);
  EXPECT_EQ(d->columns[0].type, 1);
  EXPECT_EQ(d->columns[0].nullable, 0) << "NOT NULL";
  EXPECT_EQ(d->columns[1].nullable, 1);
  EXPECT_EQ(d->columns[2].scale, 2);
  EXPECT_EQ(d->columns[4].precision, 5);
  qv::Handle cursor = 0;
  const uint8_t options[] = {1, 51, 53};
  EXPECT_EQ(qv::openCursor(&env_, request, &cursor, 3, options), qv::wrongOrder) << "no buffers yet";
  EXPECT_EQ(messages(), "column 0 has no buffers|");
  giveBuffers(d);
  cursor = open(request);

  ASSERT_EQ(qv::fetch(&env_, cursor, d, 1, 0), qv::ok) << messages();
  EXPECT_EQ(text(0, 6), "ab    ");
  // A VARCHAR buffer starts with a two-byte count, here 5, and the characters follow from offset
  // 2.
  EXPECT_EQ(word<uint16_t>(1), 5);
  EXPECT_EQ(text(1, 7).substr(2), "hello");
  EXPECT_EQ(word<int64_t>(2), 12345);
  EXPECT_EQ(word<int64_t>(3), -9);
  // Packed decimal: the digits 1 2 3 4 5 and the sign half byte C fill three bytes. The stored
  // integer is taken without its scale, so 12345 at scale 2 stands for 123.45.
  EXPECT_EQ(text(4, 3), std::string("\x12\x34\x5C", 3));
  // A date is year * 10000 + month * 100 + day: 999 * 10000 + 7 * 100 + 5 = 9990705.
  EXPECT_EQ(word<uint32_t>(5), 9990705u);
  EXPECT_FALSE(isNull(6));
  // For a TEXT column the buffer holds a blob handle, not the characters; those are read in parts.
  const uint32_t blob = word<uint32_t>(6);
  ASSERT_EQ(qv::openBlob(&env_, blob, 0, 0), qv::ok);
  char part[4];
  int32_t count = 0;
  // The six characters of 'a note' arrive as four and then two. The part has no terminator, so
  // count alone gives its length.
  ASSERT_EQ(qv::readBlob(&env_, blob, 4, &count, part), qv::ok);
  EXPECT_EQ(std::string(part, static_cast<size_t>(count)), "a no");
  ASSERT_EQ(qv::readBlob(&env_, blob, 4, &count, part), qv::ok);
  EXPECT_EQ(std::string(part, static_cast<size_t>(count)), "te");
  EXPECT_EQ(qv::closeBlob(&env_, blob), qv::ok);

  // truncated is a warning: the row is still delivered, with the first six characters in the
  // buffer.
  ASSERT_EQ(qv::fetch(&env_, cursor, d, 1, 0), qv::truncated) << "abcdefgh does not fit CHAR(6)";
  EXPECT_EQ(messages(), "the value of column 0 was cut to its length|");
  EXPECT_EQ(text(0, 6), "abcdef");
  EXPECT_TRUE(isNull(1));
  // The explicit length is needed because the expected bytes begin with zeros.
  EXPECT_EQ(text(4, 3), std::string("\x00\x00\x0D", 3)) << "a BLOB value is the stored bytes";
  EXPECT_TRUE(isNull(6));
  EXPECT_EQ(qv::openBlob(&env_, blob, 0, 0), qv::badHandle) << "the previous row's blob is gone";
  EXPECT_EQ(qv::fetch(&env_, cursor, d, 1, 0), qv::noMoreRows);
  closeAll(cursor, d, request);
  EXPECT_EQ(qv::endTransaction(&env_, &txn, 0), qv::ok);
  EXPECT_EQ(txn, 0u);
  EXPECT_EQ(qv::detach(&env_, db), qv::ok);
  // After the full closing sequence no object of any kind may be left alive.
  const qv::Counts live = qv::liveCounts();
  EXPECT_EQ(live.databases + live.transactions + live.requests + live.descriptors + live.cursors + live.blobs, 0);
}

TEST_F(Qorvat, StatementsNeedATransactionAndOneStatement) {
  const qv::Handle db = attachSales();
  qv::Handle request = 0;
  qv::Descriptor* d = nullptr;
  EXPECT_EQ(qv::prepareSql(&env_, db, 0, "select 1", &request, &d), qv::wrongOrder);
  qv::Handle txn = begin(db);
  const uint8_t options[] = {1, 56};
  const qv::TransactionRecord record{0, db, 2, options};
  qv::Handle second = 0;
  // A database carries one transaction at a time, so a second start is refused while txn is open.
  EXPECT_EQ(qv::startTransaction(&env_, &second, 1, &record), qv::wrongOrder);
  EXPECT_EQ(qv::prepareSql(&env_, db, txn, "select 1; select 2", &request, &d), qv::badArgument);
  EXPECT_EQ(qv::prepareSql(&env_, db, txn, "selec 1", &request, &d), qv::sqlFailed);
  // The queue was not read in between, so this also checks that the four refusals are reported in
  // call order.
  EXPECT_EQ(messages(), "no open transaction on the database|a transaction is open on the database already|"
                        "the SQL text holds more than one statement|near \"selec\": syntax error|");
  EXPECT_EQ(request, 0u);
  // A trailing semicolon does not count as a second statement.
  EXPECT_EQ(qv::prepareSql(&env_, db, txn, "select 1;", &request, &d), qv::ok);
  giveBuffers(d);
  const qv::Handle cursor = open(request);
  EXPECT_EQ(qv::endTransaction(&env_, &txn, 0), qv::ok);
  EXPECT_EQ(qv::fetch(&env_, cursor, d, 1, 0), qv::wrongOrder) << "the end of the transaction ended the cursor";
  // The request, descriptor and cursor are left open on purpose, so the zero counts below show
  // that detach released them.
  EXPECT_EQ(qv::detach(&env_, db), qv::ok) << "detach frees what is left";
  const qv::Counts live = qv::liveCounts();
  EXPECT_EQ(live.requests + live.descriptors + live.cursors, 0);
}

TEST_F(Qorvat, ListsDescribeTheDatabase) {
  const qv::Handle db = attachSales();
  const qv::Handle txn = begin(db);
  qv::Handle request = 0;
  qv::Descriptor* d = nullptr;
  ASSERT_EQ(qv::prepareList(&env_, db, txn, 0, nullptr, nullptr, 0, qv::listTables, &request, &d), qv::ok) << messages();
  giveBuffers(d);
  qv::Handle cursor = open(request);
  std::vector<std::string> tables;
  // Any code but ok ends the loop, so a truncation warning would also stop it early and show up as
  // missing rows.
  while (qv::fetch(&env_, cursor, d, 1, 0) == qv::ok) {
    tables.push_back(text(1, 4) + "." + text(3, 5) + ":" + std::to_string(word<int16_t>(5)));
  }
  // The view reports 2 and the table 1. cheap comes first although it was created later, and
  // qorvat_facts is left out of the list.
  EXPECT_EQ(tables, (std::vector<std::string>{"main.cheap:2", "main.items:1"}));
  closeAll(cursor, d, request);

  ASSERT_EQ(qv::prepareColumnList(&env_, db, txn, 0, nullptr, nullptr, "'items'", 1, &request, &d), qv::ok) << messages();
  giveBuffers(d);
  cursor = open(request);
  std::vector<int> codes;
  while (qv::fetch(&env_, cursor, d, 1, 0) == qv::ok) codes.push_back(word<int16_t>(2));
  // These are catalogCode values, not descriptor types: the TEXT column note is 18 in a descriptor
  // and 17 here.
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 5, 11, 6, 12, 17})) << "the catalog's own numbering";
  closeAll(cursor, d, request);

  // The table name must arrive as a quoted SQL literal; the same name without quotes is refused.
  EXPECT_EQ(qv::prepareColumnList(&env_, db, txn, 0, nullptr, nullptr, "items", 1, &request, &d), qv::badArgument);
  EXPECT_EQ(qv::prepareList(&env_, db, txn, 0, nullptr, nullptr, 0, 99, &request, &d), qv::badArgument);
  for (int32_t kind : {qv::listCatalogs, qv::listSchemas, qv::listOther}) {
    ASSERT_EQ(qv::prepareList(&env_, db, txn, 0, nullptr, nullptr, 0, kind, &request, &d), qv::ok);
    giveBuffers(d);
    cursor = open(request);
    int rows = 0;
    while (qv::fetch(&env_, cursor, d, 1, 0) == qv::ok) ++rows;
    EXPECT_EQ(rows, kind == qv::listCatalogs ? 1 : 0) << kind;
    closeAll(cursor, d, request);
  }
}

TEST_F(Qorvat, ALockedDatabaseFailsTheCallAfterTheSetWait) {
  const qv::Handle db = attachSales();
  EXPECT_EQ(qv::setLockWait(&env_, db + 1000, 100), qv::badHandle);
  // Also drains the queue, so the later comparison sees nothing but the lock message.
  EXPECT_EQ(messages(), "unknown database handle|");
  ASSERT_EQ(qv::setLockWait(&env_, db, 100), qv::ok);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder_ + "/sales.db").c_str(), &other), SQLITE_OK);
  // The exclusive lock keeps other connections from reading. Preparing and opening the cursor
  // still succeed below; the lock is met at the first fetch.
  exec(other, "BEGIN EXCLUSIVE; INSERT INTO items (name) VALUES ('lock');");
  const qv::Handle txn = begin(db);
  qv::Handle request = 0;
  qv::Descriptor* d = nullptr;
  ASSERT_EQ(qv::prepareSql(&env_, db, txn, "select name from items", &request, &d), qv::ok) << messages();
  giveBuffers(d);
  qv::Handle cursor = open(request);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(qv::fetch(&env_, cursor, d, 1, 0), qv::sqlFailed);
  // Well below the wait of an attachment that did not set its own.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(messages(), "database is locked|");
  exec(other, "ROLLBACK;");
  sqlite3_close(other);
  closeAll(cursor, d, request);
  // endTransaction writes through the pointer it is given, so it needs a copy that is not const.
  qv::Handle ending = txn;
  EXPECT_EQ(qv::endTransaction(&env_, &ending, 0), qv::ok);
  EXPECT_EQ(qv::detach(&env_, db), qv::ok);
}

TEST_F(Qorvat, InjectedFaultsHitTheChosenCall) {
  // The last argument is how many calls to let through first: with 1, the first attach works and
  // the second returns -42. The line break in the text splits it into two messages.
  qv::injectFault(qv::Call::attach, -42, "line is down\nfor now", 1);
  const qv::Handle first = attachSales();
  EXPECT_NE(first, 0u) << "the first attach is let through";
  qv::Handle db = 0;
  EXPECT_EQ(qv::attach(&env_, "Sales", "u/p", 0, 0, "OR", 0, &db, 0, 0), -42);
  EXPECT_EQ(db, 0u) << "an error does nothing";
  EXPECT_EQ(messages(), "line is down|for now|");
  EXPECT_NE(attachSales(), 0u) << "one fault hits once";

  // A positive code is a warning: the transaction does start and 3 is returned. The empty text
  // queues no message.
  qv::injectFault(qv::Call::startTransaction, 3, "");
  const uint8_t options[] = {1, 56};
  const qv::TransactionRecord record{0, first, 2, options};
  qv::Handle txn = 0;
  EXPECT_EQ(qv::startTransaction(&env_, &txn, 1, &record), 3);
  EXPECT_NE(txn, 0u) << "a warning does its work";
  EXPECT_EQ(messages(), "");
  qv::injectFault(qv::Call::endTransaction, -1, "x");
  // Drops the fault before it is hit, so the endTransaction below must succeed.
  qv::clearFaults();
  EXPECT_EQ(qv::endTransaction(&env_, &txn, 0), qv::ok);
}

TEST_F(Qorvat, TracingRecordsTheArguments) {
  qv::setTracing(true);
  const qv::Handle db = attachSales("HQ!u/p");
  const qv::Handle txn = begin(db);
  qv::Handle request = 0;
  qv::Descriptor* d = nullptr;
  ASSERT_EQ(qv::prepareSql(&env_, db, txn, "select 1", &request, &d), qv::ok);
  // Takes a copy, so the checks below do not depend on the state of the recorder.
  const auto calls = qv::trace();
  // Switched off before the checks, so a wrong size cannot end the test with tracing still on.
  qv::setTracing(false);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].call, qv::Call::attach);
  EXPECT_EQ(calls[0].arguments, "name=Sales connect=HQ!u/p type=OR");
  EXPECT_EQ(calls[1].arguments, "records=1 options=1,56");
  EXPECT_EQ(calls[2].arguments, "text=select 1");
}

}  // namespace
