// Failures that only a failing allocation reaches, injected through this program's operator new,
// which the server's allocations go through as well: the failure convention of the members, a
// collection or item object that cannot be made at the start of a fetch or while it publishes,
// and an exception inside the worker.
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "CCOLogicException.h"
#include "FCMessageIds.h"
#include "MetaDataTestSupport.h"
#include "OdbcTestConfig.h"
#include "UFCStringRes.h"

namespace {

const std::thread::id mainThread = std::this_thread::get_id();
// The client's thread: the next throwing allocation throws a logic exception.
thread_local bool throwNext = false;
// Counted down by the allocations of the other threads (the fetch's worker); the one that takes
// it from 1 to 0 fails.
std::atomic<int> workerThrowIn{0};
std::atomic<int> workerNullIn{0};
// Counted down by the client's non-throwing allocations.
std::atomic<int> clientNullIn{0};

bool due(std::atomic<int>& counter) {
  int left = counter.load();
  while (left > 0) {
    if (counter.compare_exchange_weak(left, left - 1)) return left == 1;
  }
  return false;
}

void* allocate(std::size_t size) {
  if (std::this_thread::get_id() == mainThread) {
    if (std::exchange(throwNext, false)) throw CCOLogicException("injected", 7);
  } else if (due(workerThrowIn)) {
    throw std::runtime_error("injected");
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size) noexcept {
  std::atomic<int>& counter = std::this_thread::get_id() == mainThread ? clientNullIn : workerNullIn;
  if (due(counter)) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace mdtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Errors : public MetaDataTest {
 protected:
  static void SetUpTestSuite() {
    // Loaded here, so that no injected failure lands in the string table's own loading.
    UFCStringRes::getAppString(IDS_METADATA_FETCH_FAILED);
    config_ = new OdbcTestConfig;
    config_->addSqliteSource("fgLite", "lite.db");
    makeSqliteDatabase(config_->path("lite.db"),
                       "CREATE TABLE alpha (id INTEGER, name TEXT); CREATE TABLE beta (x REAL);");
  }
  static void TearDownTestSuite() {
    delete config_;
    config_ = nullptr;
  }
  void TearDown() override {
    workerThrowIn = 0;
    workerNullIn = 0;
    clientNullIn = 0;
    MetaDataTest::TearDown();
  }
  static inline OdbcTestConfig* config_ = nullptr;
};

TEST_F(Errors, AMemberThatThrowsGivesTheFixedTextAsErrorInformation) {
  const Bstr longName("a data source with a long name");
  throwNext = true;
  EXPECT_EQ(cache->put_DSN(longName), E_FAIL);
  ErrorRecord error = takeError();
  ASSERT_TRUE(error.present);
  EXPECT_EQ(error.description, "CCOLogicException: injected line: 7.");
  EXPECT_EQ(error.guid, IID_IMetaDataCache);
  EXPECT_EQ(error.source, "") << "the class has no program identifier";
}

TEST_F(Errors, ACollectionsFailureNamesItsOwnInterface) {
  connectTo(cache.get(), "fgLite", "");
  fetch(cache.get());
  ComPtr<ITableCollection> tables;
  ASSERT_EQ(cache->get_Tables(tables.put()), S_OK);
  ComPtr<ITable> table;
  // Long enough that taking it in allocates.
  const Bstr name("a table name longer than a few characters");
  throwNext = true;
  EXPECT_EQ(tables->Item(name, table.put()), E_FAIL);
  EXPECT_EQ(takeError().guid, IID_ITableCollection);
  ComPtr<ICatalogCollection> catalogs;
  ASSERT_EQ(cache->get_Catalogs(catalogs.put()), S_OK);
  ComPtr<ICatalog> catalog;
  throwNext = true;
  EXPECT_EQ(catalogs->Item(name, catalog.put()), E_FAIL);
  EXPECT_EQ(takeError().guid, IID_ICatalogCollection);
}

TEST_F(Errors, ACollectionThatCannotBeMadeAtTheStartEndsTheFetchAtOnce) {
  connectTo(cache.get(), "fgLite", "");
  struct Case {
    int failing;  // catalogs, schemas, tables
    bool catalogs, schemas;
  } cases[] = {{1, false, false}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    clientNullIn = c.failing;
    Options refresh;
    refresh.refresh = true;
    populate(cache.get(), refresh);
    EXPECT_TRUE(fetchComplete(cache.get())) << c.failing;
    EXPECT_EQ(errorMessage(cache.get()), UFCStringRes::getAppString(IDS_METADATA_OBJECT_FAILED));
    const Snapshot shot = snapshotOf(cache.get());
    EXPECT_EQ(shot.hasCatalogs, c.catalogs) << c.failing;
    EXPECT_EQ(shot.hasSchemas, c.schemas) << c.failing;
    EXPECT_FALSE(shot.hasTables) << c.failing;
    EXPECT_FALSE(isCached(cache.get(), "fgLite", ""));
  }
}

TEST_F(Errors, ATableOrColumnThatCannotBeMadeEndsThePublishing) {
  connectTo(cache.get(), "fgLite", "");
  // The worker makes, in order: alpha, its column collection, id, name, beta, its column
  // collection, x.
  struct Case {
    int failing;
    std::vector<std::string> tables;
    std::vector<std::string> columns;
  } cases[] = {
      {1, {}, {}},
      {2, {}, {}},
      {3, {"||alpha|TABLE|"}, {}},
      {4, {"||alpha|TABLE|"}, {"alpha|id|INTEGER|"}},
      {5, {"||alpha|TABLE|"}, {"alpha|id|INTEGER|", "alpha|name|TEXT|"}},
      {7, {"||alpha|TABLE|", "||beta|TABLE|"}, {"alpha|id|INTEGER|", "alpha|name|TEXT|"}},
  };
  for (const Case& c : cases) {
    workerNullIn = c.failing;
    Options refresh;
    refresh.refresh = true;
    fetch(cache.get(), refresh);
    EXPECT_EQ(errorMessage(cache.get()), UFCStringRes::getAppString(IDS_METADATA_OBJECT_FAILED)) << c.failing;
    const Snapshot shot = snapshotOf(cache.get());
    EXPECT_EQ(shot.tables, c.tables) << c.failing;
    EXPECT_EQ(shot.columns, c.columns) << c.failing;
    EXPECT_FALSE(isCached(cache.get(), "fgLite", "")) << c.failing;
  }
}

TEST_F(Errors, AnExceptionInTheWorkerEndsTheFetchWithTheFixedMessage) {
  connectTo(cache.get(), "fgLite", "");
  Options refresh;
  refresh.refresh = true;
  workerThrowIn = 1;
  fetch(cache.get(), refresh);
  EXPECT_EQ(errorMessage(cache.get()), UFCStringRes::getAppString(IDS_METADATA_FETCH_FAILED));
  EXPECT_FALSE(isCached(cache.get(), "fgLite", ""));
  // Later in the fetch, a guard that closes a statement or the connection may take the exception
  // and report it instead; either way the fetch ends failed and lets go of what it held.
  for (int failing : {6, 12, 24}) {
    workerThrowIn = failing;
    fetch(cache.get(), refresh);
    if (workerThrowIn.load() != 0) continue;  // the fetch needed fewer allocations
    EXPECT_NE(errorMessage(cache.get()), "") << failing;
    EXPECT_FALSE(isCached(cache.get(), "fgLite", "")) << failing;
  }
  workerThrowIn = 0;
  fetch(cache.get());
  EXPECT_EQ(errorMessage(cache.get()), "") << "the next fetch goes to the database again";
  EXPECT_EQ(snapshotOf(cache.get()).tables.size(), 2u);
}

}  // namespace
}  // namespace mdtest
