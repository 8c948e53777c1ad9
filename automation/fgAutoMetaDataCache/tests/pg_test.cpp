// The ODBC path over a throw-away PostgreSQL server: schemas, views, remarks at their limit,
// filters, unqualified-only, connection failures, and a fetch that is cancelled, released or cut
// off while the server is stopped or gone.
#include <signal.h>

#include <future>
#include <string>
#include <vector>

#include "MDSqlExec.h"
#include "MetaDataTestSupport.h"
#include "OdbcTestConfig.h"
#include "PgTestServer.h"
#include "SilentListener.h"
#include "UFCProductKey.h"
#include "platform/registry.h"

namespace mdtest {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char kRole[] = "fgmeta";
// Every character a connection string gives a meaning to.
constexpr const char kPassword[] = "a;b=c{d}e";
// Enough that an unfiltered fetch runs for a good while: the tests stop it part way.
constexpr int kBulkTables = 1000;

// 254 bytes, then a two-byte character across the 255 of the remarks buffer.
std::string longRemark() { return std::string(254, 'r') + "\xC3\xA9" + std::string(40, 's'); }

class PgFetch : public MetaDataTest {
 protected:
  // One server for the suite: the source "fgPg" on its database "fgtest" and the login role.
  static void SetUpTestSuite() {
    // A failed start is only recorded here. SetUp then fails each test with the server's own text,
    // and config_ stays null, which the delete in the tear-down accepts.
    server_ = new PgTestServer;
    started_ = server_->start();
    if (!started_) return;
    config_ = new OdbcTestConfig;
    config_->addPostgresSource("fgPg", server_->socketFolder(), "fgtest");
    // The role must exist before the GRANT at the end of the set-up names it. The password holds
    // no single quote, so it can stand in the SQL literal without escaping.
    server_->psql("CREATE ROLE " + std::string(kRole) + " LOGIN PASSWORD '" + kPassword + "'");
    const std::string remark = longRemark();
    // The objects are made as postgres, not as the role, which gets no more than USAGE on the
    // schemas. The remark also goes into a literal unescaped, so it must stay free of single
    // quotes. lpad gives the bulk tables names of equal length, t0001 to t1000, so that name order
    // is number order; the table limit case relies on that.
    execSql("DSN=fgPg;UID=postgres;PWD=",
            "CREATE SCHEMA sales; CREATE SCHEMA hr; CREATE SCHEMA fgmeta; CREATE SCHEMA bulk;"
            "CREATE TABLE sales.orders (id integer, note varchar(40));"
            "COMMENT ON TABLE sales.orders IS '" +
                remark +
                "';"
                "COMMENT ON COLUMN sales.orders.note IS 'free text';"
                "CREATE TABLE sales.items (sku text);"
                "CREATE VIEW sales.big_orders AS SELECT id FROM sales.orders WHERE id > 100;"
                "CREATE SEQUENCE sales.numbers;"
                "CREATE TABLE hr.staff (name text);"
                "CREATE TABLE fgmeta.mine (k integer);"
                "CREATE SCHEMA twins; CREATE TABLE twins.items (sku text, extra integer);"
                "DO $$ BEGIN FOR i IN 1.." +
                std::to_string(kBulkTables) +
                " LOOP "
                "EXECUTE format('CREATE TABLE bulk.t%s (a integer, b text, c date)', lpad(i::text, 4, '0')); "
                "END LOOP; END $$;"
                "GRANT USAGE ON SCHEMA sales, hr, fgmeta, bulk, twins TO fgmeta;");
  }
  // Goes in the reverse order of creation, since the data source in config_ points at the socket
  // folder of server_.
  static void TearDownTestSuite() {
    delete config_;
    delete server_;
    config_ = nullptr;
    server_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so no test reaches a null config_ or
    // a server that never started.
    ASSERT_TRUE(started_) << server_->error();
    MetaDataTest::SetUp();
  }

  static inline PgTestServer* server_ = nullptr;
  static inline OdbcTestConfig* config_ = nullptr;
  static inline bool started_ = false;

