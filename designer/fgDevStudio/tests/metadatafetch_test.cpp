// The metadata fetch and tree through the real metadata cache server: node keys and levels of a
// SQLite file and of a throw-away PostgreSQL server (one schema, two schemas), columns on and
// off, and the rules of the fetch (no name, Fetch off, forced, cached, failed, cancelled, a
// server that never answers) with the progress window and the error dialog scripted; the
// metadata filter's options as its controls load and give them back, and their storing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <chrono>

#include "FgAutoMetaDataCacheLib.h"
#include "OdbcScratch.h"
#include "PgTestServer.h"
#include "ShellTestSupport.h"
#include "SilentListener.h"
#include "designer_fixture.h"
#include "editors/metadata/clsMetadataFilter.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "forms/frmError.h"
#include "platform/qtapplication.h"
#include "shell/clsSettings.h"
#include "shell/modODBCUtility.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;
using platform::ComPtr;
using shelltest::Registry;

// Bound before any test runs. The suite keeps both the SQLite file and the ODBC source list in
// this folder.
const odbcscratch::Folder& scratch = odbcscratch::folder();

// Removes an old file first, as CREATE TABLE would fail on tables left in it. It returns void
// because the fatal assertions need that.
void makeSqlite(const std::string& path, const std::string& statements) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error);
  // The message is copied before sqlite3_free releases it, and the database is closed before the
  // result is asserted, so a failed statement leaves nothing open. Freeing a null pointer does
  // nothing.
  const std::string why = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << why;
}

// Lists the nodes in tree order, parents before children, with two blanks for each level: a column
// under a table at the root gets two, one under a schema's table four. A node of another class
// shows as "?", which makes the comparison fail instead of crashing.
Lines linesOf(QTreeWidget& tree) {
  Lines lines;
  for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent()) ++depth;
    auto* node = dynamic_cast<clsMetadataTreeItem*>(*it);
    lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + (node ? node->Key() : "?"));
  }
  return lines;
}

// A test stores options in settings_, calls fetch(), and compares events_ with the modal forms it
// expects; tree() then shows what the cache holds. The PostgreSQL server and the ODBC sources
// serve the whole suite, while cache and settings are new for each test, so nothing is cached at
// its start.
class MetadataFetch : public shelltest::ShellTest {
 protected:
  static void SetUpTestSuite() {
    ASSERT_EQ(platform::comtest::regsvr(FG_PROGRAMS_DIR "/libfgwAutoMetaDataCache.so", ""), 0);
    pg_ = new PgTestServer;
    started_ = pg_->start();
    // A server that did not start is not an error here: the SQLite tests run without it, and the
    // test that needs its tables asserts started_ itself.
    if (started_) {
      pg_->psql(
          "CREATE SCHEMA sales; CREATE TABLE sales.orders (id integer, note text); CREATE TABLE sales.items (sku text);"
          "CREATE SCHEMA shop; CREATE TABLE shop.items (sku text, price numeric);");
    }
    // The doubled quote inside a quoted SQL name stands for one quote, so the second table is
    // named we"ird. The tree keys show it with that single quote.
    makeSqlite(scratch.file("shop.db"),
               "CREATE TABLE customers (id INTEGER, name TEXT); CREATE TABLE \"we\"\"ird\" (x INTEGER);");
    // Every source is there before the driver manager's first look.
    scratch.write("odbc.ini", "[ODBC Data Sources]\nShop=SQLite3\nfgPg=PostgreSQL Unicode\n\n[Shop]\nDriver=SQLite3\n"
                              "Database=" + scratch.file("shop.db") + "\n\n[fgPg]\nDriver=PostgreSQL Unicode\n"
                              "Servername=" + (started_ ? pg_->socketFolder() : std::string("/nowhere")) +
                              "\nPort=5432\nDatabase=postgres\n");
  }
  // The server is held by a plain static pointer, so it has to be deleted here once the last test
  // is done.
  static void TearDownTestSuite() {
    delete pg_;
    pg_ = nullptr;
  }
  void SetUp() override {
    ShellTest::SetUp();
    platform::msgbox::setBackend(user_);
    cache_ = platform::comtest::create<IMetaDataCache>(CLSID_MetaDataCache, IID_IMetaDataCache);
    ASSERT_TRUE(cache_);
    // Every modal form is answered: the progress window by waiting for its end (or by Cancel),
    // the error dialog by noting its message and details.
    for (int i = 0; i < 8; ++i) user_->formActions.push_back([this](QDialog& form) { answer(form); });
  }
  // The cache object is released before the base class takes down what its own set-up made.
  void TearDown() override {
    cache_.reset();
    platform::msgbox::setBackend(nullptr);
    ShellTest::TearDown();
  }

