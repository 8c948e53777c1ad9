#pragma once
// The tests are plain clients of the metadata server: each registers the server with fgwregsvr
// into a registry of its own, creates MetaDataCache through the object library, points it at a
// real data source (SQLite or PostgreSQL through ODBC, or a DMS database over the database-layer
// stand-in) and reads what the fetch published. After each test every object must be gone and
// the library unloaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FgAutoMetaDataCacheLib.h"
#include "UFCInstallInfo.h"
#include "platform/com/clienttest.h"

namespace mdtest {

using platform::ComPtr;
using platform::comtest::Bstr;
using platform::comtest::countOf;
using platform::comtest::ErrorRecord;
using platform::comtest::itemsOf;
using platform::comtest::queryAs;
using platform::comtest::read;
using platform::comtest::take;
using platform::comtest::takeError;

// The names of a collection's items in enumeration order.
template <class I, class Collection>
std::vector<std::string> namesOf(Collection* collection, const IID& iid) {
  std::vector<std::string> names;
  if (collection == nullptr) return names;
  for (const ComPtr<I>& item : itemsOf<I>(collection, iid)) names.push_back(read(item.get(), &I::get_Name));
  return names;
}

// What a completed fetch left for the current data source and user, as text.
struct Snapshot {
  bool hasCatalogs = false, hasSchemas = false, hasTables = false;
  std::vector<std::string> catalogs;
  std::vector<std::string> schemas;  // "catalog|schema"
  std::vector<std::string> tables;   // "catalog|schema|name|type|remarks"
  std::vector<std::string> columns;  // "table|name|type|remarks", in table then column order
};

inline Snapshot snapshotOf(IMetaDataCache* cache) {
  Snapshot shot;
  ComPtr<ICatalogCollection> catalogs;
  EXPECT_EQ(cache->get_Catalogs(catalogs.put()), S_OK);
  ComPtr<ISchemaCollection> schemas;
  EXPECT_EQ(cache->get_Schemas(schemas.put()), S_OK);
  ComPtr<ITableCollection> tables;
  EXPECT_EQ(cache->get_Tables(tables.put()), S_OK);
  shot.hasCatalogs = static_cast<bool>(catalogs);
  shot.hasSchemas = static_cast<bool>(schemas);
  shot.hasTables = static_cast<bool>(tables);
  if (catalogs) shot.catalogs = namesOf<ICatalog>(catalogs.get(), IID_ICatalog);
  if (schemas) {
    for (const auto& schema : itemsOf<ISchema>(schemas.get(), IID_ISchema)) {
      shot.schemas.push_back(read(schema.get(), &ISchema::get_Catalog) + "|" + read(schema.get(), &ISchema::get_Name));
    }
  }
  if (tables) {
    for (const auto& table : itemsOf<ITable>(tables.get(), IID_ITable)) {
      const std::string name = read(table.get(), &ITable::get_Name);
      shot.tables.push_back(read(table.get(), &ITable::get_Catalog) + "|" + read(table.get(), &ITable::get_Schema) +
                            "|" + name + "|" + read(table.get(), &ITable::get_Type) + "|" +
                            read(table.get(), &ITable::get_Remarks));
      ComPtr<IColumnCollection> columns;
      EXPECT_EQ(table->get_Columns(columns.put()), S_OK);
      if (!columns) continue;
      for (const auto& column : itemsOf<IColumn>(columns.get(), IID_IColumn)) {
        shot.columns.push_back(name + "|" + read(column.get(), &IColumn::get_Name) + "|" +
                               read(column.get(), &IColumn::get_Type) + "|" +
                               read(column.get(), &IColumn::get_Remarks));
      }
    }
  }
  return shot;
}

inline bool fetchComplete(IMetaDataCache* cache) {
  VARIANT_BOOL complete = 99;
  EXPECT_EQ(cache->get_FetchComplete(&complete), S_OK);
  EXPECT_TRUE(complete == VARIANT_TRUE || complete == VARIANT_FALSE);
  return complete == VARIANT_TRUE;
}

inline int32_t fetchedTables(IMetaDataCache* cache) {
  int32_t value = -1;
  EXPECT_EQ(cache->get_FetchedTables(&value), S_OK);
  return value;
}

inline int32_t fetchedColumns(IMetaDataCache* cache) {
  int32_t value = -1;
  EXPECT_EQ(cache->get_FetchedColumns(&value), S_OK);
  return value;
}

// Polls a condition until it holds or the deadline passes; whether it held.
template <class Condition>
bool waitFor(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

inline bool waitComplete(IMetaDataCache* cache, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
  return waitFor([&] { return fetchComplete(cache); }, deadline);
}

inline bool isCached(IMetaDataCache* cache, const std::string& dsn, const std::string& user) {
  VARIANT_BOOL cached = 99;
  EXPECT_EQ(cache->IsOdbcCached(Bstr(dsn), Bstr(user), &cached), S_OK);
  EXPECT_TRUE(cached == VARIANT_TRUE || cached == VARIANT_FALSE);
  return cached == VARIANT_TRUE;
}

inline std::string errorMessage(IMetaDataCache* cache) { return read(cache, &IMetaDataCache::get_ErrorMessage); }

// Sets the four connection properties.
inline void connectTo(IMetaDataCache* cache, const std::string& dsn, const std::string& user,
                      const std::string& password = "", const std::string& connectString = "") {
  EXPECT_EQ(cache->put_DSN(Bstr(dsn)), S_OK);
  EXPECT_EQ(cache->put_UserID(Bstr(user)), S_OK);
  EXPECT_EQ(cache->put_Password(Bstr(password)), S_OK);
  EXPECT_EQ(cache->put_ConnectString(Bstr(connectString)), S_OK);
}

struct Options {
  std::string catalogFilter;
  std::string schemaFilter;
  int32_t tableLimit = 0;
  bool unqualifiedOnly = false;
  bool refresh = false;
};

inline void populate(IMetaDataCache* cache, const Options& options = {}) {
  EXPECT_EQ(cache->PopulateOdbcMetadata(Bstr(options.catalogFilter), Bstr(options.schemaFilter), options.tableLimit,
                                        options.unqualifiedOnly ? VARIANT_TRUE : VARIANT_FALSE,
                                        options.refresh ? VARIANT_TRUE : VARIANT_FALSE),
            S_OK);
}

// Populates and waits for the fetch to complete.
inline void fetch(IMetaDataCache* cache, const Options& options = {}) {
  populate(cache, options);
  ASSERT_TRUE(waitComplete(cache)) << "the fetch did not complete";
}

// A SQLite database file made by the statements given.
inline void makeSqliteDatabase(const std::string& path, const std::string& statements) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  char* error = nullptr;
  const std::string all = "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; " + statements;
  if (sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string why = error != nullptr ? error : "?";
    sqlite3_free(error);
    sqlite3_close(db);
    throw std::runtime_error("fixture: " + why);
  }
  sqlite3_close(db);
}

inline ComPtr<IMetaDataCache> newCache() {
  return platform::comtest::create<IMetaDataCache>(CLSID_MetaDataCache, IID_IMetaDataCache);
}

// A private registry with the server registered, an initialised apartment and a new cache object.
// At the end every object of the test is released, so the server unloads.
class MetaDataTest : public platform::comtest::InprocServerTest {
 protected:
  MetaDataTest() : InprocServerTest(FG_METADATA_SERVER, "fg_metadata") {}
  void SetUp() override {
    // The server shares this process's copy of the common library, in the tests' own programs
    // folder with its rendition file.
    ASSERT_EQ(UFCInstallInfo::getRendition(), "MetaData Test");
    ASSERT_NO_FATAL_FAILURE(InprocServerTest::SetUp());
    cache = newCache();
    ASSERT_TRUE(cache);
  }
  void releaseObjects() override { cache.reset(); }

  ComPtr<IMetaDataCache> cache;
};

}  // namespace mdtest
