// The members of MetaDataCache and the rules of its caches, over SQLite data sources: what counts
// as cached, FlushCache, Refresh, keys of data source and user, failed fetches.
#include <filesystem>
#include <string>

#include "MetaDataTestSupport.h"
#include "OdbcTestConfig.h"

namespace mdtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Three of the four data sources share one SQLite file, so a test can get different cache keys
// with the same tables behind them. The configuration lives for the whole suite, while the files
// are put back to a known state before each test. The helpers below read through the properties
// currently put on the cache object, so what they return depends on the last connectTo.
class CacheRules : public MetaDataTest {
 protected:
  static void SetUpTestSuite() {
    config_ = new OdbcTestConfig;
    config_->addSqliteSource("fgLite", "lite.db");
    // A name with a full stop, and one that is its first part: keys of the collision pair.
    config_->addSqliteSource("fg.Lite", "lite.db");
    config_->addSqliteSource("fg", "lite.db");
    // Nothing creates the directory of this source up front, and SQLite makes no directories
    // itself, so a fetch from it fails until a test creates the directory.
    config_->addSqliteSource("fgLater", "later/later.db");
  }
  static void TearDownTestSuite() {
    delete config_;
    config_ = nullptr;
  }
  void SetUp() override {
    MetaDataTest::SetUp();
    // Rebuilt for each test, so that a table added by one test is not seen by the next.
    makeSqliteDatabase(config_->path("lite.db"), "CREATE TABLE alpha (id INTEGER); CREATE TABLE beta (x REAL);");
    std::filesystem::remove_all(config_->path("later"));
  }
  // Writes the whole database anew instead of adding to it: after "gamma" and then "delta" it
  // holds alpha, beta and delta, three tables and not four.
  static void addTable(const std::string& name) {
    makeSqliteDatabase(config_->path("lite.db"),
                       "CREATE TABLE alpha (id INTEGER); CREATE TABLE beta (x REAL);"
                       "CREATE TABLE " +
                           name + " (y INTEGER);");
  }
  // The getter answers S_OK even when the current data source and user have no tables, and the
  // pointer then stays null. Tests therefore check the result itself for absence.
  ComPtr<ITableCollection> tables() const {
    ComPtr<ITableCollection> out;
    EXPECT_EQ(cache->get_Tables(out.put()), S_OK);
    return out;
  }
  ComPtr<ICatalogCollection> catalogs() const {
    ComPtr<ICatalogCollection> out;
    EXPECT_EQ(cache->get_Catalogs(out.put()), S_OK);
    return out;
  }
  static inline OdbcTestConfig* config_ = nullptr;
};

TEST_F(CacheRules, ANewObjectHasNothing) {
  EXPECT_FALSE(fetchComplete(cache.get()));
  EXPECT_EQ(fetchedTables(cache.get()), 0);
  EXPECT_EQ(fetchedColumns(cache.get()), 0);
  EXPECT_EQ(errorMessage(cache.get()), "");
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_FALSE(shot.hasCatalogs || shot.hasSchemas || shot.hasTables);
  // Both properties are still empty here, and the key made of two empty strings must not count as
  // cached either.
  EXPECT_FALSE(isCached(cache.get(), "", ""));
  for (auto getter : {&IMetaDataCache::get_DSN, &IMetaDataCache::get_UserID, &IMetaDataCache::get_Password,
                      &IMetaDataCache::get_ConnectString}) {
    EXPECT_EQ(read(cache.get(), getter), "");
  }
}

TEST_F(CacheRules, PropertiesKeepWhatIsPutAndANullStringIsEmpty) {
  connectTo(cache.get(), "fgLite", "scott", "tiger", "Timeout=100");
  EXPECT_EQ(read(cache.get(), &IMetaDataCache::get_DSN), "fgLite");
  EXPECT_EQ(read(cache.get(), &IMetaDataCache::get_UserID), "scott");
  EXPECT_EQ(read(cache.get(), &IMetaDataCache::get_Password), "tiger");
  EXPECT_EQ(read(cache.get(), &IMetaDataCache::get_ConnectString), "Timeout=100");
  EXPECT_EQ(cache->put_DSN(nullptr), S_OK);
  EXPECT_EQ(read(cache.get(), &IMetaDataCache::get_DSN), "");
  EXPECT_FALSE(fetchComplete(cache.get())) << "a put neither fetches nor flushes";
}

