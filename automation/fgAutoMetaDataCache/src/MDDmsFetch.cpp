// The DMS path of a fetch: catalogs, then the schemas of each, then the tables of each schema,
// then each table's columns, through the DMS library.
#include <cctype>

#include "CFCStringLogErrorHandler.h"
#include "CFDDmsConnection.h"
#include "CFDDmsConnectionGuard.h"
#include "CFDDmsRequest.h"
#include "CFDDmsTransaction.h"
#include "CMetaDataCache.h"
#include "UCOStringUtils.h"

namespace {

constexpr unsigned kTrailing = 2;

// The leading decimal digits of a code; text without digits reads as 0.
int32_t codeOf(const std::string& text) {
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Checked after each digit, so the 64-bit value never gets near its own limit. "12x" gives 12,
    // while "-1", " 3" and "2147483648" give 0, which the two name functions below turn into their
    // unknown names.
    if (value > INT32_MAX) return 0;
  }
  return static_cast<int32_t>(value);
}

const char* columnTypeName(int32_t code) {
  static const char* const kNames[] = {"sqlChar",    "sqlVarChar", "sqlLongVarChar", "sqlSmallInt", "sqlInteger",
                                       "sqlDecimal", "sqlFloat",   "sqlDouble",      "sqlBinary",   "sqlVarBinary",
                                       "sqlQuad",    "sqlDate",    "sqlDateTime",    "sqlInterval", "sqlDbKey",
                                       "sqlBlob",    "sqlText",    "sqlBlobArray"};
  if (code < 1 || code > 18) return "sqlUnknownType";
  // Codes start at 1, the array at 0: code 1 is "sqlChar" and code 18 "sqlBlobArray". The test
  // above keeps the index within 0 to 17.
  return kNames[code - 1];
}

const char* tableTypeName(int32_t code) { return code == 1 ? "TABLE" : code == 2 ? "VIEW" : "UNKNOWN"; }

std::string columnText(CFDDmsConnection& connection, int column, ICOErrorHandler& handler) {
  std::string text;
  bool isNull = false;
  connection.getColumnData(column, text, isNull, handler);
  // A null column and an empty one look alike to the callers, so a null catalog or schema becomes
  // an empty name.
  return isNull ? std::string() : text;
}

std::string nameAt(CFDDmsConnection& connection, int column, ICOErrorHandler& handler) {
  return UCOStringUtils::stripWhiteSpace(columnText(connection, column, handler), kTrailing);
}

bool passesFilter(const std::string& name, const std::string& filter) {
  // An empty filter lets each name through.
  return filter.empty() || UCOStringUtils::cmpNoCase(name, filter);
}

}  // namespace

bool CMetaDataCache::fetchDms(Fetch& fetch, CFCStringLogErrorHandler& handler) {
  const CMetaDataFetchRequest& request = fetch.request;
  CFDDmsConnectionGuard guard(handler, new CFDDmsConnection);
  CFDDmsConnection& connection = guard.getConnection();
  // The connect string is for ODBC sources only.
  if (!connection.connect(stripDmsPrefix(request.dsn), request.userId, request.password, std::string(), handler)) {
    setErrorMessage(handler.getErrorMsg());
    return false;
  }
  // Set only after a successful connect, so that the guard knows whether there is a connection to
  // end.
  guard.setConnected(true);
  if (cancelled(fetch)) return false;
  // Declared after the guard and so destroyed before it: the transaction ends while the connection
  // still exists.
  CFDDmsTransaction transaction(connection, handler);
  if (!transaction.isStarted()) {
    setErrorMessage(handler.getErrorMsg());
    return false;
  }
  if (cancelled(fetch)) return false;
  // Without the metadata call the collections stay empty. That is no error by itself; true lets
  // the final check report what the handler has gathered.
  if (!connection.supportsMetadataCall()) return true;
  std::vector<CTableInfo> tables;
  if (!fetchDmsTables(connection, fetch, tables, handler)) {
    setErrorMessage(handler.getErrorMsg());
    return false;
  }
  // Columns are asked for one table at a time, after the table requests have gone out of scope but
  // with connection and transaction still open. The lambda holds references to locals, so it must
  // not be kept beyond this call.
  return publishTables(fetch, tables, [&](const CTableInfo& table, std::vector<CColumnInfo>& columns) {
    return fetchDmsColumns(connection, fetch, table, columns, handler);
  });
}