  // Runs inside the modal call of FetchMetadata, once for each form, and each call uses up one of
  // the eight queued actions. What it notes in events_ is what the tests compare after fetch()
  // returns.
  void answer(QDialog& form) {
    if (auto* progress = dynamic_cast<frmFetchingProgress*>(&form)) {
      if (silent_ != nullptr) {
        // Cancel is pressed only once the listener has a connection, so the cancel really meets a
        // fetch that is waiting inside its connect.
        EXPECT_TRUE(silent_->takeConnection(10s)) << "the fetch is inside its connect";
        const auto pressed = std::chrono::steady_clock::now();
        progress->cmdCancel->click();
        EXPECT_TRUE(platform::test::waitUntil([&] { return progress->isHidden(); }, 20s));
        afterCancel_ = std::chrono::steady_clock::now() - pressed;
        // Starts as true, so a call that wrote nothing would fail the check. False shows that the
        // window closed while the fetch was still going on.
        VARIANT_BOOL complete = VARIANT_TRUE;
        EXPECT_EQ(cache_->get_FetchComplete(&complete), S_OK);
        EXPECT_EQ(complete, VARIANT_FALSE) << "the window did not wait for the driver";
      } else {
        EXPECT_TRUE(platform::test::waitUntil([&] { return progress->isHidden(); }, 20s)) << "the fetch ended";
      }
      // Read after the window has hidden itself, so the labels hold the final counts: "progress 2
      // 3" is two tables and three columns.
      events_.push_back("progress " + progress->stbTables->text().toStdString() + " " +
                        progress->stbColumns->text().toStdString());
    } else if (auto* error = dynamic_cast<frmError*>(&form)) {
      events_.push_back("error " + error->lblError->text().toStdString());
      details_ = error->rtfDetails->toPlainText().toStdString();
    } else {
      // Noted instead of ignored, so a form that nobody expected makes the comparison of events_
      // fail.
      events_.push_back("unexpected " + form.windowTitle().toStdString());
    }
  }

  // Clears events_ first, so the list covers this one fetch. Note the order: connect is the last
  // parameter here but goes before refresh and force in the call. refresh drops what is cached,
  // while force fetches even where the stored options switch fetching off.
  bool fetch(std::string dsn, std::string user = "", bool refresh = false, bool force = false,
             std::string connect = "") {
    events_.clear();
    std::string password;
    return modODBCUtility::FetchMetadata(*cache_.get(), settings_, dsn, user, password, connect, refresh, force);
  }
  // Builds the tree in a view of its own from what the cache holds now; it starts no fetch.
  Lines tree(bool columns) {
    QTreeWidget view;
    modODBCUtility::FillMetadataTree(*cache_.get(), view, columns);
    return linesOf(view);
  }

  static inline PgTestServer* pg_ = nullptr;
  static inline bool started_ = false;
  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  ComPtr<IMetaDataCache> cache_;
  clsSettings settings_;
  std::vector<std::string> events_;
  std::string details_;
  SilentListener* silent_ = nullptr;  // cancels the progress window once its fetch connects there
  std::chrono::steady_clock::duration afterCancel_{};
};