  // The name is a search pattern, so "fgm%" and "%s" work as well as a whole name. The other
  // options keep their defaults.
  static Options schema(const std::string& name) {
    Options options;
    options.schemaFilter = name;
    return options;
  }
  // The server processes of the role's sessions.
  static std::vector<pid_t> backends() {
    std::vector<pid_t> pids;
    // The filter on the role leaves out the sessions of other users, such as postgres.
    const std::string list =
        server_->psql("SELECT pid FROM pg_stat_activity WHERE usename = '" + std::string(kRole) + "'");
    size_t start = 0;
    // One process id stands on each line, and the last line may lack its line break: "412\n415"
    // gives 412, then 415 and the break out of the loop. Empty output gives an empty list, which
    // the tests take as a closed connection.
    while (start < list.size()) {
      const size_t end = list.find('\n', start);
      pids.push_back(static_cast<pid_t>(std::stol(list.substr(start, end - start))));
      if (end == std::string::npos) break;
      start = end + 1;
    }
    return pids;
  }
  // Stops the one session of the role once the fetch has published a few tables.
  static pid_t stopTheFetchsSession(IMetaDataCache* cache) {
    // Three published tables show that the connect is over and the listing has begun, while the
    // bulk tables still leave it plenty to do. The caller must have started an unfiltered fetch
    // for that.
    EXPECT_TRUE(waitFor([&] { return fetchedTables(cache) >= 3; })) << "the fetch never got going";
    const std::vector<pid_t> pids = backends();
    EXPECT_EQ(pids.size(), 1u);
    // Callers must check for 0 before they signal the process: kill with 0 goes to the whole
    // process group of the test. More than one session would leave it open which of them serves
    // the fetch.
    if (pids.size() != 1) return 0;
    // A stopped process keeps its socket open but answers nothing, so the worker's database call
    // blocks instead of failing. The caller has to send SIGCONT, or the fetch and everything that
    // waits for it hang.
    kill(pids[0], SIGSTOP);
    return pids[0];
  }
};

// The driver gives no remarks, long as they may be in the server's comments.
TEST_F(PgFetch, SchemasTablesViewsAndColumns) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  // The filter keeps the bulk tables out, so this fetch is short and its counts are fixed.
  fetch(cache.get(), schema("sales"));
  EXPECT_EQ(errorMessage(cache.get()), "");
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_THAT(shot.catalogs, ElementsAre("fgtest"));
  EXPECT_THAT(shot.schemas, ElementsAre("fgtest|sales"));
  // The fields are catalog, schema, name, type and remarks. The last one is empty for orders too,
  // although the server holds a comment for it, and the sequence sales.numbers is not listed.
  EXPECT_THAT(shot.tables,
              ElementsAre("fgtest|sales|big_orders|VIEW|", "fgtest|sales|items|TABLE|", "fgtest|sales|orders|TABLE|"));
  // The types are the server's own names, so a column declared integer comes back as int4. One
  // column each for big_orders and items and two for orders make the 4 counted below.
  EXPECT_THAT(shot.columns,
              ElementsAre("big_orders|id|int4|", "items|sku|text|", "orders|id|int4|", "orders|note|varchar|"));
  EXPECT_EQ(fetchedTables(cache.get()), 3);
  EXPECT_EQ(fetchedColumns(cache.get()), 4);
}