// VARIANT_TRUE is -1, so 1 and 2 are non-zero and yet read back as false. This is stricter than
// the Boolean arguments of PopulateOdbcMetadata, where any non-zero value counts as true.
TEST_F(CacheRules, CancelIsTrueOnlyForVariantTrueAndAFetchClearsIt) {
  struct Case {
    VARIANT_BOOL put;
    VARIANT_BOOL got;
  } cases[] = {{1, VARIANT_FALSE},
               {VARIANT_TRUE, VARIANT_TRUE},
               {0, VARIANT_FALSE},
               {2, VARIANT_FALSE},
               {VARIANT_TRUE, VARIANT_TRUE}};
  for (const Case& c : cases) {
    EXPECT_EQ(cache->put_Cancel(c.put), S_OK);
    // 99 is neither of the two Boolean values, so a getter that returned S_OK without writing its
    // result would be noticed.
    VARIANT_BOOL got = 99;
    EXPECT_EQ(cache->get_Cancel(&got), S_OK);
    EXPECT_EQ(got, c.got) << c.put;
  }
  connectTo(cache.get(), "fgLite", "");
  fetch(cache.get());
  VARIANT_BOOL got = 99;
  EXPECT_EQ(cache->get_Cancel(&got), S_OK);
  EXPECT_EQ(got, VARIANT_FALSE);
  EXPECT_EQ(snapshotOf(cache.get()).tables.size(), 2u) << "the fetch was not cancelled by the earlier put";
}

TEST_F(CacheRules, ACachedKeyIsAnsweredWithoutTheDatabaseUntilRefreshOrFlush) {
  connectTo(cache.get(), "fgLite", "u");
  EXPECT_FALSE(isCached(cache.get(), "fgLite", "u"));
  fetch(cache.get());
  EXPECT_TRUE(isCached(cache.get(), "fgLite", "u"));
  // Holding this reference keeps the collection alive, so its address cannot be reused and the
  // pointer comparisons below really tell old from new.
  const ComPtr<ITableCollection> first = tables();
  const ComPtr<ICatalogCollection> firstCatalogs = catalogs();
  ASSERT_TRUE(first);
  addTable("gamma");

  // Cached: the same objects, nothing counted, nothing read.
  fetch(cache.get());
  EXPECT_EQ(tables().get(), first.get());
  // The counters describe the latest populate, not the collection: they drop to 0 although the
  // cached collection still holds two tables.
  EXPECT_EQ(fetchedTables(cache.get()), 0);
  EXPECT_EQ(fetchedColumns(cache.get()), 0);
  EXPECT_EQ(errorMessage(cache.get()), "");

  // Refresh: new collections; the old one handed out stays as it was.
  Options refresh;
  refresh.refresh = true;
  fetch(cache.get(), refresh);
  EXPECT_NE(tables().get(), first.get());
  EXPECT_EQ(countOf(tables().get()), 3);
  EXPECT_EQ(countOf(first.get()), 2);
  EXPECT_EQ(fetchedTables(cache.get()), 3);

  // Flush: tables gone, catalogs and schemas stay until the next fetch; then it goes to the database.
  const ComPtr<ICatalogCollection> refreshedCatalogs = catalogs();
  addTable("delta");
  // Flushes the entry of the data source and user currently put, here fgLite and u.
  EXPECT_EQ(cache->FlushCache(), S_OK);
  EXPECT_FALSE(isCached(cache.get(), "fgLite", "u"));
  EXPECT_FALSE(tables());
  EXPECT_EQ(catalogs().get(), refreshedCatalogs.get());
  EXPECT_EQ(cache->FlushCache(), S_OK) << "a key without entry is left alone";
  fetch(cache.get());
  // Still three, because writing delta replaced the file that had gamma in it. The names in the
  // next check prove that the database was read again.
  EXPECT_EQ(countOf(tables().get()), 3);
  EXPECT_THAT(snapshotOf(cache.get()).tables, ElementsAre("||alpha|TABLE|", "||beta|TABLE|", "||delta|TABLE|"));
  EXPECT_TRUE(isCached(cache.get(), "fgLite", "u"));
  EXPECT_NE(firstCatalogs.get(), nullptr);
}

// The first fetch fills the cache, so afterwards the table counter tells the two paths apart: 2
// means the database was read, 0 means the cache answered.
TEST_F(CacheRules, AnyNonZeroBooleanOfPopulateCountsAsTrue) {
  connectTo(cache.get(), "fgLite", "u");
  fetch(cache.get());
  // Only the last argument, refresh, varies. With 1, -1 and 2 each call must count two tables
  // again, and the closing call with false must count none.
  for (VARIANT_BOOL refresh : {VARIANT_BOOL(1), VARIANT_TRUE, VARIANT_BOOL(2)}) {
    EXPECT_EQ(cache->PopulateOdbcMetadata(Bstr(""), Bstr(""), 0, VARIANT_FALSE, refresh), S_OK);
    ASSERT_TRUE(waitComplete(cache.get()));
    EXPECT_EQ(fetchedTables(cache.get()), 2) << "fetched again for " << refresh;
  }
  EXPECT_EQ(cache->PopulateOdbcMetadata(Bstr(""), Bstr(""), 0, VARIANT_FALSE, VARIANT_FALSE), S_OK);
  ASSERT_TRUE(waitComplete(cache.get()));
  EXPECT_EQ(fetchedTables(cache.get()), 0);
}