TEST_F(MetadataFetch, SqliteTablesAreRootNodesWithOrWithoutTheirColumns) {
  ASSERT_TRUE(fetch("Shop"));
  // The two tables have three columns together: id and name, and x.
  EXPECT_EQ(events_, Lines{"progress 2 3"}) << "the counts of the last tick";
  EXPECT_EQ(tree(true), (Lines{"\"customers\"", "  \"customers\".\"id\"", "  \"customers\".\"name\"", "\"we\"ird\"",
                               "  \"we\"ird\".\"x\""}));
  EXPECT_EQ(tree(false), (Lines{"\"customers\"", "\"we\"ird\""}));

  // tree() throws its view away, so a second one is filled here for the picture and for the check
  // of the object behind a node.
  QTreeWidget view;
  modODBCUtility::FillMetadataTree(*cache_.get(), view, true);
  view.setHeaderHidden(true);
  view.expandAll();
  view.resize(220, 140);
  EXPECT_TRUE(view.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/metadata_tree.png")));
  auto* node = dynamic_cast<clsMetadataTreeItem*>(view.topLevelItem(0));
  ASSERT_NE(node, nullptr);
  ComPtr<ITable> table;
  // Goes through QueryInterface, because the node's tag has to be the table object itself and not
  // just something with the same name.
  ASSERT_EQ(node->Tag()->QueryInterface(IID_ITable, reinterpret_cast<void**>(table.put())), S_OK)
      << "a table node holds its table object";
  EXPECT_EQ(platform::comtest::read(table.get(), &ITable::get_Name), "customers");
}

TEST_F(MetadataFetch, PostgresWithOneSchemaAndWithTwo) {
  ASSERT_TRUE(started_) << pg_->error();
  // With the schema filter on sales only items (sku) and orders (id, note) are fetched: two tables
  // and three columns. The limit 0 cuts nothing off.
  settings_.SetMetadataOptions("fgPg", true, false, 0, "", "sales");
  ASSERT_TRUE(fetch("fgPg", "postgres"));
  EXPECT_EQ(events_, Lines{"progress 2 3"});
  EXPECT_EQ(tree(true), (Lines{"\"items\"", "  \"items\".\"sku\"", "\"orders\"", "  \"orders\".\"id\"",
                               "  \"orders\".\"note\""}))
      << "one catalog and one schema: tables at the root";

  settings_.SetMetadataOptions("fgPg", true, false, 0, "", "");
  // The refresh is needed: without it the cached metadata of sales alone would be shown again,
  // whatever the options now say.
  ASSERT_TRUE(fetch("fgPg", "postgres", true));
  // A schema's key names its catalog; the tables' keys name only the levels shown.
  EXPECT_EQ(tree(false), (Lines{"\"postgres\".\"sales\"", "  \"sales\".\"items\"", "  \"sales\".\"orders\"",
                                "\"postgres\".\"shop\"", "  \"shop\".\"items\""}));
  EXPECT_EQ(tree(true)[2], "    \"sales\".\"items\".\"sku\"");
}

TEST_F(MetadataFetch, NoNameOrFetchSwitchedOffFetchesNothingUnlessForced) {
  EXPECT_FALSE(fetch(""));
  // The return value alone would not show that the cache was left alone, so its source name is
  // read as well.
  EXPECT_EQ(platform::comtest::read(cache_.get(), &IMetaDataCache::get_DSN), "") << "the cache is not touched";
  settings_.SetMetadataOptions("Shop", false, false, 0, "", "");
  EXPECT_FALSE(fetch("Shop"));
  EXPECT_EQ(platform::comtest::read(cache_.get(), &IMetaDataCache::get_DSN), "");
  EXPECT_TRUE(events_.empty());
  // The stored options still switch fetching off for this source; force overrides them for this
  // one call.
  EXPECT_TRUE(fetch("Shop", "", false, true)) << "the wizard's fetch is forced";
  EXPECT_EQ(events_, Lines{"progress 2 3"});
  EXPECT_EQ(tree(false).size(), 2u);
}

TEST_F(MetadataFetch, CachedMetadataShowsNoWindowAndKeepsItsTreeUntilRefreshed) {
  ASSERT_TRUE(fetch("Shop"));
  // A limit of one table is stored while two are already cached, which makes it visible whether a
  // later fetch really read the source again.
  settings_.SetMetadataOptions("Shop", true, false, 1, "", "");
  ASSERT_TRUE(fetch("Shop"));
  EXPECT_TRUE(events_.empty()) << "no progress window for cached metadata";
  EXPECT_EQ(tree(false).size(), 2u) << "the new limit is not applied without a flush";
  ASSERT_TRUE(fetch("Shop", "", true));
  // One table, customers, with its two columns: the new limit counts only now that the refresh has
  // emptied the cache.
  EXPECT_EQ(events_, Lines{"progress 1 2"});
  EXPECT_EQ(tree(false), Lines{"\"customers\""});
}

TEST_F(MetadataFetch, AFailedFetchIsToldEachTimeAndFetchedAgain) {
  // Two rounds, because a failed fetch must not count as cached: the second one has to show the
  // progress window and the error again.
  for (int opening = 1; opening <= 2; ++opening) {
    EXPECT_TRUE(fetch("NoSuchSource")) << "the caller fills the tree all the same";
    EXPECT_EQ(events_, (Lines{"progress 0 0", "error Failed to load database metadata."})) << opening;
    // Only a fragment is looked for, since the full wording comes from the ODBC side.
    EXPECT_NE(details_.find("not found"), std::string::npos) << details_;
    EXPECT_TRUE(tree(true).empty());
  }
}

TEST_F(MetadataFetch, CancelEndsTheWaitOnAServerThatNeverAnswers) {
  // The timeout is stored before the first fetch. It has to be clearly longer than the window
  // takes to close after Cancel, as answer() expects the fetch to be still unfinished at that
  // moment.
  ASSERT_EQ(Registry::setDword(Registry::Hive::LocalMachine, shelltest::productKey(), "Metadata Login Timeout Seconds",
                               6),
            Registry::Success);
  SilentListener silent;
  // From here on answer() presses Cancel instead of waiting for the end. The pointer to this local
  // does not outlive it in use, as every test gets a fixture of its own.
  silent_ = &silent;
  for (int opening = 1; opening <= 2; ++opening) {
    // The connect string sends the fgPg source to the silent listener's port in place of the real
    // server.
    EXPECT_TRUE(fetch("fgPg", "postgres", false, false, "Servername=127.0.0.1;Port=" + std::to_string(silent.port())));
    EXPECT_EQ(events_, Lines{"progress 0 0"}) << opening << ": a cancel reports nothing, and is fetched again";
    // The window does not vanish at the press: it first gives the fetch time to stop by itself.
    EXPECT_GT(afterCancel_, 1500ms) << "the window gave the fetch its ticks to stop";
    EXPECT_TRUE(tree(true).empty());
  }
}

using Filter = clsMetadataFilter;

TEST_F(MetadataFetch, FilterControlsLoadTheStoredOptionsAndGiveThemBackAsTheyStand) {
  Filter filter;
  // Values unlike the defaults are set first, so the checks below prove that Load overwrote them.
  filter.chkFetchMetadata = false;
  filter.txtTableLimit = "9";
  filter.Load(Filter::Read(settings_, "Shop"));
  EXPECT_TRUE(filter.chkFetchMetadata) << "defaults where nothing is stored";
  EXPECT_FALSE(filter.chkUnqualifiedMetadata);
  EXPECT_EQ(filter.txtTableLimit, "0");
  // Joined with a bar so that one comparison shows both filters to be empty.
  EXPECT_EQ(filter.txtCatalogFilter + "|" + filter.txtSchemaFilter, "|");

  struct EnabledCase {
    bool fetch, unqualified;
    Filter::Enabled expected;
  };
  // Unqualified names switch off the last two controls, and a cleared Fetch switches off all four,
  // whether unqualified is set or not.
  const EnabledCase states[] = {
      {true, false, {true, true, true, true}},
      {true, true, {true, true, false, false}},
      {false, false, {false, false, false, false}},
      {false, true, {false, false, false, false}},
  };
  for (const EnabledCase& c : states) {
    filter.chkFetchMetadata = c.fetch;
    filter.chkUnqualifiedMetadata = c.unqualified;
    EXPECT_EQ(filter.UpdateControls(), c.expected) << c.fetch << c.unqualified;
  }

  // In the order fetch, unqualified, table limit, catalog filter, schema filter. Unqualified is
  // on, so the filters are disabled and must still come back from Apply.
  const Filter::Options stored{true, true, 250, "main", "dbo"};
  struct ApplyCase {
    const char* what;
    void (*edit)(Filter&);
    Filter::Options expected;
  };
  const ApplyCase edits[] = {
      {"Fetch cleared keeps the other values", [](Filter& f) { f.chkFetchMetadata = false; },
       {false, true, 250, "main", "dbo"}},
      {"filters disabled by unqualified are given back as typed, blanks and all",
       [](Filter& f) { f.txtSchemaFilter = " sa "; }, {true, true, 250, "main", " sa "}},
      {"an empty limit is 0", [](Filter& f) { f.txtTableLimit = ""; }, {true, true, 0, "main", "dbo"}},
      {"leading zeros are dropped", [](Filter& f) { f.txtTableLimit = "00120"; }, {true, true, 120, "main", "dbo"}},
  };
  for (const ApplyCase& c : edits) {
    // Stored anew for each case, so that every edit starts from the same options.
    settings_.SetMetadataOptions("DMS:Stock", stored.fetch, stored.fetchUnqualified, stored.tableLimit,
                                 stored.catalogFilter, stored.schemaFilter);
    Filter edited;
    edited.Load(Filter::Read(settings_, "DMS:Stock"));
    c.edit(edited);
    EXPECT_EQ(edited.Apply(), c.expected) << c.what;
  }
  // A letter after digits, a sign, and ten digits. The last would still fit a 32-bit int, so it is
  // refused for its length and not for overflowing. Apply throws; it does not fall back to 0 or
  // cut the text.
  for (const char* pasted : {"12a", "-5", "1234567890"}) {
    Filter edited;
    edited.txtTableLimit = pasted;
    EXPECT_THROW(edited.Apply(), std::invalid_argument) << pasted;
  }
}

TEST_F(MetadataFetch, StoredFilterOptionsReachTheNextFetchOfThatSourceAndUser) {
  // Fetched twice for user sa: the second call shows no window, which proves that this source and
  // user are cached before the filter is stored.
  ASSERT_TRUE(fetch("Shop", "sa"));
  ASSERT_EQ(tree(false).size(), 2u);
  ASSERT_TRUE(fetch("Shop", "sa"));
  ASSERT_TRUE(events_.empty()) << "cached";
  // The cache's current source is another one when the filter is stored.
  ASSERT_TRUE(fetch("NoSuchSource", "other"));
  const Filter::Options limited{true, false, 1, "", ""};
  // Storing has to do two things: write the options to the settings and flush the cached metadata
  // of Shop for sa, although the cache now stands on another source.
  Filter::Store(settings_, *cache_.get(), "Shop", "sa", limited);
  EXPECT_EQ(Filter::Read(settings_, "Shop"), limited);
  // No refresh is asked for, so the progress window below can only come from the flush in Store.
  ASSERT_TRUE(fetch("Shop", "sa"));
  EXPECT_EQ(events_, Lines{"progress 1 2"}) << "flushed, so fetched again with the new limit";
  EXPECT_EQ(tree(false), Lines{"\"customers\""});
}

}  // namespace
