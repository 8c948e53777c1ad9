// A fetch of 500 tables of 20 columns from a throw-away PostgreSQL server through the metadata
// server, first and cached, beside the floor: the same catalog calls on one open connection.
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "FgAutoMetaDataCacheLib.h"
#include "MDFloor.h"
#include "MDSqlExec.h"
#include "OdbcTestConfig.h"
#include "PgTestServer.h"
#include "UFCInstallInfo.h"
#include "platform/com/com.h"
#include "platform/com/comptr.h"

namespace {

constexpr int kTables = 500;
constexpr int kColumns = 20;
constexpr int kRounds = 5;

// Takes a copy, so sorting leaves the caller's rounds in order. The list must not be empty; with 5
// rounds index 2 is read, the third smallest.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

bool complete(IMetaDataCache* cache) {
  VARIANT_BOOL done = VARIANT_FALSE;
  cache->get_FetchComplete(&done);
  return done == VARIANT_TRUE;
}

// Seconds from PopulateOdbcMetadata until FetchComplete, polled as tightly as a client can.
double timedFetch(IMetaDataCache* cache, bool refresh) {
  BSTR empty = platform::toBstr("");
  BSTR schema = platform::toBstr("bench");
  // The strings are made before the clock starts and freed after it is read, so only the fetch and
  // the polling are timed. The polling sleeps 200 microseconds at a time, which matters for a
  // cached fetch but hardly for a full one.
  const auto start = std::chrono::steady_clock::now();
  cache->PopulateOdbcMetadata(empty, schema, 0, VARIANT_FALSE, refresh ? VARIANT_TRUE : VARIANT_FALSE);
  while (!complete(cache)) std::this_thread::sleep_for(std::chrono::microseconds(200));
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  SysFreeString(empty);
  SysFreeString(schema);
  return seconds;
}

}  // namespace

int main() {
  // The server shares this program's common library, from the programs folder with a rendition file.
  if (UFCInstallInfo::getRendition().empty()) return 1;
  PgTestServer server;
  if (!server.start()) {
    std::fprintf(stderr, "%s\n", server.error().c_str());
    return 1;
  }
  OdbcTestConfig config;
  config.addPostgresSource("fgPg", server.socketFolder(), "fgtest");
  std::string columns;
  // Builds "c0 integer, c1 integer" and so on up to c19, with the comma before each column but the
  // first.
  for (int c = 0; c < kColumns; ++c) columns += (c ? ", " : "") + std::string("c") + std::to_string(c) + " integer";
  // The loop runs inside the database: format puts i in place of %s, giving bench.t1 to bench.t500
  // from one statement.
  execSql("DSN=fgPg;UID=postgres;PWD=", "CREATE SCHEMA bench; DO $$ BEGIN FOR i IN 1.." + std::to_string(kTables) +
                                            " LOOP EXECUTE format('CREATE TABLE bench.t%s (" + columns +
                                            ")', i); END LOOP; END $$;");

  const std::string registry = (std::filesystem::path(config.folder()) / "registry").string();
  // Must come before the registration command, because the child process inherits the variable and
  // so registers into this private folder instead of the user's own registry.
  setenv("FIELDGATE_REGISTRY_DIR", registry.c_str(), 1);
  const std::string command = std::string(FG_COM_REGSVR) + " -s " + FG_METADATA_SERVER + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return 1;
  CoInitialize(nullptr);
  std::vector<double> first, cached, floor;
  int32_t tables = 0, columnsFetched = 0;
  {
    // The inner block releases the cache object before CoUninitialize runs.
    platform::ComPtr<IMetaDataCache> cache;
    if (CoCreateInstance(CLSID_MetaDataCache, nullptr, CLSCTX_INPROC_SERVER, IID_IMetaDataCache,
                         reinterpret_cast<void**>(cache.put())) != S_OK) {
      return 1;
    }
    BSTR dsn = platform::toBstr("fgPg");
    BSTR user = platform::toBstr("postgres");
    cache->put_DSN(dsn);
    cache->put_UserID(user);
    SysFreeString(dsn);
    SysFreeString(user);
    // The three measurements alternate within each round, so a slow spell of the machine touches
    // all of them and not just one. The cached fetch follows the refresh directly and finds the
    // entry that one has just stored.
    for (int round = 0; round < kRounds; ++round) {
      floor.push_back(runFloor("DSN=fgPg;UID=postgres;PWD=", "bench").seconds);
      first.push_back(timedFetch(cache.get(), true));
      cached.push_back(timedFetch(cache.get(), false));
    }
    cache->get_FetchedTables(&tables);
    // The last round ended with a cached fetch, so one more refresh runs, its time dropped, and
    // the counts printed below come from a real fetch.
    timedFetch(cache.get(), true);
    cache->get_FetchedTables(&tables);
    cache->get_FetchedColumns(&columnsFetched);
  }
  CoUninitialize();
  const double f = median(first), c = median(cached), fl = median(floor);
  std::printf(
      "metadata of %d tables x %d columns on PostgreSQL (%d rounds, medians; last fetch: %d tables, %d columns)\n",
      kTables, kColumns, kRounds, tables, columnsFetched);
  std::printf("floor (SQLTables + SQLColumns on one open connection): %8.1f ms\n", fl * 1000);
  std::printf("first fetch (connect, list, publish, disconnect):      %8.1f ms\n", f * 1000);
  std::printf("cached fetch:                                          %8.3f ms\n", c * 1000);
  // The first fetch includes its own connect and disconnect while the floor does not, so the ratio
  // holds that cost besides the server's own work.
  std::printf("first fetch / floor:                                   %8.2f\n", f / fl);
  return 0;
}
