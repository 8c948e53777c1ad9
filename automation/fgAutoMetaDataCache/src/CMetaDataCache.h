#pragma once
// MetaDataCache: the connection properties of one data source and user, a fetch of its metadata
// on a worker thread, and the results kept per data source and user.
//
// Threads: the client's thread calls the members; one worker at a time fills the collections of
// a fetch. lock_ guards the three caches, errorMessage_ and fetchComplete_ and is never held
// across a database call; cancel_ and the two counters are atomics. A fetch's new collections are
// put into the caches on the client's thread when the fetch starts, and the old ones released
// there too, so that items a client holds are never released by the worker. The last release and
// a new fetch cancel a running worker and wait for it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CCOMutex.h"
#include "FgAutoMetaDataCacheLib.h"
#include "ICOErrorHandler.h"
#include "MDFetch.h"
#include "MDObjects.h"

class CFCStringLogErrorHandler;
class CFDDmsConnection;
class CMetaDataCache : public platform::AutomationObject<IMetaDataCache, platform::MultiThreaded> {
 public:
  static constexpr bool allowsAggregation = true;

  CMetaDataCache();
  ~CMetaDataCache() override;
  void finalRelease() override;

  HRESULT get_Cancel(VARIANT_BOOL* pVal) override;
  HRESULT put_Cancel(VARIANT_BOOL newVal) override;
  HRESULT get_DSN(BSTR* pVal) override;
  HRESULT put_DSN(BSTR newVal) override;
  HRESULT get_UserID(BSTR* pVal) override;
  HRESULT put_UserID(BSTR newVal) override;
  HRESULT get_Password(BSTR* pVal) override;
  HRESULT put_Password(BSTR newVal) override;
  HRESULT get_ConnectString(BSTR* pVal) override;
  HRESULT put_ConnectString(BSTR newVal) override;
  HRESULT get_FetchComplete(VARIANT_BOOL* pVal) override;
  HRESULT get_FetchedTables(int32_t* pVal) override;
  HRESULT get_FetchedColumns(int32_t* pVal) override;
  HRESULT get_Catalogs(ICatalogCollection** pVal) override;
  HRESULT get_Schemas(ISchemaCollection** pVal) override;
  HRESULT get_Tables(ITableCollection** pVal) override;
  HRESULT PopulateOdbcMetadata(BSTR CatalogFilter, BSTR SchemaFilter, int32_t TableLimit, VARIANT_BOOL UnqualifiedOnly,
                               VARIANT_BOOL Refresh) override;
  HRESULT get_ErrorMessage(BSTR* pVal) override;
  HRESULT IsOdbcCached(BSTR DSN, BSTR UserID, VARIANT_BOOL* IsCached) override;
  HRESULT FlushCache() override;

  static bool isDmsSource(const std::string& dsn);
  static std::string stripDmsPrefix(const std::string& dsn);

#ifdef FG_TEST_SEAMS
  // Makes the next worker thread fail to start.
  static void failNextThreadStart();
#endif

 private:
  // The pair, compared byte by byte, not a joined text: "a.b"/"c" and "a"/"b.c" are two keys.
  using CacheKey = std::pair<std::string, std::string>;
  template <class C>
  using Ref = platform::ComPtr<platform::ComObject<C>>;
  struct TableEntry {
    Ref<CTableCollection> tables;
    // A failed or cancelled fetch keeps what it read for reading, but does not count as cached.
    bool failed = false;
  };
  // What the worker of one fetch holds.
  struct Fetch {
    CMetaDataFetchRequest request;
    bool fetch = false;  // false when the cache already answers
    Ref<CCatalogCollection> catalogs;
    Ref<CSchemaCollection> schemas;
    Ref<CTableCollection> tables;
    bool stoppedByCancel = false;
  };
  using Columns = IMDFetchSink::Columns;
  using ColumnLister = IMDFetchSink::ColumnLister;
  class Sink;

  void stopWorker();
  bool isCached(const CacheKey& key) const;  // lock held
  void startFetch(CMetaDataFetchRequest request);
  // False when a collection cannot be made (errorMessage is set then).
  bool replaceEntries(const CacheKey& key, Fetch& fetch);

  static void metadataFetchThread(CMetaDataCache* owner, Fetch* fetch);
  void runWorker(Fetch& fetch);
  void fetchMetadata(Fetch& fetch, CFCStringLogErrorHandler& handler);
  // True when the final check is to run.
  bool fetchDms(Fetch& fetch, CFCStringLogErrorHandler& handler);
  bool fetchDmsTables(CFDDmsConnection& connection, Fetch& fetch, std::vector<CTableInfo>& tables,
                      ICOErrorHandler& handler);
  Columns fetchDmsColumns(CFDDmsConnection& connection, Fetch& fetch, const CTableInfo& table,
                          std::vector<CColumnInfo>& columns, ICOErrorHandler& handler);
  // False when a table or column cannot be made: the fetch then ends without its final check.
  bool publishTables(Fetch& fetch, const std::vector<CTableInfo>& tables, const ColumnLister& listColumns);
  void addCatalog(const std::string& catalog, std::vector<std::string>& made, CCatalogCollection& catalogs);
  void addSchema(const std::string& catalog, const std::string& schema, std::vector<std::string>& made,
                 CSchemaCollection& schemas);
  void finalCheck(const CFCStringLogErrorHandler& handler);
  bool cancelled(Fetch& fetch);

  void setErrorMessage(uint32_t messageId);
  void setErrorMessage(const std::string& text);
  void setFetchComplete();

  mutable CCOMutex lock_;
  std::map<CacheKey, Ref<CCatalogCollection>> catalogCache_;
  std::map<CacheKey, Ref<CSchemaCollection>> schemaCache_;
  std::map<CacheKey, TableEntry> tableCache_;
  std::atomic<bool> cancel_{false};
  bool fetchComplete_ = false;
  std::atomic<int32_t> fetchedTables_{0};
  std::atomic<int32_t> fetchedColumns_{0};
  std::string dsn_;
  std::string userId_;
  std::string password_;
  std::string connectString_;
  std::string errorMessage_;
  std::thread worker_;
};
