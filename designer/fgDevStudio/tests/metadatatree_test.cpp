// The metadata tree's levels and keys from metadata lists made by hand (two catalogs, parents
// that are missing, collections that are missing), and the progress window's rules against a
// fetch double: the counts every tick, the end once complete, the bound after Cancel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <chrono>
#include <stdexcept>

#include "designer_fixture.h"
#include "editors/metadata/clsFetchingProgress.h"
#include "editors/metadata/clsMetadataTreeBuilder.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/clsMetadataTreeView.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "platform/qtapplication.h"

namespace {

using Builder = clsMetadataTreeBuilder;
using Lines = std::vector<std::string>;

// Every node in tree order as its key, indented two blanks per level, with its picture.
Lines linesOf(QTreeWidget& tree) {
  // The iterator walks parents before their children, so a flat list with indentation pins both
  // order and nesting. A node that is not a clsMetadataTreeItem comes out as "? 0", so a foreign
  // node left in the tree fails the comparison instead of crashing it.
  Lines lines;
  for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
    int depth = 0;
    // Depth is the number of parents: a column below catalog, schema and table has three and gets
    // six blanks.
    for (QTreeWidgetItem* up = (*it)->parent(); up != nullptr; up = up->parent()) ++depth;
    auto* node = dynamic_cast<clsMetadataTreeItem*>(*it);
    lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + (node ? node->Key() : "?") + " " +
                    std::to_string(node ? node->Picture() : 0));
  }
  return lines;
}

// The column collection made here is present even when it is empty, which is not the same as a
// missing one. The case that needs a missing collection builds its Table directly with
// std::nullopt.
Builder::Table table(const std::string& catalog, const std::string& schema, const std::string& name,
                     std::vector<std::string> columns = {}) {
  Builder::Table made{catalog, schema, name, {}, std::vector<Builder::Column>{}};
  for (const std::string& column : columns) made.columns->push_back({column, {}});
  return made;
}

TEST(MetadataTreeLevels, KeysAndParentsFollowTheLevelsShown) {
  struct Case {
    const char* what;
    Builder::Metadata metadata;
    // Passed to Fill as the wish for column nodes; when false, the columns in the metadata must
    // leave no trace in the tree.
    bool columns;
    Lines expected;
  };
  // A level appears in tree and keys only when there is more than one entry to tell apart. In the
  // first case two catalogs make a level but the single schema "dbo" does not, so the table's key
  // is "c1"."t" and not "c1"."dbo"."t". The number after each key is the picture: 1 catalog, 2
  // schema, 3 table, 4 column. Where the filling ends early, the nodes added before that point
  // stay: with t2 lacking its schema, both schemas and t1 are there, but t3 is not.
  const Case cases[] = {
      {"two catalogs and one schema: tables under their catalogs, keyed without the schema",
       {std::vector<Builder::Catalog>{{"c1", {}}, {"c2", {}}}, std::vector<Builder::Schema>{{"c1", "dbo", {}}},
        std::vector<Builder::Table>{table("c1", "dbo", "t", {"k"}), table("c2", "", "u")}},
       true,
       {"\"c1\" 1", "  \"c1\".\"t\" 3", "    \"c1\".\"t\".\"k\" 4", "\"c2\" 1", "  \"c2\".\"u\" 3"}},
      {"two catalogs and two schemas: every level in the key",
       {std::vector<Builder::Catalog>{{"c1", {}}, {"c2", {}}},
        std::vector<Builder::Schema>{{"c1", "s", {}}, {"c2", "s", {}}},
        std::vector<Builder::Table>{table("c1", "s", "t", {"k"}), table("c2", "s", "t")}},
       true,
       {"\"c1\" 1", "  \"c1\".\"s\" 2", "    \"c1\".\"s\".\"t\" 3", "      \"c1\".\"s\".\"t\".\"k\" 4", "\"c2\" 1",
        "  \"c2\".\"s\" 2", "    \"c2\".\"s\".\"t\" 3"}},
      {"columns are left out when not asked for",
       {std::vector<Builder::Catalog>{}, std::vector<Builder::Schema>{},
        std::vector<Builder::Table>{table("", "", "t", {"k"})}},
       false,
       {"\"t\" 3"}},
      {"a schema level and a table without schema: the filling ends at that table",
       {std::vector<Builder::Catalog>{}, std::vector<Builder::Schema>{{"", "a", {}}, {"", "b", {}}},
        std::vector<Builder::Table>{table("", "a", "t1"), table("", "", "t2"), table("", "b", "t3")}},
       false,
       {"\"a\" 2", "  \"a\".\"t1\" 3", "\"b\" 2"}},
      {"a catalog level and a schema without catalog: the filling ends at that schema",
       {std::vector<Builder::Catalog>{{"c1", {}}, {"c2", {}}},
        std::vector<Builder::Schema>{{"c1", "s", {}}, {"", "s2", {}}, {"c2", "s3", {}}},
        std::vector<Builder::Table>{table("c1", "s", "t")}},
       false,
       {"\"c1\" 1", "  \"c1\".\"s\" 2", "\"c2\" 1"}},
      {"a key that is taken ends the filling",
       {std::vector<Builder::Catalog>{}, std::vector<Builder::Schema>{},
        std::vector<Builder::Table>{table("", "", "t", {"k", "k", "m"}), table("", "", "u")}},
       true,
       {"\"t\" 3", "  \"t\".\"k\" 4"}},
      {"no table collection: the levels above stay",
       {std::vector<Builder::Catalog>{{"c1", {}}, {"c2", {}}}, std::vector<Builder::Schema>{}, std::nullopt},
       false,
       {"\"c1\" 1", "\"c2\" 1"}},
      {"a table without its column collection ends the filling after its node",
       {std::vector<Builder::Catalog>{}, std::vector<Builder::Schema>{},
        std::vector<Builder::Table>{Builder::Table{"", "", "t", {}, std::nullopt}, table("", "", "u")}},
       true,
       {"\"t\" 3"}},
      {"no catalog collection: nothing", {std::nullopt, std::vector<Builder::Schema>{}, std::vector<Builder::Table>{}},
       false, {}},
  };
  for (const Case& c : cases) {
    QTreeWidget tree;
    // A plain item is put in first to prove that Fill empties the tree; if it survived, linesOf
    // would report it as "? 0".
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"left over"}));
    clsMetadataTreeView view(tree);
    view.ResetImages();
    // Lists that do not fit together raise nothing here; the only sign of an early end is which
    // nodes are there, so the whole tree is compared.
    Builder::Fill(c.metadata, view, c.columns);
    EXPECT_EQ(linesOf(tree), c.expected) << c.what;
    EXPECT_FALSE(tree.isHidden()) << c.what << ": shown again whatever stopped the filling";
  }
}