// Three keys are filled and then probed with near misses: another user, other letter case in
// either part, and pairs whose parts join to the same text as a filled key.
TEST_F(CacheRules, KeysAreTheDataSourceAndUserComparedByteByByte) {
  struct Fetched {
    const char* dsn;
    const char* user;
  } fetched[] = {{"fgLite", "u1"}, {"fgLite", "u2"}, {"fg.Lite", "x"}};
  for (const Fetched& f : fetched) {
    connectTo(cache.get(), f.dsn, f.user);
    fetch(cache.get());
    EXPECT_EQ(errorMessage(cache.get()), "") << f.dsn;
  }
  struct Case {
    const char* dsn;
    const char* user;
    bool cached;
  } cases[] = {
      {"fgLite", "u1", true},
      {"fgLite", "u2", true},
      {"fgLite", "u3", false},
      {"FGLITE", "u1", false},
      {"fgLite", "U1", false},
      {"fg.Lite", "x", true},
      // "fg.Lite" + "x" and "fg" + "Lite.x" join to the same text, yet are two keys.
      {"fg", "Lite.x", false},
      {"fg.Lite.x", "", false},
  };
  // The key is passed explicitly here, so the properties left by the loop above do not matter.
  for (const Case& c : cases) EXPECT_EQ(isCached(cache.get(), c.dsn, c.user), c.cached) << c.dsn << "/" << c.user;

  // Each key keeps its own collections; the properties pick which one the getters give.
  connectTo(cache.get(), "fgLite", "u1");
  const ComPtr<ITableCollection> u1 = tables();
  connectTo(cache.get(), "fgLite", "u2");
  const ComPtr<ITableCollection> u2 = tables();
  ASSERT_TRUE(u1 && u2);
  EXPECT_NE(u1.get(), u2.get());
  // Only the properties change here and no fetch is started. Completion belongs to the object, so
  // it stays true, while the collections are looked up by key and are missing.
  connectTo(cache.get(), "fgOther", "u1");
  EXPECT_TRUE(fetchComplete(cache.get()));
  EXPECT_FALSE(tables()) << "another data source has nothing, although the fetch is complete";
  connectTo(cache.get(), "fgLite", "u1");
  EXPECT_EQ(tables().get(), u1.get());
  connectTo(cache.get(), "fg", "Lite.x");
  EXPECT_FALSE(tables());
  // The properties name fg and Lite.x, which has no entry. If keys were joined with a full stop,
  // this flush would remove the entry of fg.Lite and x instead.
  EXPECT_EQ(cache->FlushCache(), S_OK);
  EXPECT_TRUE(isCached(cache.get(), "fg.Lite", "x")) << "flushing the other key of the pair leaves this one";
}

TEST_F(CacheRules, AFailedFetchKeepsWhatItHadForReadingButIsNotCached) {
  connectTo(cache.get(), "fgLater", "u");
  fetch(cache.get());
  EXPECT_NE(errorMessage(cache.get()), "");
  EXPECT_FALSE(isCached(cache.get(), "fgLater", "u"));
  const Snapshot failed = snapshotOf(cache.get());
  // A failed fetch still leaves collections that exist but are empty, unlike a flush, after which
  // the tables pointer is null.
  EXPECT_TRUE(failed.hasCatalogs && failed.hasSchemas && failed.hasTables);
  EXPECT_THAT(failed.tables, IsEmpty());

  // Once the source works, the next fetch goes to it without a refresh.
  std::filesystem::create_directories(config_->path("later"));
  makeSqliteDatabase(config_->path("later/later.db"), "CREATE TABLE late (z INTEGER);");
  // No refresh option is given: because the failed key is not cached, a plain fetch is enough to
  // reach the database.
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "");
  EXPECT_THAT(snapshotOf(cache.get()).tables, ElementsAre("||late|TABLE|"));
  EXPECT_TRUE(isCached(cache.get(), "fgLater", "u"));
}

TEST_F(CacheRules, PropertiesPutDuringAFetchDoNotChangeIt) {
  connectTo(cache.get(), "fgLite", "u");
  populate(cache.get());
  // The fetch may still be running or already be done at this point, and the checks hold either
  // way. If the worker read the properties late, it would go to fgLater, fail, and store its
  // result under the wrong key.
  connectTo(cache.get(), "fgLater", "v");
  ASSERT_TRUE(waitComplete(cache.get()));
  EXPECT_TRUE(isCached(cache.get(), "fgLite", "u"));
  EXPECT_FALSE(isCached(cache.get(), "fgLater", "v"));
  EXPECT_EQ(errorMessage(cache.get()), "");
}

TEST_F(CacheRules, APopulateWhileAFetchRunsReplacesIt) {
  connectTo(cache.get(), "fgLite", "u");
  populate(cache.get());
  Options refresh;
  refresh.refresh = true;
  // The database has two tables, so a count of 1 can only come from the second fetch. Refresh is
  // set so that an entry left by the first fetch cannot answer the second populate.
  refresh.tableLimit = 1;
  populate(cache.get(), refresh);
  ASSERT_TRUE(waitComplete(cache.get()));
  EXPECT_EQ(countOf(tables().get()), 1) << "the second fetch's options hold";
  // A fetch cut by its own table limit still counts as cached, unlike one that failed.
  EXPECT_TRUE(isCached(cache.get(), "fgLite", "u"));
}

}  // namespace
}  // namespace mdtest
