#pragma once
// What the metadata filter dialog decides apart from drawing: the five options of one data
// source as its controls show them, which controls are enabled, the options OK gives back, and
// their storing, after which the next fetch of that data source goes to the database.
#include <cstdint>
#include <string>

class IMetaDataCache;
class clsSettings;

class clsMetadataFilter {
 public:
  struct Options {
    bool fetch = true;
    bool fetchUnqualified = false;
    int32_t tableLimit = 0;  // 0: no limit
    std::string catalogFilter;
    std::string schemaFilter;
    bool operator==(const Options&) const = default;
  };

  struct Enabled {
    bool unqualified = false;
    bool tableLimit = false;
    bool catalogFilter = false;
    bool schemaFilter = false;
    bool operator==(const Enabled&) const = default;
  };

  // The table limit box takes digits only, at most this many.
  static constexpr int32_t kTableLimitLength = 9;

  // The controls.
  bool chkFetchMetadata = true;
  bool chkUnqualifiedMetadata = false;
  std::string txtTableLimit = "0";
  std::string txtCatalogFilter;
  std::string txtSchemaFilter;

  // Shows the options: the check boxes ticked as they say, the limit in decimal.
  void Load(const Options& options);
  // Nothing but Fetch is enabled while Fetch is off; the filters are disabled while only
  // unqualified tables are fetched. Disabled controls keep their contents.
  Enabled UpdateControls() const;
  // The options as the controls stand, disabled ones included; an empty limit is 0. Throws
  // std::invalid_argument when the limit box holds more than digits (pasted text).
  Options Apply() const;

  // The stored options of a data source (its name with the "DMS:" prefix for a logical
  // database), defaults where none are stored.
  static Options Read(const clsSettings& settings, const std::string& dataSource);
  // Stores them and drops what the cache holds for the data source and the user id given (the
  // one the connection dialog was opened with), so that the next fetch applies them.
  static void Store(clsSettings& settings, IMetaDataCache& cache, const std::string& dataSource,
                    const std::string& userId, const Options& options);
  // Drops what the cache holds for the data source and user id, which become its current ones.
  static void Flush(IMetaDataCache& cache, const std::string& dataSource, const std::string& userId);
};
