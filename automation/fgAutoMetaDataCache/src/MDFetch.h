#pragma once
// What a fetch lists and what its ODBC path needs of the cache object. This header includes
// neither the COM stand-in nor the ODBC headers: the two define the Windows types each their own
// way, so the ODBC path lives in a file of its own and reaches the cache through IMDFetchSink.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFCStringLogErrorHandler;

struct CTableInfo {
  std::string catalog;
  std::string schema;
  std::string name;
  std::string type;
  std::string remarks;
};

struct CColumnInfo {
  std::string name;
  std::string type;
  std::string remarks;
};

struct CCatalogInfo {
  std::string name;
  std::vector<std::string> schemas;
};

class CMetaDataCache;

// What one fetch works on. The connection properties are copies taken when the fetch starts, so
// that the client may set them again while it runs.
struct CMetaDataFetchRequest {
  CMetaDataCache* owner = nullptr;
  std::string catalogFilter;
  std::string schemaFilter;
  int32_t tableLimit = 0;
  bool unqualifiedOnly = false;
  bool refresh = false;
  std::string dsn;
  std::string userId;
  std::string password;
  std::string connectString;
  // How long the driver may take to connect, so that a server that never answers still lets the
  // worker see a cancel.
  uint32_t loginTimeoutSeconds = 0;
};

// The cache object as a running fetch sees it.
class IMDFetchSink {
 public:
  enum class Columns { listed, endFetch };
  using ColumnLister = std::function<Columns(const CTableInfo&, std::vector<CColumnInfo>&)>;

  // Reads the cancel flag; a fetch that saw it set counts as cancelled.
  virtual bool cancelled() = 0;
  virtual void columnFetched() = 0;
  virtual void setErrorMessage(const std::string& text) = 0;
  // False when a table or column cannot be made: the fetch then ends without its final check.
  virtual bool publishTables(const std::vector<CTableInfo>& tables, const ColumnLister& listColumns) = 0;
  // The handler's text becomes the error message when it holds an error.
  virtual void finalCheck(const CFCStringLogErrorHandler& handler) = 0;

 protected:
  ~IMDFetchSink() = default;
};

// A text cut by a byte count without the incomplete UTF-8 sequence at its end, if any.
std::string cutAtCharacter(std::string text);

// The ODBC path: connect, list the tables and views, publish them with their columns.
void fetchOdbcMetadata(const CMetaDataFetchRequest& request, IMDFetchSink& sink, CFCStringLogErrorHandler& handler);
