/*
 * Serves one page from eight threads, ten requests each, and checks that every reply holds the
 * values its own thread sent. The page runs an ODBC dynamo and a DMS dynamo, so both pools are
 * used within each request. All preparation happens on the main thread first: both databases are
 * filled and the model is stored before a thread starts. The threads only count wrong replies, and
 * the main thread judges the counts after joining them.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../fgDMS/tests/support/DmsTestSupport.h"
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

// Many request threads run dynamos at once: ODBC ones side by side through the pool, DMS ones one
// at a time behind the DMS pool's lock. Each thread asks with values of its own and must get
// exactly its own rows.
TEST(DynamosAtOnce, EveryThreadGetsItsOwnRows) {
  CCONullErrorHandler quiet;
  OdbcTestConfig config;
  config.addSqliteSource("fgLiteMt", "mt.db");
  {
    // The scope ends the test's own connection before the request threads start.
    CFCODBCConnection connection;
    ASSERT_TRUE(connection.allocConnect(quiet));
    ASSERT_TRUE(connection.connect("fgLiteMt", "", "", "", quiet));
    ASSERT_TRUE(odbctest::execute(connection, quiet, "CREATE TABLE t (id INTEGER, name TEXT)"));
    for (int i = 0; i < 8; ++i) {
      // The doubled apostrophe is SQL quoting: for i = 3 the stored name is n'3, the very value
      // thread 3 sends later, so each ODBC request also exercises the quoting of request values.
      ASSERT_TRUE(odbctest::execute(connection, quiet,
                                    "INSERT INTO t VALUES (" + std::to_string(i) + ", 'n''" + std::to_string(i) + "')"));
    }
    connection.disconnect(quiet);
  }
  dmstest::writeIni("[Databases]\nMt = mt-dms.db;LOCAL;OR;%s/%s\n");
  dmstest::makeDatabase("mt-dms.db", "CREATE TABLE t (id INTEGER, name VARCHAR(10));"
                                     "INSERT INTO t VALUES (0, 'd0'), (1, 'd1'), (2, 'd2'), (3, 'd3'),"
                                     " (4, 'd4'), (5, 'd5'), (6, 'd6'), (7, 'd7');");

  FSTestRecorder recorder;
  FSTestApp app;
  app.addPage("start", "<%RunDynamo(\"Odbc\")%>|<%RunDynamo(\"Dms\")%>");
  app.model().setEntryPage("start");
  IFGDynamo* odbc = app.model().getDynamoMgr()->addDynamo("Odbc");
  odbc->setDSN("fgLiteMt");
  odbc->setSQL("SELECT id FROM t WHERE name = '<%GetUserVar(\"name\")%>'");
  odbc->setDataRowFmt("<%GetDataCol(1)%>");
  IFGDynamo* dms = app.model().getDynamoMgr()->addDynamo("Dms");
  dms->setDSN("DMS:Mt");
  dms->setUserID("u");
  dms->setPassword("p");
  dms->setSQL("SELECT name FROM t WHERE id = <%GetUserVar(\"id\")%>");
  dms->setDataRowFmt("<%GetDataCol(1)%>");
  ASSERT_TRUE(app.store());

  constexpr int kThreads = 8;
  constexpr int kRequests = 10;
  // One element for each thread, so the counts need no lock.
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value because the loop goes on changing t; the rest is
    // captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      // Thread 3 sends the name n'3 and the id 3; the ODBC dynamo answers 3, the DMS one d3, and
      // the page joins them as 3|d3.
      const std::string expected = std::to_string(t) + "|d" + std::to_string(t);
      for (int r = 0; r < kRequests; ++r) {
        FSTestContext context;
        context.param("fgapp", app.modelPath()).param("name", "n'" + std::to_string(t)).param("id", std::to_string(t));
        if (!context.serve() || context.body != expected) ++wrong[static_cast<size_t>(t)];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[static_cast<size_t>(t)], 0) << "thread " << t;
}

}  // namespace