TEST(MetadataTreeLevels, NodesShowTheNamesAndTheirPictures) {
  QTreeWidget tree;
  clsMetadataTreeView view(tree);
  view.ResetImages();
  Builder::Fill({std::vector<Builder::Catalog>{}, std::vector<Builder::Schema>{},
                 std::vector<Builder::Table>{table("", "", "we\"ird", {"a b"})}},
                view, true);
  // Find takes the full key, built from quoted names joined by dots. The quote inside we"ird is
  // not doubled, so code that looks up a key must build it the same way.
  clsMetadataTreeItem* node = clsMetadataTreeView::Find(tree, "\"we\"ird\".\"a b\"");
  ASSERT_NE(node, nullptr) << "a double quote inside a name stays as it is";
  EXPECT_EQ(node->text(0).toStdString(), "a b");
  EXPECT_FALSE(node->icon(0).isNull());
  // Two pixmaps with different cache keys have different contents, which shows that tables and
  // columns do not share one picture.
  EXPECT_TRUE(view.Image(4).cacheKey() != view.Image(3).cacheKey());
  // Pictures are numbered 1 to 4; the numbers on either side, 0 and 5, give a null image rather
  // than a failure.
  EXPECT_TRUE(view.Image(0).isNull());
  EXPECT_TRUE(view.Image(5).isNull());
}

// ---- the progress window

class FakeFetch final : public clsFetchingProgress::Fetch {
 public:
  // The counts are read first each tick.
  int32_t FetchedTables() override { return ++polls * 10; }
  // Uses the poll number that FetchedTables has just raised, so both counts belong to the same
  // tick: the third tick gives 30 tables and 300 columns. Reading the columns first would pair
  // them with the tick before.
  int32_t FetchedColumns() override { return polls * 100; }
  // Stays true from the chosen poll on. Since the poll is counted when the tables are read, a
  // value of 1 is already complete within the first tick.
  bool FetchComplete() override { return polls >= completeAtPoll; }
  void Cancel() override {
    // Counted before the throw, so an attempt that fails is counted too.
    ++cancels;
    if (cancelFails) throw std::runtime_error("cancel failed");
  }
  int completeAtPoll = 1;  // huge: never
  int polls = 0;
  int cancels = 0;
  bool cancelFails = false;
};

// About a thousand million polls, far more than a test makes, and still within the range of int.
constexpr int kNever = 1 << 30;

