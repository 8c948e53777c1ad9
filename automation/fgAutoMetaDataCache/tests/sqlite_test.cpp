// The ODBC path over SQLite files through the SQLite ODBC driver: what a fetch publishes, the
// table limit, long names, and the connection string.
#include <string>
#include <vector>

#include "MetaDataTestSupport.h"
#include "SqliteSourceTest.h"

namespace mdtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// 120 ASCII letters and ten two-byte characters: 140 bytes, past the 128 of a name buffer.
const std::string kLongTable = std::string(120, 'T') + [] {
  std::string accents;
  for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";
  return accents;
}();
// 127 ASCII letters and one two-byte character: the buffer holds it up to the middle of it.
const std::string kLongColumn = std::string(127, 'c') + "\xC3\xA9";

class SqliteFetch : public MetaDataTest {
 protected:
  // The files are made once and the tests only read them, so they can run in any order.
  static void SetUpTestSuite() {
    config_ = new OdbcTestConfig;
    config_->addSqliteSource("fgLite", "lite.db");
    config_->addSqliteSource("fgOther", "other.db");
    config_->addSqliteSource("fgEmpty", "empty.db");
    config_->addSqliteSource("fgPattern", "pattern.db");
    // The long names stand in double quotes, which SQLite takes as they are, accents included.
    makeSqliteDatabase(config_->path("lite.db"),
                       "CREATE TABLE alpha (id INTEGER, name VARCHAR(20));"
                       "CREATE TABLE beta (x REAL);"
                       "CREATE VIEW gamma AS SELECT name FROM alpha;"
                       "CREATE TABLE \"" +
                           kLongTable + "\" (\"" + kLongColumn + "\" INTEGER, b TEXT);");
    // The table exists in this file only. If it is listed, the connection went to other.db and not
    // to the file of the source.
    makeSqliteDatabase(config_->path("other.db"), "CREATE TABLE intruder (y INTEGER);");
    makeSqliteDatabase(config_->path("empty.db"), "");
    // The names hold the two wildcards of a search pattern, _ and %, and the backslash. Each table
    // has a column of its own name, so a column that ends up under the wrong table can be
    // recognised.
    makeSqliteDatabase(config_->path("pattern.db"),
                       "CREATE TABLE a_b (one INTEGER); CREATE TABLE axb (two INTEGER); CREATE TABLE \"a%\" (three "
                       "INTEGER); CREATE TABLE \"a\\b\" (four INTEGER); CREATE TABLE ab (five INTEGER);");
  }
  static void TearDownTestSuite() {
    delete config_;
    config_ = nullptr;
  }
  static inline OdbcTestConfig* config_ = nullptr;
};

TEST_F(SqliteFetch, TablesViewsAndColumnsInTheDriversOrder) {
  connectTo(cache.get(), "fgLite", "");
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "");
  const Snapshot shot = snapshotOf(cache.get());
  ASSERT_TRUE(shot.hasCatalogs && shot.hasSchemas && shot.hasTables);
  EXPECT_THAT(shot.catalogs, IsEmpty()) << "the driver gives no catalogs";
  EXPECT_THAT(shot.schemas, IsEmpty()) << "nor schemas";
  // Names longer than the buffers are read whole, so the long table keeps its name and columns.
  EXPECT_THAT(shot.tables,
              ElementsAre("||alpha|TABLE|", "||beta|TABLE|", "||gamma|VIEW|", "||" + kLongTable + "|TABLE|"));
  // The type is the text of the declaration, length included, and the view takes it over from
  // alpha. Two columns of alpha, one each of beta and gamma and two of the long table make the 6
  // counted below.
  EXPECT_THAT(shot.columns,
              ElementsAre("alpha|id|INTEGER|", "alpha|name|VARCHAR(20)|", "beta|x|REAL|", "gamma|name|VARCHAR(20)|",
                          kLongTable + "|" + kLongColumn + "|INTEGER|", kLongTable + "|b|TEXT|"));
  EXPECT_EQ(fetchedTables(cache.get()), 4);
  EXPECT_EQ(fetchedColumns(cache.get()), 6);
}

TEST_F(SqliteFetch, TableLimitCountsTheTablesListed) {
  connectTo(cache.get(), "fgLite", "");
  // The limit 0 means no limit, so all 4 tables come back, and 9 gives the same because there are
  // no more. A negative limit lists nothing and is not an error.
  struct Case {
    int32_t limit;
    size_t tables;
  } cases[] = {{0, 4}, {2, 2}, {4, 4}, {9, 4}, {-1, 0}};
  for (const Case& c : cases) {
    Options options;
    options.tableLimit = c.limit;
    // Without refresh a later case could be answered from the fetch of an earlier one, since the
    // source stays the same.
    options.refresh = true;
    fetch(cache.get(), options);
    const Snapshot shot = snapshotOf(cache.get());
    EXPECT_EQ(shot.tables.size(), c.tables) << c.limit;
    EXPECT_EQ(fetchedTables(cache.get()), static_cast<int32_t>(c.tables)) << c.limit;
    EXPECT_EQ(errorMessage(cache.get()), "") << c.limit;
  }
}

