// The DMS path over the database-layer stand-in: a data source named with the DMS prefix is a
// logical database of the maker's ini file; catalogs, tables and columns with their type names,
// filters and limits, and every failure the layer can be made to give.
#include <string>
#include <vector>

#include "DmsTestSupport.h"
#include "MetaDataTestSupport.h"
#include "platform/qorvat.h"

namespace mdtest {
namespace {

namespace qv = platform::qorvat;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The columns cover the type names the fetch reports, and the type code 99 stands for one without
// a name, which must come out as sqlUnknownType. The view has one column, items six and orders
// two, so a full fetch gives three tables and nine columns. The tests below rely on these totals.
const char* kSchema =
    "CREATE TABLE items (name VARCHAR(8), qty INTEGER, made DATE, stamp TIMESTAMP, photo BLOB, memo TEXT);"
    "CREATE TABLE orders (id INTEGER, odd TYPECODE(99));"
    "CREATE VIEW few AS SELECT name FROM items WHERE qty < 4;";

// Each test gets three logical databases with the same tables: an open one, one whose extra facts
// row makes it list nothing, and one that checks a login. The teardown then proves that no handle
// of the database layer outlived the test, whichever way its fetches ended.
class DmsFetch : public MetaDataTest {
 protected:
  void SetUp() override {
    dmstest::makeDatabase("sales.db", kSchema);
    dmstest::makeDatabase("plain.db", std::string(kSchema) +
                                          "CREATE TABLE qorvat_facts (item, value);"
                                          "INSERT INTO qorvat_facts VALUES (43, 0);");
    // The password contains a semicolon and a slash, the characters that separate the parts of the
    // ini lines below, so a login that was split at them would be refused.
    dmstest::makeDatabase("guarded.db", std::string(kSchema) +
                                            "CREATE TABLE qorvat_users (user, password);"
                                            "INSERT INTO qorvat_users VALUES ('dba', 's;e/cret');");
    dmstest::writeIni(
        "[Databases]\nSales=sales.db;LOCAL;OR;%s/%s\nPlain=plain.db;LOCAL;OR;%s/%s\n"
        "Guarded=guarded.db;LOCAL;OR;%s/%s\n");
    MetaDataTest::SetUp();
  }
  void TearDown() override {
    // Faults are state of the layer and not of the fixture, so one left armed would hit the next
    // test.
    qv::clearFaults();
    MetaDataTest::TearDown();
    const qv::Counts live = qv::liveCounts();
    // Descriptors are included in this final count, while the checks inside the tests leave them
    // out.
    EXPECT_EQ(live.databases + live.transactions + live.requests + live.descriptors + live.cursors, 0)
        << "the fetch left something of the database layer open";
  }
};

// The connect string has no effect on this path. Tables and views come in one list ordered by
// name, and the columns follow that table order, each table's own in the order they were declared.
TEST_F(DmsFetch, APrefixedNameIsALogicalDatabase) {
  connectTo(cache.get(), "DMS:Sales", "dba", "", "ignored=1");
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "");
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_THAT(shot.catalogs, ElementsAre("main"));
  EXPECT_THAT(shot.schemas, IsEmpty());
  EXPECT_THAT(shot.tables, ElementsAre("main||few|VIEW|", "main||items|TABLE|", "main||orders|TABLE|"));
  EXPECT_THAT(shot.columns, ElementsAre("few|name|sqlVarChar|", "items|name|sqlVarChar|", "items|qty|sqlInteger|",
                                        "items|made|sqlDate|", "items|stamp|sqlDateTime|", "items|photo|sqlBlob|",
                                        "items|memo|sqlText|", "orders|id|sqlInteger|", "orders|odd|sqlUnknownType|"));
  EXPECT_EQ(fetchedTables(cache.get()), 3);
  EXPECT_EQ(fetchedColumns(cache.get()), 9);
  EXPECT_TRUE(isCached(cache.get(), "DMS:Sales", "dba"));
}

// With lower-case letters the name is not taken as a logical database but goes to ODBC whole, and
// the driver manager reports that it knows no such source.
TEST_F(DmsFetch, ThePrefixIsComparedWithItsLetterCase) {
  connectTo(cache.get(), "dms:Sales", "dba");
  fetch(cache.get());
  EXPECT_NE(errorMessage(cache.get()).find("Data source name not found"), std::string::npos)
      << "an ODBC name: " << errorMessage(cache.get());
}

TEST_F(DmsFetch, FiltersAndLimits) {
  connectTo(cache.get(), "DMS:Sales", "dba");
  struct Case {
    const char* catalog;
    int32_t limit;
    bool unqualified;
    size_t tables;
  } cases[] = {
      {"", 0, false, 3},      {"MAIN", 0, false, 3},  // catalogs compare without letter case
      {"other", 0, false, 3},                         // no catalog passes: the walk asks for the database's tables
      {"", 2, false, 2},      {"", -1, false, 3},    {"", 0, true, 3},  // no schemas, so every table is the user's own
  };
  for (const Case& c : cases) {
    Options options;
    options.catalogFilter = c.catalog;
    options.tableLimit = c.limit;
    options.unqualifiedOnly = c.unqualified;
    // All cases share one data source and user, and the filters are not part of the key. Without a
    // refresh, the second case onwards would be answered with the first case's tables.
    options.refresh = true;
    fetch(cache.get(), options);
    EXPECT_EQ(errorMessage(cache.get()), "") << c.catalog << " " << c.limit;
    EXPECT_EQ(snapshotOf(cache.get()).tables.size(), c.tables) << c.catalog << " " << c.limit;
  }
}

TEST_F(DmsFetch, ADatabaseWithoutListsGivesEmptyCollections) {
  connectTo(cache.get(), "DMS:Plain", "dba");
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "");
  const Snapshot shot = snapshotOf(cache.get());
  // The collection exists and is empty, which a client can tell from the null pointer it gets when
  // nothing was fetched.
  EXPECT_TRUE(shot.hasTables);
  EXPECT_THAT(shot.tables, IsEmpty());
}