TEST_F(PgFetch, ItemFindsTheFirstOfAName) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  // The pattern takes the schemas whose names end in s, here sales and twins. Both have a table
  // called items, which gives the lookup by name two candidates; three tables and one make the
  // count of 4.
  fetch(cache.get(), schema("%s"));
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_THAT(shot.schemas, ElementsAre("fgtest|sales", "fgtest|twins"));
  ComPtr<ITableCollection> tables;
  ASSERT_EQ(cache->get_Tables(tables.put()), S_OK);
  ASSERT_EQ(countOf(tables.get()), 4);
  ComPtr<ITable> items;
  ASSERT_EQ(tables->Item(Bstr("items"), items.put()), S_OK);
  ASSERT_TRUE(items);
  EXPECT_EQ(read(items.get(), &ITable::get_Schema), "sales") << "the one listed first";
  // The name must match exactly: another case, a beginning of the name, an empty text or a
  // trailing blank finds nothing. A miss is S_OK with a null object, not an error.
  for (const char* other : {"ITEMS", "item", "", "items "}) {
    ComPtr<ITable> none;
    EXPECT_EQ(tables->Item(Bstr(other), none.put()), S_OK);
    EXPECT_FALSE(none) << other;
  }
  ComPtr<ITable> again;
  ASSERT_EQ(tables->Item(Bstr("items"), again.put()), S_OK);
  EXPECT_EQ(again.get(), items.get()) << "items are the collection's own objects";
  ComPtr<IColumnCollection> columns;
  ASSERT_EQ(items->get_Columns(columns.put()), S_OK);
  ComPtr<IColumn> sku;
  ASSERT_EQ(columns->Item(Bstr("sku"), sku.put()), S_OK);
  ASSERT_TRUE(sku);
  EXPECT_EQ(read(sku.get(), &IColumn::get_Type), "text");
  ComPtr<ISchemaCollection> schemas;
  ASSERT_EQ(cache->get_Schemas(schemas.put()), S_OK);
  ComPtr<ISchema> twins;
  ASSERT_EQ(schemas->Item(Bstr("twins"), twins.put()), S_OK);
  ASSERT_TRUE(twins);
  EXPECT_EQ(read(twins.get(), &ISchema::get_Catalog), "fgtest");
  ComPtr<ICatalogCollection> catalogs;
  ASSERT_EQ(cache->get_Catalogs(catalogs.put()), S_OK);
  ComPtr<ICatalog> catalog;
  ASSERT_EQ(catalogs->Item(Bstr("fgtest"), catalog.put()), S_OK);
  EXPECT_TRUE(catalog);

  // An enumerator is a snapshot that outlives the cache's collections.
  ComPtr<IUnknown> enumerator;
  ASSERT_EQ(tables->get__NewEnum(enumerator.put()), S_OK);
  tables.reset();
  EXPECT_EQ(cache->FlushCache(), S_OK);
  ComPtr<IEnumVARIANT> walk = queryAs<IEnumVARIANT>(enumerator.get(), IID_IEnumVARIANT);
  // Skipping the three tables of sales leaves twins.items as the fourth, even though the
  // collection was released and the cache flushed in between.
  EXPECT_EQ(walk->Skip(3), S_OK);
  VARIANT last;
  VariantInit(&last);
  ULONG fetched = 0;
  ASSERT_EQ(walk->Next(1, &last, &fetched), S_OK);
  ASSERT_EQ(last.vt, VT_DISPATCH);
  // The table is queried before VariantClear gives up the variant's own reference to it.
  ComPtr<ITable> lastTable = queryAs<ITable>(last.pdispVal, IID_ITable);
  VariantClear(&last);
  EXPECT_EQ(read(lastTable.get(), &ITable::get_Schema), "twins");
}

TEST_F(PgFetch, FiltersAndLimits) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  struct Case {
    const char* name;
    Options options;
    std::vector<std::string> tables;
  };
  Options unqualified;
  unqualified.unqualifiedOnly = true;
  Options limited = schema("bulk");
  limited.tableLimit = 4;
  // Rows of other schemas, such as the thousand in bulk, must not use up the limit of 1. If they
  // did, the fetch could stop before it came to fgmeta.mine.
  Options unqualifiedLimited;
  unqualifiedLimited.unqualifiedOnly = true;
  unqualifiedLimited.tableLimit = 1;
  Options otherCatalog = schema("hr");
  otherCatalog.catalogFilter = "fgtest";
  const Case cases[] = {
      {"schema filter", schema("hr"), {"fgtest|hr|staff|TABLE|"}},
      {"schema pattern", schema("fgm%"), {"fgtest|fgmeta|mine|TABLE|"}},
      {"catalog filter", otherCatalog, {"fgtest|hr|staff|TABLE|"}},
      {"unqualified: the user's own schema", unqualified, {"fgtest|fgmeta|mine|TABLE|"}},
      {"limit counts passing rows only", unqualifiedLimited, {"fgtest|fgmeta|mine|TABLE|"}},
      {"limit",
       limited,
       {"fgtest|bulk|t0001|TABLE|", "fgtest|bulk|t0002|TABLE|", "fgtest|bulk|t0003|TABLE|",
        "fgtest|bulk|t0004|TABLE|"}},
      {"no such schema", schema("nosuch"), {}},
  };
  // Each case is copied because refresh is set on it. The source and the user stay the same
  // throughout, so without refresh a case could be answered from the fetch before it.
  for (Case c : cases) {
    c.options.refresh = true;
    fetch(cache.get(), c.options);
    EXPECT_EQ(errorMessage(cache.get()), "") << c.name;
    EXPECT_EQ(snapshotOf(cache.get()).tables, c.tables) << c.name;
  }
  // The last case matched no table, so a count of 0 also shows that the counter starts again with
  // each fetch instead of adding up.
  EXPECT_EQ(fetchedColumns(cache.get()), 0);
}