// Reads catalogs, schemas and tables in three passes. Only a failed catalog request gives false; a
// failed schema or table request skips that one and goes on. A cancel returns true with what was
// read so far, and publishTables then checks the flag before its first table.
bool CMetaDataCache::fetchDmsTables(CFDDmsConnection& connection, Fetch& fetch, std::vector<CTableInfo>& tables,
                                    ICOErrorHandler& handler) {
  const CMetaDataFetchRequest& request = fetch.request;
  std::vector<CCatalogInfo> catalogs;
  {
    if (!connection.prepareMetaDataTablesRequest(request.catalogFilter, std::string(), CFDDmsConnection::mdCatalogs,
                                                 handler)) {
      return false;
    }
    // Lives in this block so that it is gone before the next request is prepared on the same
    // connection. The later loops get the same effect from the end of each round.
    CFDDmsRequest opened(connection, handler);
    if (!opened.isOpened()) return false;
    if (cancelled(fetch)) return true;
    for (;;) {
      if (cancelled(fetch)) return true;
      if (!connection.fetch(handler)) break;
      std::string name = nameAt(connection, 1, handler);
      // The filter went into the request as well; the names that come back are tested once more
      // here.
      if (!passesFilter(name, request.catalogFilter)) continue;
      catalogs.push_back({std::move(name), {}});
    }
  }
  // A database without catalogs is one catalog without a name.
  if (catalogs.empty()) catalogs.push_back({std::string(), {}});

  for (CCatalogInfo& catalog : catalogs) {
    if (!connection.prepareMetaDataTablesRequest(catalog.name, request.schemaFilter, CFDDmsConnection::mdSchemas,
                                                 handler)) {
      continue;
    }
    CFDDmsRequest opened(connection, handler);
    if (!opened.isOpened()) continue;
    if (cancelled(fetch)) return true;
    for (;;) {
      if (cancelled(fetch)) return true;
      if (!connection.fetch(handler)) break;
      std::string name = nameAt(connection, 2, handler);
      if (passesFilter(name, request.schemaFilter)) catalog.schemas.push_back(std::move(name));
    }
  }

  int32_t passing = 0;
  for (const CCatalogInfo& catalog : catalogs) {
    const std::vector<std::string> anySchema{std::string()};
    // A catalog with no schema in its list still gets one table request, with an empty schema
    // name.
    for (const std::string& schema : catalog.schemas.empty() ? anySchema : catalog.schemas) {
      if (cancelled(fetch)) return true;
      if (!connection.prepareMetaDataTablesRequest(catalog.name, schema, CFDDmsConnection::mdTables, handler)) {
        continue;
      }
      CFDDmsRequest opened(connection, handler);
      if (!opened.isOpened()) continue;
      if (cancelled(fetch)) return true;
      for (;;) {
        if (cancelled(fetch)) return true;
        if (!connection.fetch(handler)) break;
        CTableInfo info;
        info.catalog = nameAt(connection, 1, handler);
        info.schema = nameAt(connection, 2, handler);
        info.name = nameAt(connection, 3, handler);
        info.type = tableTypeName(codeOf(columnText(connection, 5, handler)));
        // Keeps tables without a schema and those whose schema equals the user name exactly, case
        // included. For user "ann" the schemas "ann" and "" stay and "bob" goes. Dropped rows do
        // not count towards the limit.
        if (request.unqualifiedOnly && info.schema != request.userId && !info.schema.empty()) continue;
        ++passing;
        tables.push_back(std::move(info));
        // The count runs across catalogs and schemas, so a limit of 2 ends the reading right after
        // the second kept table. 0 or a negative limit means none.
        if (request.tableLimit > 0 && passing >= request.tableLimit) return true;
      }
    }
  }
  return true;
}

CMetaDataCache::Columns CMetaDataCache::fetchDmsColumns(CFDDmsConnection& connection, Fetch& fetch,
                                                        const CTableInfo& table, std::vector<CColumnInfo>& columns,
                                                        ICOErrorHandler& handler) {
  if (!connection.prepareMetaDataTableColumnsRequest(table.catalog, table.schema, table.name, handler)) {
    // A table whose columns cannot be asked for stays in the result without columns, and the fetch
    // goes on with the next table.
    return Columns::listed;
  }
  CFDDmsRequest opened(connection, handler);
  if (!opened.isOpened()) return Columns::listed;
  for (;;) {
    if (cancelled(fetch)) {
      // The table stays without the columns read so far.
      columns.clear();
      // Makes publishTables return false, so no final check follows; the entry still counts as
      // failed because cancelled() has noted the stop.
      return Columns::endFetch;
    }
    if (!connection.fetch(handler)) break;
    // Counted as read, before the column objects are made, so after a cancel the figure can exceed
    // the number of columns in the collection.
    fetchedColumns_.fetch_add(1, std::memory_order_relaxed);
    CColumnInfo info;
    info.name = nameAt(connection, 1, handler);
    info.type = columnTypeName(codeOf(columnText(connection, 2, handler)));
    columns.push_back(std::move(info));
  }
  return Columns::listed;
}
