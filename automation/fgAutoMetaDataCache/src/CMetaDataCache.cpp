// MetaDataCache: members, caches, the worker thread and the publishing that both fetch paths
// share.
#include "CMetaDataCache.h"

#include <memory>
#include <new>
#include <system_error>

#include "CFCStringLogErrorHandler.h"
#include "FCMessageIds.h"
#include "UFCProductKey.h"
#include "UFCStringRes.h"
#include "platform/registry.h"

namespace {

using platform::fromBstr;

// Holds the mutex for one scope, so it is released on an early return or an exception too. Copying
// is deleted because two copies would release one acquire twice.
class Locked {
 public:
  explicit Locked(CCOMutex& mutex) : mutex_(mutex) { mutex_.acquire(); }
  ~Locked() { mutex_.release(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CCOMutex& mutex_;
};

#ifdef FG_TEST_SEAMS
// startFetch consumes the flag with exchange(false), so one request fails one start and later
// starts are normal. It is shared by the objects of the process, not kept per object.
std::atomic<bool> failThreadStart{false};
#endif

// REG_DWORD "Metadata Login Timeout Seconds" under the product key; 15 when it is not set or
// lies outside 1 to 3600. A connect never waits without a limit.
uint32_t loginTimeoutSeconds() {
  // Both bounds are checked after the read: 1 and 3600 are used as they stand, while 0 and 3601
  // give 15. PopulateOdbcMetadata calls this for each fetch, so a changed registry value applies
  // from the next fetch without a restart.
  constexpr uint32_t kDefaultSeconds = 15;
  constexpr uint32_t kLongestSeconds = 3600;
  using platform::Registry;
  uint32_t seconds = 0;
  if (Registry::queryDword(Registry::Hive::LocalMachine, UFCProductKey::getPath(), "Metadata Login Timeout Seconds",
                           seconds) != Registry::Success ||
      seconds == 0 || seconds > kLongestSeconds) {
    return kDefaultSeconds;
  }
  return seconds;
}

}  // namespace

#ifdef FG_TEST_SEAMS
void CMetaDataCache::failNextThreadStart() { failThreadStart.store(true); }
#endif

CMetaDataCache::CMetaDataCache() : AutomationObject(kMetaDataCacheTable, CLSID_MetaDataCache) {}

CMetaDataCache::~CMetaDataCache() {
  // Made only through the class factory, whose final release has stopped the worker already;
  // this is for an object whose construction failed half way.
  if (worker_.joinable()) {
    cancel_.store(true);
    // Destroying a std::thread that is still joinable ends the process through std::terminate, so
    // the join cannot be left out.
    worker_.join();
  }
}

void CMetaDataCache::finalRelease() {
  // Must come before lock_ is taken. The worker needs lock_ to store its error text and to set
  // fetchComplete_, so joining it while holding the lock would deadlock.
  stopWorker();
  Locked guard(lock_);
  catalogCache_.clear();
  schemaCache_.clear();
  tableCache_.clear();
}

void CMetaDataCache::stopWorker() {
  // A worker that has run to its end but was not joined yet is still joinable; the join below then
  // returns at once. Without a worker cancel_ keeps its value.
  if (!worker_.joinable()) return;
  // The worker sees the flag at its next check, after the database call it is in.
  cancel_.store(true);
  worker_.join();
}

HRESULT CMetaDataCache::get_Cancel(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return guarded([&] {
    *pVal = platform::toVariantBool(cancel_.load());
    return S_OK;
  });
}

HRESULT CMetaDataCache::put_Cancel(VARIANT_BOOL newVal) {
  return guarded([&] {
    // Only VARIANT_TRUE, which is -1, sets the flag; a plain 1 clears it. The call does not wait:
    // the worker stops at its next check, and the client sees the end through FetchComplete.
    cancel_.store(newVal == VARIANT_TRUE);
    return S_OK;
  });
}

HRESULT CMetaDataCache::get_DSN(BSTR* pVal) {
  return guarded([&] { return platform::putBstr(pVal, dsn_); });
}
HRESULT CMetaDataCache::put_DSN(BSTR newVal) {
  return guarded([&] {
    // DSN and UserID form the cache key that the collection getters use. Putting another pair
    // after a completed fetch makes them answer from that pair's entry, or with null if it has
    // none. A running worker is not affected, since it works on the copies in its request.
    dsn_ = fromBstr(newVal);
    return S_OK;
  });
}
HRESULT CMetaDataCache::get_UserID(BSTR* pVal) {
  return guarded([&] { return platform::putBstr(pVal, userId_); });
}
HRESULT CMetaDataCache::put_UserID(BSTR newVal) {
  return guarded([&] {
    userId_ = fromBstr(newVal);
    return S_OK;
  });
}
HRESULT CMetaDataCache::get_Password(BSTR* pVal) {
  return guarded([&] { return platform::putBstr(pVal, password_); });
}
HRESULT CMetaDataCache::put_Password(BSTR newVal) {
  return guarded([&] {
    password_ = fromBstr(newVal);
    return S_OK;
  });
}
HRESULT CMetaDataCache::get_ConnectString(BSTR* pVal) {
  return guarded([&] { return platform::putBstr(pVal, connectString_); });
}
HRESULT CMetaDataCache::put_ConnectString(BSTR newVal) {
  return guarded([&] {
    // Not part of the cache key: a new connect string alone does not make a cached result stale,
    // and takes effect with the next fetch that really connects.
    connectString_ = fromBstr(newVal);
    return S_OK;
  });
}

HRESULT CMetaDataCache::get_FetchComplete(VARIANT_BOOL* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return guarded([&] {
    Locked guard(lock_);
    *pVal = platform::toVariantBool(fetchComplete_);
    return S_OK;
  });
}

// A progress figure to poll while the worker runs. The relaxed load is enough because no other
// data is read on the strength of it; completion is told by fetchComplete_ under lock_.
HRESULT CMetaDataCache::get_FetchedTables(int32_t* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return guarded([&] {
    *pVal = fetchedTables_.load(std::memory_order_relaxed);
    return S_OK;
  });
}

HRESULT CMetaDataCache::get_FetchedColumns(int32_t* pVal) {
  if (pVal == nullptr) return E_POINTER;
  return guarded([&] {
    *pVal = fetchedColumns_.load(std::memory_order_relaxed);
    return S_OK;
  });
}

namespace {

// The collection of the current key, once the fetch is complete.
template <class Map, class Interface>
HRESULT lookUp(const Map& cache, const typename Map::key_type& key, Interface** out) {
  // A missing entry, or one whose collection could not be made, gives S_OK and leaves *out alone.
  // The getters have set it to null beforehand, so a client has to test the pointer and not just
  // the result.
  const auto found = cache.find(key);
  if (found == cache.end() || !found->second) return S_OK;
  // The reference for the client is taken while lock_ is held, so a later replacement of the cache
  // entry cannot destroy the collection under the client.
  found->second->AddRef();
  *out = found->second.get();
  return S_OK;
}

}  // namespace

HRESULT CMetaDataCache::get_Catalogs(ICatalogCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return guarded([&] {
    Locked guard(lock_);
    // Null until the fetch has ended, because the worker is still adding to the collection that
    // already sits in the cache. After a failed or cancelled fetch the part that was read is
    // handed out.
    return fetchComplete_ ? lookUp(catalogCache_, CacheKey(dsn_, userId_), pVal) : S_OK;
  });
}

HRESULT CMetaDataCache::get_Schemas(ISchemaCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return guarded([&] {
    Locked guard(lock_);
    return fetchComplete_ ? lookUp(schemaCache_, CacheKey(dsn_, userId_), pVal) : S_OK;
  });
}

HRESULT CMetaDataCache::get_Tables(ITableCollection** pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = nullptr;
  return guarded([&] {
    Locked guard(lock_);
    if (!fetchComplete_) return S_OK;
    // Looked up here and not through lookUp, since the table cache holds a TableEntry with the
    // failed mark around the collection. That mark is not tested: partial results stay readable.
    const auto found = tableCache_.find(CacheKey(dsn_, userId_));
    if (found == tableCache_.end() || !found->second.tables) return S_OK;
    found->second.tables->AddRef();
    *pVal = found->second.tables.get();
    return S_OK;
  });
}

HRESULT CMetaDataCache::get_ErrorMessage(BSTR* pVal) {
  return guarded([&] {
    std::string text;
    {
      // The worker may replace the text at any moment, so it is copied under the lock, and the
      // BSTR is made after the lock is free again.
      Locked guard(lock_);
      text = errorMessage_;
    }
    return platform::putBstr(pVal, text);
  });
}

HRESULT CMetaDataCache::IsOdbcCached(BSTR DSN, BSTR UserID, VARIANT_BOOL* IsCached) {
  if (IsCached == nullptr) return E_POINTER;
  return guarded([&] {
    // The key comes from the arguments, so a client can ask about a pair other than the one set in
    // DSN and UserID.
    const CacheKey key(fromBstr(DSN), fromBstr(UserID));
    Locked guard(lock_);
    const auto found = tableCache_.find(key);
    // A fetch still running counts: it made the entry when it started.
    *IsCached = platform::toVariantBool(found != tableCache_.end() && found->second.tables && !found->second.failed);
    return S_OK;
  });
}

HRESULT CMetaDataCache::FlushCache() {
  return guarded([&] {
    // Declared before the guard and therefore destroyed after it: the cache's reference to the old
    // collection is dropped when lock_ is free again.
    Ref<CTableCollection> released;
    Locked guard(lock_);
    const auto found = tableCache_.find(CacheKey(dsn_, userId_));
    if (found != tableCache_.end() && found->second.tables) {
      released = std::move(found->second.tables);
      // Removing the table entry is enough to make isCached false, so the next populate reads
      // everything anew even without Refresh. The catalogs and schemas stay in their caches and
      // can still be had until then.
      tableCache_.erase(found);
    }
    return S_OK;
  });
}

// A key counts as cached when it is in the three maps and its table entry has not failed. Presence
// in the first two maps proves little by itself, as replaceEntries leaves empty references there
// when it fails; the failed mark covers that case.
bool CMetaDataCache::isCached(const CacheKey& key) const {
  const auto table = tableCache_.find(key);
  return catalogCache_.count(key) != 0 && schemaCache_.count(key) != 0 && table != tableCache_.end() &&
         !table->second.failed;
}

HRESULT CMetaDataCache::PopulateOdbcMetadata(BSTR CatalogFilter, BSTR SchemaFilter, int32_t TableLimit,
                                             VARIANT_BOOL UnqualifiedOnly, VARIANT_BOOL Refresh) {
  return guarded([&] {
    CMetaDataFetchRequest request;
    request.owner = this;
    request.catalogFilter = fromBstr(CatalogFilter);
    request.schemaFilter = fromBstr(SchemaFilter);
    request.tableLimit = TableLimit;
    // Any value but 0 counts here, unlike the put of Cancel.
    request.unqualifiedOnly = platform::fromVariantBool(UnqualifiedOnly);
    request.refresh = platform::fromVariantBool(Refresh);
    // The worker gets copies of the properties, so the client may put new ones during a fetch
    // without a lock. The filters and the limit are not part of the cache key: Refresh is needed
    // to apply new ones to a pair that is already cached.
    request.dsn = dsn_;
    request.userId = userId_;
    request.password = password_;
    request.connectString = connectString_;
    request.loginTimeoutSeconds = loginTimeoutSeconds();
    // One worker at a time: a running one is cancelled and waited for.
    stopWorker();
    // The order is binding. startFetch clears cancel_, which would let a worker that is still
    // running carry on, and assigning to worker_ while it is joinable would end the process.
    startFetch(std::move(request));
    return S_OK;
  });
}

void CMetaDataCache::startFetch(CMetaDataFetchRequest request) {
  // On the heap because the worker outlives this call.
  auto fetch = std::make_unique<Fetch>();
  fetch->request = std::move(request);
  const CacheKey key(fetch->request.dsn, fetch->request.userId);
  {
    Locked guard(lock_);
    fetchComplete_ = false;
    // Takes back the true that stopWorker may have left, and with it a Cancel that the client set
    // before this call.
    cancel_.store(false);
    fetchedTables_.store(0);
    fetchedColumns_.store(0);
    errorMessage_.clear();
    // With a good entry and no Refresh the worker still starts, but runWorker returns at once and
    // the fetch completes with both counters at 0. The client can thus wait for FetchComplete in
    // either case.
    fetch->fetch = fetch->request.refresh || !isCached(key);
    // If a collection cannot be made no worker is started, so completion is set here; otherwise a
    // waiting client would never see it.
    if (fetch->fetch && !replaceEntries(key, *fetch)) {
      fetchComplete_ = true;
      return;
    }
  }
  try {
#ifdef FG_TEST_SEAMS
    if (failThreadStart.exchange(false))
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
#endif
    worker_ = std::thread(metadataFetchThread, this, fetch.get());
    // Ownership passes to the thread only once its constructor has returned. If the constructor
    // throws there is no thread, and the unique_ptr still owns the fetch. Giving up the pointer
    // does not touch the object, which the worker may have deleted by now.
    fetch.release();
  } catch (const std::exception&) {
    // Without a worker nobody would ever complete the fetch, and the client waits for that.
    const std::string text = UFCStringRes::getAppString(IDS_METADATA_FETCH_FAILED);
    fetch.reset();
    Locked guard(lock_);
    const auto found = tableCache_.find(key);
    if (found != tableCache_.end()) found->second.failed = true;
    errorMessage_ = text;
    fetchComplete_ = true;
  }
}

// Runs with lock_ held by startFetch, which is why it writes errorMessage_ directly and does not
// call setErrorMessage, which acquires the lock itself.
bool CMetaDataCache::replaceEntries(const CacheKey& key, Fetch& fetch) {
  // Entries stay without a collection from the first one that cannot be made.
  catalogCache_[key].reset();
  schemaCache_[key].reset();
  TableEntry& tableEntry = tableCache_[key];
  tableEntry.tables.reset();
  // Stays true until the third collection is in place, so a return half way leaves a key that
  // isCached rejects and the next populate tries again.
  tableEntry.failed = true;
  if (FAILED(newMDObject<CCatalogCollection>(fetch.catalogs))) {
    errorMessage_ = UFCStringRes::getAppString(IDS_METADATA_OBJECT_FAILED);
    return false;
  }
  // Cache and fetch share the same object: what the worker adds through the fetch is at once in
  // the cache, and nothing has to be copied over at the end.
  catalogCache_[key] = fetch.catalogs;
  if (FAILED(newMDObject<CSchemaCollection>(fetch.schemas))) {
    errorMessage_ = UFCStringRes::getAppString(IDS_METADATA_OBJECT_FAILED);
    return false;
  }
  schemaCache_[key] = fetch.schemas;
  if (FAILED(newMDObject<CTableCollection>(fetch.tables))) {
    errorMessage_ = UFCStringRes::getAppString(IDS_METADATA_OBJECT_FAILED);
    return false;
  }
  tableEntry.tables = fetch.tables;
  tableEntry.failed = false;
  return true;
}

void CMetaDataCache::metadataFetchThread(CMetaDataCache* owner, Fetch* fetch) {
  // Takes over the pointer that startFetch released, so the fetch is freed on each way out of the
  // thread.
  std::unique_ptr<Fetch> held(fetch);
  try {
    owner->runWorker(*held);
  } catch (...) {
    // Only the lock itself can fail here; the fetch must still end.
  }
  // The worker's own references go before the fetch says it is complete: afterwards only the
  // client's thread touches these objects.
  held.reset();
  try {
    owner->setFetchComplete();
  } catch (...) {
    // As above: nothing is left that could report it.
  }
}

void CMetaDataCache::runWorker(Fetch& fetch) {
  // The cache already answers; its entry must stay as it is.
  if (!fetch.fetch) return;
  try {
    CFCStringLogErrorHandler handler;
    fetchMetadata(fetch, handler);
  } catch (...) {
    try {
      setErrorMessage(IDS_METADATA_FETCH_FAILED);
    } catch (...) {
      // The text could not be had; the fetch still ends, and still counts as failed below.
      fetch.stoppedByCancel = true;
    }
  }
  // Taken only now because the fetch and setErrorMessage acquire lock_ themselves.
  Locked guard(lock_);
  if (errorMessage_.empty() && !fetch.stoppedByCancel) return;
  const auto found = tableCache_.find(CacheKey(fetch.request.dsn, fetch.request.userId));
  // The pointers are compared so that only the entry this fetch filled is marked. After a
  // FlushCache during the fetch the entry is gone and nothing is marked.
  if (found != tableCache_.end() && found->second.tables.get() == fetch.tables.get()) found->second.failed = true;
}

// Gives the ODBC path its access to the cache: as a nested class it may call the private members,
// and it ties them to the one fetch. It lives on the worker's stack for the length of
// fetchOdbcMetadata, so the two references stay valid.
class CMetaDataCache::Sink final : public IMDFetchSink {
 public:
  Sink(CMetaDataCache& owner, Fetch& fetch) : owner_(owner), fetch_(fetch) {}
  bool cancelled() override { return owner_.cancelled(fetch_); }
  void columnFetched() override { owner_.fetchedColumns_.fetch_add(1, std::memory_order_relaxed); }
  void setErrorMessage(const std::string& text) override { owner_.setErrorMessage(text); }
  bool publishTables(const std::vector<CTableInfo>& tables, const ColumnLister& listColumns) override {
    return owner_.publishTables(fetch_, tables, listColumns);
  }
  void finalCheck(const CFCStringLogErrorHandler& handler) override { owner_.finalCheck(handler); }

