// Every column type rendered from a real SQLite database through the DMS connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CCOLogicException.h"
#include "CFDDmsConnection.h"
#include "DmsTestSupport.h"
#include "platform/qorvat.h"

namespace {

// One column of the test row. An entry's index in cases() is also the number in its column name,
// so entry 1 becomes column c1.
struct Case {
  // The position of a number decides its meaning. SMALLINT, BIGINT, FLOAT and DOUBLE take the
  // scale as their only number, so BIGINT(2) shows 100 as 1.00, while INTEGER takes it second, so
  // INTEGER(4,2) shows 12345 as 123.45. A negative scale adds zeros: BIGINT(-3) turns -42 into
  // -42000.
  const char* declared;  // the column's declared SQLite type
  // Pasted into the INSERT as it stands, so an expression works as well as a literal. An X'...'
  // blob supplies raw bytes: X'12345C' holds the digits 12345 and the sign nibble C, and with
  // scale 2 must give 123.45.
  const char* value;     // the SQL literal stored
  std::string text;      // the rendering
  bool isNull = false;
};

// Built once and returned by reference, so SetUp and the test walk the same list in the same
// order. Results are matched to entries by index alone.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"UNKNOWN", "1", "[Unknown SQL type]"},
      {"CHAR(6)", "'ab'", "ab    "},
      {"VARCHAR(10)", "'hello'", "hello"},
      {"VARCHAR(10)", "NULL", "", true},
      {"VARCHAR(3)", "X'FF00616263'", "abc"},  // a count past the buffer stops at its end
      {"LONGVARCHAR(20)", "'long text'", "long text"},
      {"SMALLINT(2)", "-1234", "-12.34"},
      {"SMALLINT", "32767", "32767"},
      {"TINYINT", "-128", "-128"},
      {"INTEGER(2)", "-300", "-300"},
      {"INTEGER(4,2)", "12345", "123.45"},
      {"INTEGER(4,5)", "12345", "0.12345"},
      {"INTEGER(4,7)", "12345", "0.0012345"},
      {"INTEGER(4,2)", "-5", "-0.05"},
      {"INTEGER(4,-2)", "7", "700"},
      {"INTEGER(4)", "-2147483648", "-2147483648"},
      {"INTEGER(3)", "X'503412'", "74565"},              // the word 0x00123450 shifted right by 4
      {"INTEGER(6)", "X'000000000400'", "4294967312"},  // high 4 >> 2 = 1, low (4 << 2) | 0 = 16
      {"INTEGER", "9223372036854775807", "9223372036854775807"},
      {"INTEGER(8,3)", "-1", "-0.001"},
      {"BIGINT", "-9223372036854775808", "-9223372036854775808"},
      {"BIGINT", "-1", "-1"},
      {"BIGINT(2)", "100", "1.00"},
      {"BIGINT(-3)", "-42", "-42000"},
      {"DECIMAL(5,2)", "12345", "123.45"},
      {"DECIMAL(5,2)", "X'12345C'", "123.45"},
      {"DECIMAL(5)", "X'00000D'", "-0"},
      {"DECIMAL(5,2)", "X'00000D'", "-0.00"},
      {"DECIMAL(3)", "X'0123'", "123"},  // no sign nibble: every nibble is a digit
      {"DECIMAL(7,1)", "-123456", "-12345.6"},
      {"DECIMAL(9,4)", "7", "0.0007"},
      {"FLOAT", "5", "5.0"},
      {"FLOAT", "0.1", "0.1"},
      {"FLOAT(2)", "12345", "123.45"},
      {"FLOAT", "1234567", "1.23457e+06"},
      {"DOUBLE", "5", "5.0"},
      {"DOUBLE", "2.5", "2.5"},
      {"DOUBLE", "-0.25", "-0.25"},
      {"DOUBLE(-2)", "1.5", "150.0"},
      {"DOUBLE(3)", "1", "0.001"},
      {"DOUBLE", "1.0 / 3", "0.333333333333333"},
      {"REAL", "123456.789", "123456.789"},
      {"BINARY(4)", "X'01'", "[Binary]"},
      {"VARBINARY(4)", "X'01'", "[Var Binary]"},
      {"DATE", "'0999-07-05'", "0999-07-05"},
      {"DATE", "20240229", "2024-02-29"},
      {"TIME", "'01:02:03.004'", "01:02:03.004"},
      {"TIME", "'23:59:59'", "23:59:59.000"},
      {"TIMESTAMP", "'2024-02-29 23:59:58.5'", "2024-02-29 23:59:58.500"},
      {"INTERVAL", "'-3 01:02:03.004'", "-3 01:02:03.004"},
      {"INTERVAL", "'12 00:00:00'", "12 00:00:00.000"},
      {"DBKEY", "X'01'", "[Db Key]"},
      {"BLOB", "X'01'", "[Blob]"},
      {"TEXT", "'a note'", "a note"},
      {"TEXT", "''", ""},
      {"TEXT", "replace(hex(zeroblob(2048)), '0', 'a') || replace(hex(zeroblob(452)), '0', 'b')",
       std::string(4096, 'a')},  // a blob of 5000 bytes is cut after 4096
      {"BLOBARRAY", "X'01'", "[Blob Array]"},
      {"TYPECODE(25)", "1", "[Unsupported type]"},
  };
  return all;
}

