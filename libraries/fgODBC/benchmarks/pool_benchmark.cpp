// SELECT 1 through the pool (acquire, query, release) against a fresh connection per query and
// against a connection held for the whole run, over SQLite and a local PostgreSQL server.
// Run from the build tree: bench/fgwODBC_pool_benchmark (it starts its own PostgreSQL server).
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CCONullErrorHandler.h"
#include "CFCConnectionPool.h"
#include "CFCODBCConnection.h"
#include "CFCODBCStatement.h"
#include "OdbcTestConfig.h"
#include "PgTestServer.h"

namespace {

OdbcTestConfig* config = nullptr;
PgTestServer* server = nullptr;
CFCConnectionPool* pool = nullptr;

const char* const kSources[] = {"fgBenchLite", "fgBenchPg"};
const char* const kUsers[] = {"", "postgres"};

bool selectOne(CFCODBCConnection& connection, ICOErrorHandler& handler) {
  CFCODBCStatement statement(connection, handler);
  SQLCHAR sql[] = "SELECT 1";
  const SQLHSTMT hstmt = statement.getHSTMT();
  if (!connection.odbcCallSuccess(SQLExecDirect(hstmt, sql, SQL_NTS), handler, hstmt)) return false;
  if (!connection.odbcCallSuccess(SQLFetch(hstmt), handler, hstmt)) return false;
  SQLINTEGER value = 0;
  SQLLEN length = 0;
  return connection.odbcCallSuccess(
             SQLGetData(hstmt, 1, SQL_C_SLONG, &value, sizeof value, &length), handler, hstmt) &&
         value == 1;
}

void Pooled(benchmark::State& state) {
  const int source = static_cast<int>(state.range(0));
  CCONullErrorHandler handler;
  for (auto _ : state) {
    CFCODBCConnection* connection =
        pool->acquireConnection(kSources[source], kUsers[source], "", "", handler);
    if (connection == nullptr || !selectOne(*connection, handler)) {
      state.SkipWithError("query failed");
      break;
    }
    pool->releaseConnection(*connection, handler, false);
  }
}

void Fresh(benchmark::State& state) {
  const int source = static_cast<int>(state.range(0));
  CCONullErrorHandler handler;
  for (auto _ : state) {
    CFCODBCConnection connection;
    if (!connection.connect(kSources[source], kUsers[source], "", "", handler) ||
        !connection.setTransactionRead(handler) || !selectOne(connection, handler)) {
      state.SkipWithError("query failed");
      break;
    }
    connection.disconnect(handler);
  }
}

// Runs query over and over on one connection held for the whole run.
template <typename Query>
void onHeldConnection(benchmark::State& state, Query query) {
  const int source = static_cast<int>(state.range(0));
  CCONullErrorHandler handler;
  CFCODBCConnection connection;
  if (!connection.connect(kSources[source], kUsers[source], "", "", handler)) {
    state.SkipWithError("connect failed");
    return;
  }
  for (auto _ : state) {
    if (!query(connection, handler)) {
      state.SkipWithError("query failed");
      break;
    }
  }
  connection.disconnect(handler);
}

void Held(benchmark::State& state) { onHeldConnection(state, selectOne); }

// What the pool does to a kept connection before lending it, then the query, on a held
// connection: Pooled minus this is the pool's own bookkeeping.
void Revalidated(benchmark::State& state) {
  onHeldConnection(state, [](CFCODBCConnection& connection, ICOErrorHandler& handler) {
    bool ok = connection.setTransactionRead(handler);
    {
      CFCODBCStatement probe(connection, handler);
      SQLCHAR empty[] = "";
      SQLCHAR allTypes[] = SQL_ALL_TABLE_TYPES;
      ok = ok && connection.odbcCallSuccess(SQLTables(probe.getHSTMT(), empty, 0, empty, 0, empty,
                                                      0, allTypes, SQL_NTS),
                                            handler, probe.getHSTMT());
    }
    return ok && selectOne(connection, handler);
  });
}

// 0 is SQLite, 1 PostgreSQL.
BENCHMARK(Pooled)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(Fresh)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(Revalidated)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(16)->UseRealTime();
BENCHMARK(Held)->ArgName("pg")->Arg(0)->Arg(1)->Threads(1)->Threads(16)->UseRealTime();

// The console table, and then for every source and thread count the pooled path beside its
// floor: what the pool does to a kept connection, done on a connection held for the whole run.
class FloorReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const size_t slash = name.find('/');
      if (slash == std::string::npos || run.iterations == 0) continue;
      const double perOperation = run.GetAdjustedRealTime();
      times_[name.substr(slash)][name.substr(0, slash)] = perOperation;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [variant, byKind] : times_) {
      const auto pooled = byKind.find("Pooled");
      const auto floor = byKind.find("Revalidated");
      if (pooled == byKind.end() || floor == byKind.end() || pooled->second <= 0) continue;
      std::printf("%-28s pooled %10.1f us  revalidated floor %10.1f us  pooled reaches %.2f of the floor\n",
                  variant.c_str(), pooled->second / 1000, floor->second / 1000,
                  floor->second / pooled->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  server = new PgTestServer;
  if (!server->start()) {
    std::fprintf(stderr, "%s\n", server->error().c_str());
    return 1;
  }
  config = new OdbcTestConfig;
  config->addSqliteSource(kSources[0], "bench.db");
  config->addPostgresSource(kSources[1], server->socketFolder(), "fgtest");
  CFCConnectionPool::setMaxODBCConnectionsPerDSN(16);
  pool = new CFCConnectionPool;
  FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  CCONullErrorHandler handler;
  pool->shutDown(handler);
  delete pool;
  delete config;
  delete server;
  benchmark::Shutdown();
  return 0;
}
