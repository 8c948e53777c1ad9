/*
 * Carries one data source's metadata options between the settings, the dialog's control values and
 * the cache. Load and Apply translate between options and controls, while Read and Store deal with
 * the settings. Store finishes with a Flush, since metadata already cached was fetched under the
 * earlier options.
 */
#include "editors/metadata/clsMetadataFilter.h"

#include <stdexcept>

#include "FgAutoMetaDataCacheLib.h"
#include "platform/com/bstr.h"
#include "shell/modAutomation.h"
#include "shell/clsSettings.h"

namespace {

constexpr const char kSource[] = "frmMetadataFilter";

int32_t tableLimitOf(const std::string& text) {
  if (text.empty()) return 0;
  // Nine digits make at most 999999999, which fits in int32_t, so neither stol nor the cast can
  // overflow. The digit test also refuses "-5" and " 5", which stol would accept.
  if (text.size() > static_cast<size_t>(clsMetadataFilter::kTableLimitLength) ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw std::invalid_argument("The table retrieval limit \"" + text + "\" is not a whole number.");
  }
  return static_cast<int32_t>(std::stol(text));
}

// The setter is a member pointer, so the data source and the user id share one conversion and one
// release of the string, done before Check can throw.
void putText(IMetaDataCache& cache, HRESULT (IMetaDataCache::*setter)(BSTR), const std::string& text) {
  BSTR value = platform::toBstr(text);
  const HRESULT result = (cache.*setter)(value);
  SysFreeString(value);
  modAutomation::Check(result, kSource);
}

}  // namespace

void clsMetadataFilter::Load(const Options& options) {
  chkFetchMetadata = options.fetch;
  chkUnqualifiedMetadata = options.fetchUnqualified;
  txtTableLimit = std::to_string(options.tableLimit);
  txtCatalogFilter = options.catalogFilter;
  txtSchemaFilter = options.schemaFilter;
}

clsMetadataFilter::Enabled clsMetadataFilter::UpdateControls() const {
  Enabled enabled;
  enabled.unqualified = chkFetchMetadata;
  enabled.tableLimit = chkFetchMetadata;
  // With both boxes ticked the table limit stays enabled, but the catalog and schema filters do
  // not.
  enabled.catalogFilter = chkFetchMetadata && !chkUnqualifiedMetadata;
  enabled.schemaFilter = enabled.catalogFilter;
  return enabled;
}

clsMetadataFilter::Options clsMetadataFilter::Apply() const {
  return {chkFetchMetadata, chkUnqualifiedMetadata, tableLimitOf(txtTableLimit), txtCatalogFilter, txtSchemaFilter};
}

clsMetadataFilter::Options clsMetadataFilter::Read(const clsSettings& settings, const std::string& dataSource) {
  Options options;
  settings.GetMetadataOptions(dataSource, options.fetch, options.fetchUnqualified, options.tableLimit,
                              options.catalogFilter, options.schemaFilter);
  return options;
}

void clsMetadataFilter::Store(clsSettings& settings, IMetaDataCache& cache, const std::string& dataSource,
                              const std::string& userId, const Options& options) {
  settings.SetMetadataOptions(dataSource, options.fetch, options.fetchUnqualified, options.tableLimit,
                              options.catalogFilter, options.schemaFilter);
  // The settings are written first, so if the flush throws, the new options are already stored.
  Flush(cache, dataSource, userId);
}

void clsMetadataFilter::Flush(IMetaDataCache& cache, const std::string& dataSource, const std::string& userId) {
  // FlushCache takes no arguments and works on the cache's current pair, so both properties must
  // be set before it.
  putText(cache, &IMetaDataCache::put_DSN, dataSource);
  putText(cache, &IMetaDataCache::put_UserID, userId);
  modAutomation::Check(cache.FlushCache(), kSource);
}
