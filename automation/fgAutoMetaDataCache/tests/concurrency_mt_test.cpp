// The client's thread and the fetch's worker side by side, run under the thread checker too: the
// client polls and changes the object while the worker fills its collections, cancels it,
// replaces it with a new fetch, or releases the object under it.
#include <string>

#include "MetaDataTestSupport.h"
#include "OdbcTestConfig.h"

namespace mdtest {
namespace {

constexpr int kTables = 200;
constexpr int kColumnsPerTable = 4;

class Concurrency : public MetaDataTest {
 protected:
  static void SetUpTestSuite() {
    config_ = new OdbcTestConfig;
    config_->addSqliteSource("fgMany", "many.db");
    std::string statements;
    for (int i = 0; i < kTables; ++i) {
      statements += "CREATE TABLE t" + std::to_string(1000 + i) + " (a INTEGER, b TEXT, c REAL, d BLOB);";
    }
    makeSqliteDatabase(config_->path("many.db"), statements);
  }
  static void TearDownTestSuite() {
    delete config_;
    config_ = nullptr;
  }
  static inline OdbcTestConfig* config_ = nullptr;
};

TEST_F(Concurrency, TheClientPollsWhileTheWorkerFills) {
  connectTo(cache.get(), "fgMany", "u");
  populate(cache.get());
  int32_t lastTables = 0;
  int32_t lastColumns = 0;
  bool sawRunning = false;
  const bool completed = waitFor([&] {
    const int32_t tables = fetchedTables(cache.get());
    const int32_t columns = fetchedColumns(cache.get());
    EXPECT_GE(tables, lastTables);
    EXPECT_GE(columns, lastColumns);
    lastTables = tables;
    lastColumns = columns;
    EXPECT_TRUE(isCached(cache.get(), "fgMany", "u"));
    EXPECT_EQ(errorMessage(cache.get()), "");
    if (fetchComplete(cache.get())) return true;
    sawRunning = true;
    ComPtr<ITableCollection> tablesSoFar;
    EXPECT_EQ(cache->get_Tables(tablesSoFar.put()), S_OK);
    // The fetch may have completed since the check above; then the whole collection comes.
    if (tablesSoFar) {
      EXPECT_TRUE(fetchComplete(cache.get()));
    }
    return false;
  });
  ASSERT_TRUE(completed);
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_EQ(shot.tables.size(), static_cast<size_t>(kTables));
  EXPECT_EQ(shot.columns.size(), static_cast<size_t>(kTables * kColumnsPerTable));
  EXPECT_EQ(fetchedTables(cache.get()), kTables);
  EXPECT_EQ(fetchedColumns(cache.get()), kTables * kColumnsPerTable);
  (void)sawRunning;  // a fast machine may finish before the first poll
}

TEST_F(Concurrency, FlushAndNewPropertiesDuringAFetch) {
  connectTo(cache.get(), "fgMany", "u");
  populate(cache.get());
  EXPECT_EQ(cache->FlushCache(), S_OK);
  connectTo(cache.get(), "fgOther", "v", "p", "x=1");
  ASSERT_TRUE(waitComplete(cache.get()));
  EXPECT_EQ(errorMessage(cache.get()), "") << "the fetch works on the properties it started with";
  connectTo(cache.get(), "fgMany", "u");
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_TRUE(shot.hasCatalogs);
  EXPECT_FALSE(shot.hasTables) << "flushed while it ran";
  EXPECT_FALSE(isCached(cache.get(), "fgMany", "u"));
}

TEST_F(Concurrency, CancelEndsTheFetchSoonAndItIsNotCached) {
  connectTo(cache.get(), "fgMany", "u");
  populate(cache.get());
  ASSERT_TRUE(waitFor([&] { return fetchedTables(cache.get()) > 0 || fetchComplete(cache.get()); }));
  EXPECT_EQ(cache->put_Cancel(VARIANT_TRUE), S_OK);
  ASSERT_TRUE(waitComplete(cache.get(), std::chrono::seconds(10)));
  EXPECT_EQ(errorMessage(cache.get()), "");
  const Snapshot shot = snapshotOf(cache.get());
  if (shot.tables.size() < static_cast<size_t>(kTables)) {
    EXPECT_FALSE(isCached(cache.get(), "fgMany", "u")) << "cut short by the cancel";
  }
}

TEST_F(Concurrency, PopulateAgainAndAgainWhileFetching) {
  connectTo(cache.get(), "fgMany", "u");
  Options refresh;
  refresh.refresh = true;
  for (int i = 0; i < 20; ++i) {
    populate(cache.get(), refresh);
    (void)fetchedTables(cache.get());
  }
  ASSERT_TRUE(waitComplete(cache.get()));
  EXPECT_EQ(errorMessage(cache.get()), "");
  EXPECT_EQ(snapshotOf(cache.get()).tables.size(), static_cast<size_t>(kTables)) << "the last fetch ran to its end";
  EXPECT_TRUE(isCached(cache.get(), "fgMany", "u"));
}

TEST_F(Concurrency, TheLastReleaseDuringAFetch) {
  for (int i = 0; i < 5; ++i) {
    ComPtr<IMetaDataCache> other = newCache();
    connectTo(other.get(), "fgMany", "u");
    populate(other.get());
    if (i % 2 == 1) waitFor([&] { return fetchedTables(other.get()) > i * 10; });
    other.reset();
  }
  connectTo(cache.get(), "fgMany", "u");
  populate(cache.get());
  ASSERT_TRUE(waitFor([&] { return fetchedTables(cache.get()) > 5 || fetchComplete(cache.get()); }));
  // The caller's references to a collection keep it, whatever happens to the cache object.
  cache.reset();
}

}  // namespace
}  // namespace mdtest