TEST_F(PgFetch, ConnectionFailuresEndInTheDriversText) {
  struct Case {
    const char* dsn;
    const char* password;
    const char* text;
  } cases[] = {
      {"fgPg", "A;B=C{D}E", "password authentication failed"},
      {"fgPg", "a", "password authentication failed"},
      {"fgNoSuchSource", kPassword, "Data source name not found"},
  };
  for (const Case& c : cases) {
    connectTo(cache.get(), c.dsn, kRole, c.password);
    fetch(cache.get(), schema("hr"));
    const std::string error = errorMessage(cache.get());
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
    EXPECT_EQ(error.find(kPassword), std::string::npos) << "the password is never shown";
    EXPECT_FALSE(isCached(cache.get(), c.dsn, kRole));
    // A failed connect still leaves collections that can be read, empty rather than null.
    const Snapshot shot = snapshotOf(cache.get());
    EXPECT_TRUE(shot.hasTables);
    EXPECT_THAT(shot.tables, IsEmpty());
  }
}

// Without a login time-out the connect would wait for ever, and with it a cancel.
TEST_F(PgFetch, AServerThatNeverAnswersEndsTheConnectAtTheLoginTimeOut) {
  using platform::Registry;
  // The setting is stored for the whole machine, not in the cache object, and has to be there
  // before the fetch connects. Its value of 1 second lies well below the 10 seconds checked in the
  // loop.
  ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, UFCProductKey::getPath(), "Metadata Login Timeout Seconds",
                               1),
            Registry::Success);
  const SilentListener silent;
  Options refresh;
  refresh.refresh = true;
  for (const bool cancel : {false, true}) {
    // The connect string overrides the server and port of the source, so the same source name
    // leads to the listener instead of PostgreSQL.
    connectTo(cache.get(), "fgPg", kRole, kPassword, "Servername=127.0.0.1;Port=" + std::to_string(silent.port()));
    const auto before = std::chrono::steady_clock::now();
    populate(cache.get(), refresh);
    if (cancel) {
      EXPECT_EQ(cache->put_Cancel(VARIANT_TRUE), S_OK);
    }
    // The wait is longer than the default time-out of 15 seconds. If the setting were ignored, the
    // fetch would still end within it and the 10 second check would be the one to fail.
    ASSERT_TRUE(waitComplete(cache.get(), 20s)) << "cancel " << cancel;
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s) << "the setting, not the default of 15 s";
    const std::string error = errorMessage(cache.get());
    if (cancel) {
      EXPECT_EQ(error, "") << "a cancelled fetch records no error";
    } else {
      EXPECT_NE(error.find("timeout expired"), std::string::npos) << error;
    }
    EXPECT_FALSE(isCached(cache.get(), "fgPg", kRole));
  }
}

