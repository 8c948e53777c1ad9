// The metadata fetch and tree of modODBCUtility. Apart from the data source lists because these
// calls meet the COM stand-in's headers, which define the Windows types their own way, unlike
// the driver manager's.
#include <QApplication>
#include <QTreeWidget>
#include <QWidget>
#include <chrono>
#include <exception>
#include <thread>

#include "FgAutoMetaDataCacheLib.h"
#include "editors/metadata/clsMetadataTreeBuilder.h"
#include "editors/metadata/clsMetadataTreeView.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "forms/frmError.h"
#include "platform/com/bstr.h"
#include "platform/msgbox.h"
#include "shell/modAutomation.h"
#include "shell/clsSettings.h"
#include "shell/modODBCUtility.h"

namespace modODBCUtility {

namespace {

constexpr const char kSource[] = "modODBCUtility";
constexpr int32_t kFailedToLoadMetadata = 1026;
constexpr int32_t kErrorType = 1;
// How long the tree waits for a fetch that the progress window left incomplete (cancelled on a
// server that does not answer) or that found its data cached and completes at once.
constexpr auto kCompletionWait = std::chrono::seconds(1);
constexpr auto kCompletionPoll = std::chrono::milliseconds(5);

void check(HRESULT result) { modAutomation::Check(result, kSource); }

class OwnedBstr {
 public:
  explicit OwnedBstr(const std::string& text) : value_(platform::toBstr(text)) {}
  ~OwnedBstr() { SysFreeString(value_); }
  OwnedBstr(const OwnedBstr&) = delete;
  OwnedBstr& operator=(const OwnedBstr&) = delete;
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

bool fetchComplete(IMetaDataCache& cache) {
  VARIANT_BOOL complete = VARIANT_FALSE;
  check(cache.get_FetchComplete(&complete));
  return complete != VARIANT_FALSE;
}

// The cache object as the progress window polls it.
class CacheFetch final : public clsFetchingProgress::Fetch {
 public:
  explicit CacheFetch(IMetaDataCache& cache) : cache_(cache) {}
  bool FetchComplete() override { return fetchComplete(cache_); }
  int32_t FetchedTables() override { return count(&IMetaDataCache::get_FetchedTables); }
  int32_t FetchedColumns() override { return count(&IMetaDataCache::get_FetchedColumns); }
  void Cancel() override { check(cache_.put_Cancel(VARIANT_TRUE)); }

 private:
  int32_t count(HRESULT (IMetaDataCache::*getter)(int32_t*)) {
    int32_t value = 0;
    check((cache_.*getter)(&value));
    return value;
  }
  IMetaDataCache& cache_;
};

void showProgress(IMetaDataCache& cache) {
  CacheFetch fetch(cache);
  {
    frmFetchingProgress progress(QApplication::activeWindow(), fetch);
    platform::msgbox::runModal(progress);
  }
  if (QWidget* active = QApplication::activeWindow()) active->repaint();
}

}  // namespace

bool FetchMetadata(IMetaDataCache& cache, const clsSettings& settings, std::string& dsn, std::string& userId,
                   std::string& password, std::string& connectString, bool refresh, bool force) {
  if (dsn.empty()) return false;
  try {
    bool fetch = true;
    bool fetchUnqualified = false;
    int32_t tableLimit = 0;
    std::string catalogFilter;
    std::string schemaFilter;
    settings.GetMetadataOptions(dsn, fetch, fetchUnqualified, tableLimit, catalogFilter, schemaFilter);
    if (!force && !fetch) return false;
    check(cache.put_DSN(OwnedBstr(dsn)));
    check(cache.put_UserID(OwnedBstr(userId)));
    check(cache.put_Password(OwnedBstr(password)));
    check(cache.put_ConnectString(OwnedBstr(connectString)));
    VARIANT_BOOL cached = VARIANT_FALSE;
    if (!refresh) check(cache.IsOdbcCached(OwnedBstr(dsn), OwnedBstr(userId), &cached));
    // A fetch that the progress window stopped waiting for after Cancel still runs and counts
    // as cached; its data is not there, and the new fetch waits for it to stop.
    if (cached != VARIANT_FALSE && !fetchComplete(cache)) cached = VARIANT_FALSE;
    check(cache.PopulateOdbcMetadata(OwnedBstr(catalogFilter), OwnedBstr(schemaFilter), tableLimit,
                                     fetchUnqualified ? VARIANT_TRUE : VARIANT_FALSE,
                                     refresh ? VARIANT_TRUE : VARIANT_FALSE));
    if (cached == VARIANT_FALSE) showProgress(cache);
    const std::string error = modAutomation::ReadText(&cache, &IMetaDataCache::get_ErrorMessage, kSource);
    if (!error.empty()) frmError::Display(kErrorType, kFailedToLoadMetadata, error);
    return true;
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kFailedToLoadMetadata, error.what());
    return false;
  }
}

void FillMetadataTree(IMetaDataCache& cache, IMetadataTree& tree, bool includeColumns) {
  tree.ResetImages();
  clsMetadataTreeBuilder::Metadata metadata;
  try {
    const auto end = std::chrono::steady_clock::now() + kCompletionWait;
    while (!fetchComplete(cache) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(kCompletionPoll);
    metadata = clsMetadataTreeBuilder::Read(cache, includeColumns);
  } catch (const std::exception&) {
    // Not reported: the tree shows what could be read, here nothing.
    metadata = {};
  }
  clsMetadataTreeBuilder::Fill(metadata, tree, includeColumns);
}

void FillMetadataTree(IMetaDataCache& cache, QTreeWidget& tree, bool includeColumns) {
  clsMetadataTreeView view(tree);
  FillMetadataTree(cache, view, includeColumns);
}

}  // namespace modODBCUtility