TEST_F(SqliteFetch, EachTableGetsItsOwnColumnsWhateverItsNameHolds) {
  // The column listing's table argument is a search pattern: unescaped, a_b would match axb too.
  connectTo(cache.get(), "fgPattern", "");
  // As a bare pattern, a% would match all five tables, and the backslash in a\b would act as an
  // escape and find ab instead. One column for each table shows that neither happens.
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "");
  EXPECT_THAT(snapshotOf(cache.get()).columns, ElementsAre("a_b|one|INTEGER|", "axb|two|INTEGER|", "a%|three|INTEGER|",
                                                           "a\\b|four|INTEGER|", "ab|five|INTEGER|"));
}

TEST_F(SqliteFetch, AnEmptyDatabaseGivesEmptyCollections) {
  connectTo(cache.get(), "fgEmpty", "");
  fetch(cache.get());
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_TRUE(shot.hasTables);
  EXPECT_THAT(shot.tables, IsEmpty());
  EXPECT_EQ(errorMessage(cache.get()), "");
  // Whether a source counts as cached depends on the fetch having succeeded, not on its having
  // found tables.
  EXPECT_TRUE(isCached(cache.get(), "fgEmpty", ""));
}

TEST_F(SqliteFetch, TheConnectStringIsAppendedAsItIs) {
  // The caller's own attributes are the caller's: they may name another database on purpose.
  connectTo(cache.get(), "fgLite", "", "", "Database=" + config_->path("other.db"));
  fetch(cache.get());
  EXPECT_THAT(snapshotOf(cache.get()).tables, ElementsAre("||intruder|TABLE|"));
}

TEST_F(SqliteFetch, AnUnknownDataSourceEndsInTheDriverManagersText) {
  connectTo(cache.get(), "fgNoSuchSource", "");
  fetch(cache.get());
  const std::string error = errorMessage(cache.get());
  EXPECT_NE(error.find("Data source name not found"), std::string::npos) << error;
  const Snapshot shot = snapshotOf(cache.get());
  // The failure leaves an empty collection, not a null one, so a client can walk through the
  // tables without asking for the error first.
  EXPECT_TRUE(shot.hasTables);
  EXPECT_THAT(shot.tables, IsEmpty());
}

TEST_F(SqliteFetch, LateBoundCallsReachTheSameMembers) {
  ComPtr<IDispatch> late = queryAs<IDispatch>(cache.get(), IID_IDispatch);
  connectTo(cache.get(), "fgLite", "");
  VARIANT args[5];
  // VariantInit comes first because VariantClear runs over all five later and needs valid
  // variants.
  for (VARIANT& v : args) VariantInit(&v);
  // Written order reversed: Refresh, UnqualifiedOnly, TableLimit, SchemaFilter, CatalogFilter.
  args[0].vt = VT_BOOL;
  args[0].boolVal = VARIANT_FALSE;
  args[1].vt = VT_BOOL;
  args[1].boolVal = VARIANT_FALSE;
  args[2].vt = VT_I4;
  // A limit of 1 where the file holds 4 tables: the count of 1 at the end shows that the argument
  // reached its own parameter.
  args[2].lVal = 1;
  args[3].vt = VT_BSTR;
  args[3].bstrVal = platform::toBstr("");
  args[4].vt = VT_BSTR;
  args[4].bstrVal = platform::toBstr("");
  DISPPARAMS params = {args, nullptr, 5, 0};
  VARIANT result;
  VariantInit(&result);
  // 18 is PopulateOdbcMetadata. Invoke returns once the fetch has been started, so the test has to
  // wait for its end before it reads the tables.
  EXPECT_EQ(late->Invoke(18, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  // The caller owns the arguments, so the two texts are freed here and not by the server.
  for (VARIANT& v : args) VariantClear(&v);
  ASSERT_TRUE(waitComplete(cache.get()));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // 16 is the Tables property, read without arguments.
  ASSERT_EQ(late->Invoke(16, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  // The typed interface is taken before VariantClear drops the variant's reference to the
  // collection.
  ComPtr<ITableCollection> tables = queryAs<ITableCollection>(result.pdispVal, IID_ITableCollection);
  VariantClear(&result);
  EXPECT_EQ(countOf(tables.get()), 1);
}

}  // namespace
}  // namespace mdtest