 private:
  CMetaDataCache& owner_;
  Fetch& fetch_;
};

void CMetaDataCache::fetchMetadata(Fetch& fetch, CFCStringLogErrorHandler& handler) {
  if (cancelled(fetch)) return;
  if (isDmsSource(fetch.request.dsn)) {
    // fetchDms leaves the final check to its caller, whereas the ODBC path is handed it as a
    // member of the sink.
    if (fetchDms(fetch, handler)) finalCheck(handler);
    return;
  }
  Sink sink(*this, fetch);
  fetchOdbcMetadata(fetch.request, sink, handler);
}

bool CMetaDataCache::cancelled(Fetch& fetch) {
  if (!cancel_.load(std::memory_order_relaxed)) return false;
  // Remembered in the fetch because cancel_ can be cleared again by the client. runWorker then
  // still marks the entry as failed, even with no error text.
  fetch.stoppedByCancel = true;
  return true;
}

bool CMetaDataCache::publishTables(Fetch& fetch, const std::vector<CTableInfo>& tables,
                                   const ColumnLister& listColumns) {
  std::vector<std::string> catalogsMade;
  std::vector<std::string> schemasMade;
  std::vector<CColumnInfo> columns;
  for (const CTableInfo& info : tables) {
    // A cancel ends the loop but not with false, so the final check still runs. Tables added
    // before it stay in the collection.
    if (cancelled(fetch)) break;
    fetchedTables_.fetch_add(1, std::memory_order_relaxed);
    if (!info.catalog.empty()) addCatalog(info.catalog, catalogsMade, *fetch.catalogs.get());
    if (!info.schema.empty()) addSchema(info.catalog, info.schema, schemasMade, *fetch.schemas.get());
    Ref<CTable> table;
    if (FAILED(newMDObject<CTable>(table))) {
      setErrorMessage(IDS_METADATA_OBJECT_FAILED);
      return false;
    }
    table->setCatalog(info.catalog);
    table->setSchema(info.schema);
    table->setName(info.name);
    table->setRemarks(info.remarks);
    table->setType(info.type);
    // The table goes in before its columns are read. If the column listing then ends the fetch,
    // the table is kept without columns.
    fetch.tables->add(table.get());
    columns.clear();
    if (listColumns(info, columns) == Columns::endFetch) return false;
    for (const CColumnInfo& columnInfo : columns) {
      Ref<CColumn> column;
      if (FAILED(newMDObject<CColumn>(column))) {
        setErrorMessage(IDS_METADATA_OBJECT_FAILED);
        return false;
      }
      column->setName(columnInfo.name);
      column->setRemarks(columnInfo.remarks);
      column->setType(columnInfo.type);
      table->addColumn(column.get());
    }
  }
  return true;
}

void CMetaDataCache::addCatalog(const std::string& catalog, std::vector<std::string>& made,
                                CCatalogCollection& catalogs) {
  // Many tables share a catalog, and the collection is to hold it once. Three tables in "sales"
  // add one item.
  for (const std::string& name : made) {
    if (name == catalog) return;
  }
  Ref<CCatalog> item;
  if (FAILED(newMDObject<CCatalog>(item))) {
    setErrorMessage(IDS_METADATA_OBJECT_FAILED);
    return;
  }
  item->setName(catalog);
  catalogs.add(item.get());
  // Noted only after success. If the item could not be made, the next table of that catalog tries
  // again; the error text set meanwhile makes the fetch count as failed.
  made.push_back(catalog);
}

void CMetaDataCache::addSchema(const std::string& catalog, const std::string& schema, std::vector<std::string>& made,
                               CSchemaCollection& schemas) {
  const std::string key = catalog + "." + schema;
  for (const std::string& name : made) {
    if (name == key) return;
  }
  Ref<CSchema> item;
  if (FAILED(newMDObject<CSchema>(item))) {
    setErrorMessage(IDS_METADATA_OBJECT_FAILED);
    return;
  }
  item->setName(schema);
  // The catalog is kept with the schema, so "dbo" in "sales" and "dbo" in "hr" become two items
  // that a client can tell apart.
  item->setCatalog(catalog);
  schemas.add(item.get());
  made.push_back(key);
}

void CMetaDataCache::finalCheck(const CFCStringLogErrorHandler& handler) {
  // Warnings alone never reach the client.
  if (!handler.getErrorMsg().empty() && handler.getSeverity() >= ICOErrorHandler::ecoError) {
    setErrorMessage(handler.getErrorMsg());
  }
}

void CMetaDataCache::setErrorMessage(uint32_t messageId) { setErrorMessage(UFCStringRes::getAppString(messageId)); }

void CMetaDataCache::setErrorMessage(const std::string& text) {
  Locked guard(lock_);
  // The last text wins. runWorker takes an empty text to mean that no error was reported.
  errorMessage_ = text;
}

void CMetaDataCache::setFetchComplete() {
  // Setting the flag under lock_ also publishes the worker's earlier writes: a client that reads
  // true under the same lock sees the filled collections.
  Locked guard(lock_);
  fetchComplete_ = true;
}

bool CMetaDataCache::isDmsSource(const std::string& dsn) {
  const std::string prefix = UFCStringRes::getAppString(IDS_DMS_PREFIX);
  // The comparison respects case. A DSN that consists of the prefix alone counts too, and
  // stripDmsPrefix then returns an empty name.
  return dsn.size() >= prefix.size() && dsn.compare(0, prefix.size(), prefix) == 0;
}

std::string CMetaDataCache::stripDmsPrefix(const std::string& dsn) {
  if (!isDmsSource(dsn)) return dsn;
  return dsn.substr(UFCStringRes::getAppString(IDS_DMS_PREFIX).size());
}

HRESULT getMetaDataCacheClassObject(REFIID iid, void** out) {
  return platform::classFactoryOf<CMetaDataCache>(iid, out);
}
