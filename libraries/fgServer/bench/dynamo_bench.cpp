// A page with a 100-row dynamo over SQLite ODBC, served through the in-memory web context, next
// to its floor: the same query over an ODBC connection that is already open.
#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>

#include <mutex>
#include <string>
#include <vector>

#include "CCONullErrorHandler.h"
#include "CFCODBCConnection.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGDynamo.h"
#include "IFGDynamoMgr.h"
#include "IFGModel.h"
#include "OdbcTestConfig.h"
#include "OdbcTestQueries.h"

namespace {

const char kQuery[] = "SELECT id, name FROM items ORDER BY id";

// Creates the table first and closes that connection, then builds the application whose start page
// runs the dynamo over it.
struct Fixture {
  Fixture() {
    config.addSqliteSource("fgBench", "bench.db");
    CFCODBCConnection connection;
    connection.allocConnect(quiet);
    connection.connect("fgBench", "", "", "", quiet);
    odbctest::execute(connection, quiet, "CREATE TABLE items (id INTEGER, name TEXT)");
    // One transaction around the inserts spares SQLite a commit for each of the 100 rows.
    odbctest::execute(connection, quiet, "BEGIN");
    for (int i = 1; i <= 100; ++i) {
      // The names contain characters that are special in HTML; row 7 is Item <7>.
      odbctest::execute(connection, quiet,
                        "INSERT INTO items VALUES (" + std::to_string(i) + ", 'Item <" + std::to_string(i) + ">')");
    }
    odbctest::execute(connection, quiet, "COMMIT");
    connection.disconnect(quiet);

    app.addPage("start", "");
    app.model().setEntryPage("start");
    IFGDynamo* dynamo = app.model().getDynamoMgr()->addDynamo("Items");
    dynamo->setDSN("fgBench");
    dynamo->setSQL(kQuery);
    dynamo->setDataHeader("<select name=\"item\">\r\n");
    dynamo->setDataRowFmt("<option value=\"<%GetDataCol(1)%>\"><%GetDataCol(2,\"true\")%></option>\r\n");
    dynamo->setDataFooter("</select>\r\n");
    app.store();
    app.writePage("start",
                  "<html><body><form method=\"post\" action=\"next\">\r\n<%RunDynamo(\"Items\")%>"
                  "<input type=\"submit\"></form></body></html>\r\n");
  }

  CCONullErrorHandler quiet;
  OdbcTestConfig config;
  FSTestRecorder recorder;
  FSTestApp app;
};

// The static is built once, on first use; other benchmark threads arriving meanwhile wait until it
// is complete.
Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_DynamoPage(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string modelPath = f.app.modelPath();
  size_t bytes = 0;
  for (auto _ : state) {
    FSTestContext context;
    context.param("fgapp", modelPath);
    // The size check catches a page served without its rows: a row takes at least 37 bytes, so 100
    // rows exceed 3,700, while the rest is well under 200.
    if (!context.serve() || context.body.size() < 2000) {
      state.SkipWithError("request failed");
      break;
    }
    bytes = context.body.size();
  }
  state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // Counters are summed over threads by default; averaging keeps this the size of one page, not
  // four times it with four threads.
  state.counters["page bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgThreads);
}

// The floor: one open connection per thread; statement, execute, bind, fetch 100 rows, drop.
void BM_QueryFloor(benchmark::State& state) {
  // Called for its side effect: the data source and table must exist before connecting.
  Fixture& f = fixture();
  CCONullErrorHandler quiet;
  CFCODBCConnection connection;
  // Connecting happens before the loop and so stays out of the measured time.
  connection.allocConnect(quiet);
  if (!connection.connect("fgBench", "", "", "", quiet)) {
    state.SkipWithError("connect failed");
    return;
  }
  (void)f;
  for (auto _ : state) {
    // The statement is allocated and freed in each iteration, so its cost is part of the floor.
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, connection.getHDBC(), &hstmt);
    SQLExecDirect(hstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(kQuery)), SQL_NTS);
    char id[256];
    char name[256];
    SQLLEN idLength = 0;
    SQLLEN nameLength = 0;
    // Both columns are fetched as text, the integer id included, and each fetch overwrites the
    // same buffers.
    SQLBindCol(hstmt, 1, SQL_C_CHAR, id, sizeof id, &idLength);
    SQLBindCol(hstmt, 2, SQL_C_CHAR, name, sizeof name, &nameLength);
    int rows = 0;
    while (SQL_SUCCEEDED(SQLFetch(hstmt))) ++rows;
    SQLFreeHandle(SQL_HANDLE_STMT, hstmt);
    // Keeps the compiler from treating the row count as unused.
    benchmark::DoNotOptimize(rows);
  }
  connection.disconnect(quiet);
  state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall-clock time makes the rates reflect total throughput across threads, including time spent
// waiting.
BENCHMARK(BM_DynamoPage)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK(BM_QueryFloor)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