TEST_F(PgFetch, CancelOnAStoppedServerEndsAtTheNextCheckAndIsNotCached) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  // No filter is given, so the fetch has all the bulk tables before it when the server is stopped.
  populate(cache.get());
  const pid_t session = stopTheFetchsSession(cache.get());
  ASSERT_NE(session, 0);
  // The worker is inside a database call: nothing the client calls waits for it.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(cache->put_Cancel(VARIANT_TRUE), S_OK);
  EXPECT_FALSE(fetchComplete(cache.get()));
  EXPECT_TRUE(isCached(cache.get(), "fgPg", kRole)) << "a running fetch counts as cached";
  EXPECT_FALSE(snapshotOf(cache.get()).hasTables) << "nothing is given out before the fetch is complete";
  EXPECT_EQ(errorMessage(cache.get()), "");
  // The count is taken while the server stands still. Once it goes on, the call in progress may
  // still complete one more table before the worker sees the cancel, hence the tolerance of one
  // below.
  const int32_t tables = fetchedTables(cache.get());
  EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
  // Without this the worker would stay in its database call, since the cancel does not break that
  // call off.
  kill(session, SIGCONT);
  ASSERT_TRUE(waitComplete(cache.get(), 5s));
  EXPECT_EQ(errorMessage(cache.get()), "") << "a cancel records no error";
  EXPECT_LE(fetchedTables(cache.get()), tables + 1);
  EXPECT_FALSE(isCached(cache.get(), "fgPg", kRole)) << "a cancelled fetch does not count as cached";
  const Snapshot shot = snapshotOf(cache.get());
  EXPECT_TRUE(shot.hasTables) << "what it read can still be read";
  EXPECT_GE(shot.tables.size(), 3u);
  EXPECT_LT(shot.tables.size(), static_cast<size_t>(kBulkTables));
  // The server process ends some time after the client has disconnected, so the check polls
  // instead of looking once.
  EXPECT_TRUE(waitFor([&] { return backends().empty(); }, 10s)) << "the connection was closed";
}

TEST_F(PgFetch, AServerThatGoesAwayEndsTheFetchWithItsErrors) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  populate(cache.get());
  ASSERT_TRUE(waitFor([&] { return fetchedTables(cache.get()) >= 3; }));
  // Unlike a stopped server, an ended session makes the pending call fail, so the fetch must
  // complete without a cancel. The exact text is left open and only has to be there.
  server_->terminateBackends("fgtest");
  ASSERT_TRUE(waitComplete(cache.get(), 30s));
  EXPECT_NE(errorMessage(cache.get()), "");
  EXPECT_FALSE(isCached(cache.get(), "fgPg", kRole));
}

TEST_F(PgFetch, TheLastReleaseDuringAFetchWaitsForTheCallInProgressOnly) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  populate(cache.get());
  const pid_t session = stopTheFetchsSession(cache.get());
  ASSERT_NE(session, 0);
  // The release blocks until the worker is out of its database call, so it runs on a thread of its
  // own while this one wakes the server. The order of the two does not matter: the release ends
  // once the server answers again.
  auto released = std::async(std::launch::async, [&] { cache.reset(); });
  kill(session, SIGCONT);
  // The time limit bounds this check only. The future comes from std::async, so its destructor
  // still waits for the release to finish.
  ASSERT_EQ(released.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(waitFor([&] { return backends().empty(); }, 10s));
}

TEST_F(PgFetch, ASecondPopulateCancelsTheRunningFetchAndWaitsForIt) {
  connectTo(cache.get(), "fgPg", kRole, kPassword);
  populate(cache.get());
  const pid_t session = stopTheFetchsSession(cache.get());
  ASSERT_NE(session, 0);
  // The second populate waits for the first worker, which the stopped server holds up. Called on
  // this thread, it would never get to the SIGCONT. Refresh is not set, so an answer from the
  // first fetch would show up as bulk tables in the list below.
  auto second = std::async(std::launch::async, [&] { populate(cache.get(), schema("hr")); });
  kill(session, SIGCONT);
  ASSERT_EQ(second.wait_for(10s), std::future_status::ready);
  // Hands on an exception of the other thread, if there was one, before the cache is used here
  // again.
  second.get();
  ASSERT_TRUE(waitComplete(cache.get()));
  EXPECT_EQ(errorMessage(cache.get()), "");
  EXPECT_THAT(snapshotOf(cache.get()).tables, ElementsAre("fgtest|hr|staff|TABLE|"))
      << "the first fetch was cancelled, so the second one went to the database";
  EXPECT_TRUE(isCached(cache.get(), "fgPg", kRole));
}

}  // namespace
}  // namespace mdtest