class ColumnValues : public ::testing::Test {
 protected:
  // Grows two statements side by side, one column and one value per case, so that all cases sit in
  // a single row. Case 1 adds ", c1 CHAR(6)" to the first and ", 'ab'" to the second.
  void SetUp() override {
    std::string create = "CREATE TABLE vals (";
    std::string insert = "INSERT INTO vals VALUES (";
    for (size_t i = 0; i < cases().size(); ++i) {
      const std::string sep = i == 0 ? "" : ", ";
      create += sep + "c" + std::to_string(i) + " " + cases()[i].declared;
      insert += sep + cases()[i].value;
    }
    // Table t supplies a column declared NOT NULL, which no entry in cases() has.
    dmstest::makeDatabase("values.db", create + "); " + insert + ");" +
                                           "CREATE TABLE t (a VARCHAR(3) NOT NULL, b VARCHAR(3));"
                                           "INSERT INTO t VALUES ('x', NULL);");
    // writeIni streams its text unformatted, so both %s reach the ini file as they are.
    dmstest::writeIni("[Databases]\nValues=values.db;LOCAL;SQ;%s/%s\n");
    // A failed assertion here skips the test body, but TearDown still runs.
    ASSERT_TRUE(connection_.connect("Values", "", "", "", handler_)) << handler_.texts();
    ASSERT_TRUE(connection_.startTransaction(handler_));
  }
  void TearDown() override {
    connection_.commitTransaction(handler_);
    connection_.disconnect(handler_);
  }

  // Declared before the connection and therefore destroyed after it.
  dmstest::Collector handler_;
  CFDDmsConnection connection_;
};

TEST_F(ColumnValues, EveryTypeCodeRendersByteExact) {
  ASSERT_TRUE(connection_.prepareSqlRequest("SELECT * FROM vals", handler_)) << handler_.texts();
  ASSERT_TRUE(connection_.openRequest(handler_)) << handler_.texts();
  ASSERT_TRUE(connection_.fetch(handler_)) << handler_.texts();
  // Fatal on a mismatch, because the loop below uses the case index as the column index.
  ASSERT_EQ(connection_.getNbColumns(), static_cast<int>(cases().size()));
  for (size_t i = 0; i < cases().size(); ++i) {
    const Case& c = cases()[i];
    // Both outputs start out wrong on purpose, so a call that leaves either one untouched fails.
    // For the NULL case isNull starts as false and must become true, and the old text must be
    // emptied.
    std::string text = "previous value";
    bool isNull = !c.isNull;
    connection_.getColumnData(static_cast<int>(i), text, isNull, handler_);
    EXPECT_EQ(text, c.text) << c.declared << " " << c.value;
    EXPECT_EQ(isNull, c.isNull) << c.declared << " " << c.value;
  }
  // Placeholders such as [Unsupported type] are ordinary results, so those columns must not leave
  // a message either.
  EXPECT_EQ(handler_.texts(), "");
  // The table holds one row, so a second fetch must find nothing.
  EXPECT_FALSE(connection_.fetch(handler_));
  connection_.closeRequest(handler_);
  EXPECT_EQ(handler_.texts(), "") << "the end of the rows is no message";
}

TEST_F(ColumnValues, ColumnIndexOutsideTheRowThrows) {
  ASSERT_TRUE(connection_.prepareSqlRequest("SELECT c1, c2 FROM vals", handler_));
  std::string text;
  bool isNull = false;
  try {
    // Column 0 is a valid index here, so this throw has to come from the request not being open
    // yet.
    connection_.getColumnData(0, text, isNull, handler_);
    FAIL() << "read before the request was opened";
  } catch (const CCOLogicException& e) {
    EXPECT_EQ(e.getLineNumber(), 841);
  }
  ASSERT_TRUE(connection_.openRequest(handler_));
  ASSERT_TRUE(connection_.fetch(handler_));
  // The query selects two columns, 0 and 1, so these are the nearest indexes outside either end.
  for (int column : {-1, 2}) {
    try {
      connection_.getColumnData(column, text, isNull, handler_);
      FAIL() << column;
    } catch (const CCOLogicException& e) {
      EXPECT_STREQ(e.getFileName(), "CFDDmsConnection");
      EXPECT_EQ(e.getLineNumber(), 841);
    }
  }
  connection_.closeRequest(handler_);
}

TEST_F(ColumnValues, NotNullColumnsAreNeverNull) {
  ASSERT_TRUE(connection_.prepareSqlRequest("SELECT a, b FROM t", handler_)) << handler_.texts();
  ASSERT_TRUE(connection_.openRequest(handler_));
  ASSERT_TRUE(connection_.fetch(handler_));
  std::string text;
  // Starts as true so that the NOT NULL column has to clear it. The second read then inherits
  // false and "x" from the first, and must replace both for the NULL in b.
  bool isNull = true;
  connection_.getColumnData(0, text, isNull, handler_);
  EXPECT_FALSE(isNull);
  EXPECT_EQ(text, "x");
  connection_.getColumnData(1, text, isNull, handler_);
  EXPECT_TRUE(isNull);
  EXPECT_EQ(text, "");
  connection_.closeRequest(handler_);
}

}  // namespace