TEST(FetchingProgress, EndsWhenCompleteOrAFewTicksAfterCancel) {
  struct Case {
    const char* what;
    int completeAtPoll;
    // Cancel comes just before the tick of this number, so that tick is the first one counted
    // towards the bound.
    int cancelBeforeTick;  // 0: never
    bool cancelFails;
    int endsAtTick;        // 0: not within 200 ticks
  };
  // The bound counts ticks from the Cancel on. With Cancel before tick 3, ticks 1 and 2 lie ahead
  // of it and the window ends at 2 + kTicksAfterCancel; with Cancel before tick 1 it ends at
  // kTicksAfterCancel itself. A fetch that completes at poll 4 ends the window at tick 4 without
  // using up the bound.
  const Case cases[] = {
      {"a fetch already complete ends at the first tick", 1, 0, false, 1},
      {"a running fetch is polled until complete", 7, 0, false, 7},
      {"without Cancel the window waits on a fetch that does not end", kNever, 0, false, 0},
      {"a cancelled fetch that stops ends the window at once", 4, 3, false, 4},
      {"a cancelled fetch that does not stop ends it after its ticks", kNever, 3,
       false, 2 + clsFetchingProgress::kTicksAfterCancel},
      {"a cancel that fails to reach the fetch still bounds the wait", kNever, 1, true,
       clsFetchingProgress::kTicksAfterCancel},
  };
  for (const Case& c : cases) {
    FakeFetch fetch;
    fetch.completeAtPoll = c.completeAtPoll;
    fetch.cancelFails = c.cancelFails;
    clsFetchingProgress progress(fetch);
    int endedAt = 0;
    // The 200 ticks have to exceed the latest expected end, 2 + kTicksAfterCancel, or a working
    // bound would look like an endless wait.
    for (int tick = 1; tick <= 200 && endedAt == 0; ++tick) {
      if (tick == c.cancelBeforeTick) {
        if (c.cancelFails) {
          // The failure reaches the caller, yet the wait is bounded and Cancelled() is true
          // afterwards, so the cancel must be noted before the fetch is called or in spite of its
          // failure.
          EXPECT_THROW(progress.Cancel(), std::runtime_error) << c.what;
        } else {
          progress.Cancel();
        }
      }
      if (progress.Tick()) endedAt = tick;
    }
    EXPECT_EQ(endedAt, c.endsAtTick) << c.what;
    // Each tick polls once, so an end at tick 7 shows 70 tables and 700 columns. This fails if the
    // last tick ends the window without taking over its counts.
    EXPECT_EQ(progress.TablesText(), std::to_string(fetch.polls * 10)) << c.what << ": the counts of the last tick";
    EXPECT_EQ(progress.ColumnsText(), std::to_string(fetch.polls * 100)) << c.what;
    EXPECT_EQ(progress.Cancelled(), c.cancelBeforeTick != 0) << c.what;
  }
}

TEST(FetchingProgress, TheWindowStaysOneTickShowsTheCountsAndTakesEscAsCancel) {
  designertest::TraceCapture quiet;
  FakeFetch fetch;
  fetch.completeAtPoll = 1;
  frmFetchingProgress window(nullptr, fetch);
  EXPECT_EQ(window.windowTitle().toStdString(), "Retrieving Metadata...");
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint)) << "no close box";
  EXPECT_EQ(window.tmrComplete->interval(), 400);
  EXPECT_FALSE(window.tmrComplete->isActive()) << "not before it is shown";
  const auto shown = std::chrono::steady_clock::now();
  window.show();
  ASSERT_TRUE(platform::test::waitUntil([&] { return window.isHidden(); }, std::chrono::seconds(10)));
  // The interval is 400 ms, but Qt's coarse timers may be off by 5 percent, which is 20 ms here,
  // hence 380.
  EXPECT_GE(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(380)) << "at least one tick";
  EXPECT_EQ(window.result(), QDialog::Accepted);
  // The fetch double raises its count at each read, so "10" also proves that the window read the
  // tables once only before it closed.
  EXPECT_EQ(window.stbTables->text().toStdString(), "10");
  EXPECT_EQ(window.stbColumns->text().toStdString(), "100");

  FakeFetch running;
  running.completeAtPoll = kNever;
  frmFetchingProgress waiting(nullptr, running);
  waiting.show();
  // The text is "10" only between the first tick and the second, when it becomes "20"; the
  // condition has to be tested within that interval of 400 ms.
  ASSERT_TRUE(platform::test::waitUntil([&] { return waiting.stbTables->text() == "10"; }));
  EXPECT_TRUE(waiting.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/frmFetchingProgress.png")));
  // QDialog turns Esc into reject(), so calling it directly stands for the key. The window must
  // not close on it, since the fetch may still be running.
  waiting.reject();
  EXPECT_EQ(running.cancels, 1) << "Esc cancels the fetch";
  EXPECT_TRUE(waiting.isVisible()) << "and the window waits for it";
  // A second request is passed on to the fetch as well; the window does not swallow it because one
  // was made already.
  waiting.cmdCancel->click();
  EXPECT_EQ(running.cancels, 2);
  // At 400 ms a tick, 10 seconds hold 25 ticks, so the bound after Cancel has to be shorter than
  // that for this wait to succeed.
  ASSERT_TRUE(platform::test::waitUntil([&] { return waiting.isHidden(); }, std::chrono::seconds(10)))
      << "a fetch that does not stop ends the window all the same";
}

}  // namespace