TEST_F(DmsFetch, TheLoginIsTheDatabasesToCheck) {
  connectTo(cache.get(), "DMS:Guarded", "dba", "s;e/cret");
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "");
  EXPECT_EQ(snapshotOf(cache.get()).tables.size(), 3u);
  connectTo(cache.get(), "DMS:Guarded", "dba", "wrong");
  Options refresh;
  // The password is not part of the key, so without a refresh the wrong login would be answered
  // from the entry that the right one left.
  refresh.refresh = true;
  fetch(cache.get(), refresh);
  EXPECT_NE(errorMessage(cache.get()), "");
  // The failed refresh also takes away the earlier good entry: the key is no longer cached and its
  // three tables are gone.
  EXPECT_FALSE(isCached(cache.get(), "DMS:Guarded", "dba"));
  EXPECT_THAT(snapshotOf(cache.get()).tables, IsEmpty());
}

TEST_F(DmsFetch, ACancelWhereverItLandsEndsTheFetchWithNothingOpen) {
  connectTo(cache.get(), "DMS:Sales", "dba");
  Options refresh;
  refresh.refresh = true;
  // Repeated because the cancel lands at a different point of the worker's progress each time,
  // possibly after its end.
  for (int i = 0; i < 10; ++i) {
    populate(cache.get(), refresh);
    EXPECT_EQ(cache->put_Cancel(VARIANT_TRUE), S_OK);
    ASSERT_TRUE(waitComplete(cache.get(), std::chrono::seconds(10)));
    // A cancel is not an error, so the message stays empty however early the fetch stops.
    EXPECT_EQ(errorMessage(cache.get()), "");
    const Snapshot shot = snapshotOf(cache.get());
    // Fewer than nine columns proves that the cancel took effect. With all nine the fetch may have
    // finished first, so nothing is claimed about the cache.
    if (shot.columns.size() < 9) {
      EXPECT_FALSE(isCached(cache.get(), "DMS:Sales", "dba")) << "cut short: " << shot.columns.size();
    }
    const qv::Counts live = qv::liveCounts();
    EXPECT_EQ(live.databases + live.transactions + live.requests + live.cursors, 0);
  }
}

TEST_F(DmsFetch, FaultsOfTheDatabaseLayer) {
  struct Case {
    const char* name;
    qv::Call call;
    // The number of calls that succeed before the failing one. For the tables request, 2 lets the
    // catalogs and schemas lists through and fails the third.
    int32_t after;
    bool failed;  // errorMessage holds the layer's text
    size_t tables;
    size_t columns;
  } cases[] = {
      {"connect", qv::Call::attach, 0, true, 0, 0},
      {"transaction", qv::Call::startTransaction, 0, true, 0, 0},
      {"catalogs request", qv::Call::prepareList, 0, true, 0, 0},
      // Schemas, then tables: a failing tables request leaves its schema out, and the walk goes on.
      {"tables request", qv::Call::prepareList, 2, true, 0, 0},
      // The second table's columns: few has one, items six, orders two.
      {"a columns request", qv::Call::prepareColumnList, 1, true, 3, 3},
      // A failing row is a warning of the layer: the listing ends there, and the fetch is sound.
      {"a row of columns", qv::Call::fetch, 9, false, 3, 3},
  };
  for (const Case& c : cases) {
    // Disarms the previous case's fault, so that each case sees only its own.
    qv::clearFaults();
    qv::injectFault(c.call, qv::sqlFailed, std::string("injected ") + c.name, c.after);
    connectTo(cache.get(), "DMS:Sales", "dba");
    Options refresh;
    refresh.refresh = true;
    fetch(cache.get(), refresh);
    const std::string error = errorMessage(cache.get());
    if (c.failed) {
      // Searched for and not compared whole, so the message may carry more than the injected text.
      EXPECT_NE(error.find(std::string("injected ") + c.name), std::string::npos) << c.name << ": " << error;
      EXPECT_FALSE(isCached(cache.get(), "DMS:Sales", "dba")) << c.name;
    } else {
      EXPECT_EQ(error, "") << c.name;
      EXPECT_TRUE(isCached(cache.get(), "DMS:Sales", "dba")) << c.name;
    }
    const Snapshot shot = snapshotOf(cache.get());
    EXPECT_EQ(shot.tables.size(), c.tables) << c.name;
    EXPECT_EQ(shot.columns.size(), c.columns) << c.name;
    // Checked after every case, so that a leak is reported with the name of the fault that caused
    // it.
    const qv::Counts live = qv::liveCounts();
    EXPECT_EQ(live.databases + live.transactions + live.requests + live.cursors, 0) << c.name;
  }
}

}  // namespace
}  // namespace mdtest
