// The dynamo SQL editor over the real metadata cache server and a SQLite database through
// unixODBC: the tree beside the SQL, inserting a node's qualified name, the properties window,
// the menus, the drag data of a node, and the SQL back only on OK with its CR LF.
#include "editors/dynamos/frmDynamoSQL.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "FgAutoMetaDataCacheLib.h"
#include "OdbcScratch.h"
#include "PgTestServer.h"
#include "dynamos_fixture.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "shell/modAppUtility.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Bound once and shared by the whole suite: the SQLite file and the odbc.ini that names it both go
// into this folder, so the driver manager finds them together.
const odbcscratch::Folder& scratch = odbcscratch::folder();

// Builds a fresh database file. The old one is removed first, because CREATE TABLE fails on a
// table left by an earlier run.
void makeSqlite(const std::string& path, const std::string& statements) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // The result is kept and checked last, so the error text and the connection are released even
  // when the statements fail and the assertion returns early.
  const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error);
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK);
}

// The line ends are CR LF on purpose: comparing the SQL that comes back with this constant shows
// whether the editor kept them.
const std::string kSQL = "SELECT id\r\nFROM customers\r\nWHERE name = '<%GetUserVar(\"who\")%>'";

class DynamoSQL : public dynamotest::DynamoEditorsTest {
 protected:
  // Runs once for all tests, since starting a database server is slow. A server that fails to
  // start is only noted in started_; the tests on the SQLite source still run, and the one that
  // needs PostgreSQL asserts the flag itself.
  static void SetUpTestSuite() {
    makeSqlite(scratch.file("shop.db"), "CREATE TABLE customers (id INTEGER, name TEXT); CREATE TABLE orders (n INTEGER);");
    pg_ = new PgTestServer;
    started_ = pg_->start();
    // Two schemas each hold a table items with a column sku, so only a key that includes the
    // schema tells the columns apart.
    if (started_) pg_->psql("CREATE SCHEMA sales; CREATE TABLE sales.items (sku text); CREATE SCHEMA shop;"
                            "CREATE TABLE shop.items (sku text);");
    // Every source is there before the driver manager's first look.
    scratch.write("odbc.ini", "[ODBC Data Sources]\nShop=SQLite3\nfgPg=PostgreSQL Unicode\n\n[Shop]\nDriver=SQLite3\n"
                              "Database=" + scratch.file("shop.db") + "\n\n[fgPg]\nDriver=PostgreSQL Unicode\n"
                              "Servername=" + (started_ ? pg_->socketFolder() : std::string("/nowhere")) +
                              "\nPort=5432\nDatabase=postgres\n");
  }
  static void TearDownTestSuite() {
    delete pg_;
    pg_ = nullptr;
  }
  // The library is registered before the object is created from its class id, and the editor gets
  // the cache before a test can open it. cache_ keeps the object alive while the editor's static
  // setting points to it.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dynamotest::DynamoEditorsTest::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_PROGRAMS_DIR "/libfgwAutoMetaDataCache.so", ""), 0);
    cache_ = platform::comtest::create<IMetaDataCache>(CLSID_MetaDataCache, IID_IMetaDataCache);
    ASSERT_TRUE(cache_);
    frmDynamoSQL::SetMetadataCache(cache_.get());
  }
  // The static setting is cleared before the reference is dropped, so the editor class is not left
  // with a pointer to a released object. The base class releases its own objects last.
  void releaseObjects() override {
    frmDynamoSQL::SetMetadataCache(nullptr);
    cache_.reset();
    dynamotest::DynamoEditorsTest::releaseObjects();
  }
  // Runs the editor on a data source: the progress window is waited for, then the action runs.
  int32_t run(const std::string& dsn, std::function<void(frmDynamoSQL&)> action, const std::string& user = "") {
    // A test may call this several times, so the window names and leftover actions of the previous
    // run are dropped first.
    forms_.clear();
    user_->formActions.clear();
    // Two equal actions are queued because a fetching run shows two windows, first progress and
    // then the editor. Each looks at the type of the window it gets, so a run without a fetch
    // works too: the editor simply takes the first action.
    for (int i = 0; i < 2; ++i) {
      user_->formActions.push_back([this, action](QDialog& form) {
        forms_.push_back(dynamic_cast<frmFetchingProgress*>(&form) ? "progress" : form.objectName().toStdString());
        if (auto* progress = dynamic_cast<frmFetchingProgress*>(&form)) {
          EXPECT_TRUE(platform::test::waitUntil([&] { return progress->isHidden(); }, 20s));
        } else if (auto* editor = dynamic_cast<frmDynamoSQL*>(&form)) {
          action(*editor);
        }
      });
    }
    // sql_ goes in as the text to edit and receives the result. The tests expect 1 for OK and 2
    // for Cancel or the close box.
    return frmDynamoSQL::Display(nullptr, dsn, user, "", "", sql_);
  }
  // Lists the tree depth first, a parent before its children, so a table's key is followed by
  // those of its columns.
  static Lines keys(QTreeWidget& tree) {
    Lines out;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
      if (auto* node = dynamic_cast<clsMetadataTreeItem*>(*it)) out.push_back(node->Key());
    return out;
  }
  // Gives nullptr when no node has the key, for instance when the fetch did not bring that level.
  static QTreeWidgetItem* node(QTreeWidget& tree, const std::string& key) {
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
      if (auto* found = dynamic_cast<clsMetadataTreeItem*>(*it); found != nullptr && found->Key() == key) return found;
    return nullptr;
  }
  static void clickNode(QTreeWidget& tree, QTreeWidgetItem* item, Qt::MouseButton button) {
    // Scrolling also expands collapsed parents. Without it a column under a closed table has no
    // visible rectangle, and the click would miss it.
    tree.scrollToItem(item);
    const QPoint point = tree.visualItemRect(item).center();
    // Mouse events of a scrolling widget arrive at its viewport, and the rectangle above is in
    // viewport coordinates.
    QTest::mousePress(tree.viewport(), button, {}, point);
    QTest::mouseRelease(tree.viewport(), button, {}, point);
  }
  // The next menu's items as shown; the item of that caption is chosen.
  void choose(const std::string& caption) {
    modPopupMenu::SetBackend([this, caption](QMenu& menu, const QPoint&) {
      menus_.push_back(menu.title().toStdString());
      // shown_ describes just the latest menu, while menus_ gathers the titles of all menus of the
      // test.
      shown_.clear();
      // Held in a std::function so that it can call itself for submenus; their items follow
      // directly after the item that opens them.
      std::function<void(QMenu&)> walk = [&](QMenu& m) {
        for (QAction* action : m.actions()) {
          shown_.push_back(action->isSeparator() ? "-" : action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
          if (action->menu() != nullptr) walk(*action->menu());
          // An empty caption only records the menu. It has to be excluded here because separators
          // have an empty text and would match it. The enabled state was noted above, before the
          // trigger can change it.
          if (!caption.empty() && action->text().toStdString() == caption) action->trigger();
        }
      };
      walk(menu);
    });
  }

  static inline PgTestServer* pg_ = nullptr;
  static inline bool started_ = false;
  platform::ComPtr<IMetaDataCache> cache_;
  std::string sql_ = kSQL;
  Lines forms_, menus_, shown_;
};

TEST_F(DynamoSQL, TheTreeOfTheDataSourceStandsBesideTheSqlAndANodeIsInsertedByItsKey) {
  Lines tree;
  std::string title;
  EXPECT_EQ(run("Shop", [&](frmDynamoSQL& form) {
              tree = keys(*form.tvMetaData);
              title = form.staSection[0]->SimpleText();
              // Checked before any click: the editor itself chooses the first node after filling
              // the tree.
              EXPECT_EQ(form.GetSelectedMetadataText(), tree.empty() ? "" : tree.front()) << "the first node is chosen";
              EXPECT_TRUE(form.cmdInsert->isEnabled());
              clickNode(*form.tvMetaData, node(*form.tvMetaData, "\"customers\".\"name\""), Qt::LeftButton);
              // Focus can only be judged in an active window, and an offscreen one may never
              // become active, so that case passes.
              EXPECT_TRUE(form.rtfSQL->hasFocus() || !form.isActiveWindow()) << "the SQL keeps the focus";
              // Insertion happens at the caret, so it is put at the start to make the expected
              // text simply key plus old SQL.
              form.rtfSQL->setSelStart(0);
              form.cmdInsert->click();
              form.grab().save(QString::fromStdString(platform::test::artifactFolder()) + "/dynamo_sql.png");
              form.cmdDone[0]->click();
            }),
            1);
  EXPECT_EQ(forms_, (Lines{"progress", "frmDynamoSQL"}));
  EXPECT_EQ(title, "Metadata for Shop");
  EXPECT_EQ(tree, (Lines{"\"customers\"", "\"customers\".\"id\"", "\"customers\".\"name\"", "\"orders\"",
                         "\"orders\".\"n\""}));
  EXPECT_EQ(sql_, "\"customers\".\"name\"" + kSQL) << "the node's key at the caret, the rest byte for byte";
}

TEST_F(DynamoSQL, AColumnOfAPostgresTreeWithSchemasGoesInWithSchemaTableAndColumn) {
  ASSERT_TRUE(started_) << pg_->error();
  // Two blanks stand at positions 6 and 7. The caret at 7 lies between them, so the inserted key
  // ends up with one blank on either side.
  sql_ = "SELECT  FROM x";
  run("fgPg", [&](frmDynamoSQL& form) {
    QTreeWidgetItem* sku = node(*form.tvMetaData, "\"sales\".\"items\".\"sku\"");
    ASSERT_NE(sku, nullptr) << "the schema level is shown";
    clickNode(*form.tvMetaData, sku, Qt::LeftButton);
    form.rtfSQL->setSelStart(7);
    form.cmdInsert->click();
    form.cmdDone[0]->click();
  }, "postgres");
  EXPECT_EQ(sql_, "SELECT \"sales\".\"items\".\"sku\" FROM x");
}

// The three runs share sql_ without resetting it, so each also relies on the previous one having
// left it equal to kSQL.
TEST_F(DynamoSQL, AnUnchangedOkGivesBackTheSameSqlAndCancelKeepsTheCallersAfterEdits) {
  EXPECT_EQ(run("Shop", [](frmDynamoSQL& form) { form.cmdDone[0]->click(); }), 1);
  EXPECT_EQ(sql_, kSQL);
  EXPECT_EQ(run("Shop", [](frmDynamoSQL& form) {
              form.rtfSQL->setText("DELETE FROM customers");
              form.cmdDone[1]->click();
            }),
            2);
  EXPECT_EQ(sql_, kSQL);
  EXPECT_EQ(run("Shop", [](frmDynamoSQL& form) {
              form.rtfSQL->setText("changed");
              form.close();
            }),
            2)
      << "the close box";
  EXPECT_EQ(sql_, kSQL);
}

TEST_F(DynamoSQL, WithFetchOffTheTreeStaysEmptyAndTheTitleShowsTheNameWithoutItsPrefix) {
  app_->Settings().SetMetadataOptions("DMS:Sales", false, false, 0, "", "");
  // The starting values are the opposite of what is expected, so the checks fail if the editor
  // never opened.
  bool insert = true;
  std::string title;
  int32_t nodes = -1;
  run("DMS:Sales", [&](frmDynamoSQL& form) {
    insert = form.cmdInsert->isEnabled();
    title = form.staSection[0]->SimpleText();
    nodes = form.tvMetaData->topLevelItemCount();
    form.cmdDone[1]->click();
  });
  EXPECT_EQ(forms_, Lines{"frmDynamoSQL"}) << "no fetch, no progress window";
  EXPECT_EQ(nodes, 0);
  EXPECT_FALSE(insert);
  EXPECT_EQ(title, "Metadata for Sales");
}

TEST_F(DynamoSQL, ARightClickChoosesTheNodeAndItsMenuShowsItsProperties) {
  Lines properties;
  user_->formActions.push_back([&](QDialog&) {});
  run("Shop", [&](frmDynamoSQL& form) {
    form.show();
    choose("");
    // Properties opens its own modal window, answered here.
    user_->formActions.insert(user_->formActions.begin(), [&](QDialog& shown) {
      // The cast to a reference throws if another window took this action. The action has to be
      // queued before the click below, because the properties window is opened by the menu item
      // that click triggers.
      auto& props = dynamic_cast<frmMetaDataProps&>(shown);
      properties = {props.windowTitle().toStdString(), props.txtName->text().toStdString(),
                    props.txtQualification->text().toStdString(), props.txtType->text().toStdString(),
                    props.txtRemarks->toPlainText().toStdString()};
      props.grab().save(QString::fromStdString(platform::test::artifactFolder()) + "/metadata_properties.png");
      props.cmdClose->click();
    });
    choose("Properties");
    clickNode(*form.tvMetaData, node(*form.tvMetaData, "\"customers\".\"id\""), Qt::RightButton);
    EXPECT_EQ(form.GetSelectedMetadataText(), "\"customers\".\"id\"") << "the press chose it before the menu";
    form.cmdDone[1]->click();
  });
  EXPECT_EQ(menus_, Lines{"Metadata Popup"});
  // No entry carries the "(off)" mark, so all three commands are enabled for a chosen node.
  EXPECT_EQ(shown_, (Lines{"Insert", "Copy", "-", "Properties"}));
  // Stays empty if the properties window never came up, and indexing it would then be invalid.
  ASSERT_EQ(properties.size(), 5u);
  EXPECT_EQ(properties[0], "Metadata Properties");
  EXPECT_EQ(properties[1], "id");
  EXPECT_EQ(properties[2], "\"customers\".\"id\"");
  EXPECT_EQ(properties[3], "INTEGER") << "a column's type from its metadata object";
}

TEST_F(DynamoSQL, TheSqlMenuFollowsTheSelectionAndInsertsTheRunTimeCallOverIt) {
  Lines plain, withSelection;
  sql_ = "SELECT x FROM t";
  run("Shop", [&](frmDynamoSQL& form) {
    form.show();
    RichTextBox& box = *form.rtfSQL;
    choose("");
    QTest::mouseClick(box.viewport(), Qt::RightButton, {}, box.cursorRect().center());
    // Just the first six entries are compared, the editing commands that depend on the selection.
    plain = Lines(shown_.begin(), shown_.begin() + 6);
    // In "SELECT x FROM t" the x is at position 7, so this selects exactly that letter, and the
    // inserted call replaces it.
    box.setSelStart(7);
    box.setSelLength(1);
    choose("GetServerVar");
    // A separate cursor gives the place of the selected letter without touching the box's own
    // cursor, whose move would drop the selection.
    QTextCursor inside(box.document());
    inside.setPosition(7);
    QTest::mouseClick(box.viewport(), Qt::RightButton, {}, box.cursorRect(inside).center());
    withSelection = Lines(shown_.begin(), shown_.begin() + 6);
    form.cmdDone[0]->click();
  });
  EXPECT_EQ(plain, (Lines{"&Undo (off)", "-", "Cu&t (off)", "&Copy (off)", "&Paste (off)", "&Delete (off)"}));
  EXPECT_EQ(withSelection, (Lines{"&Undo (off)", "-", "Cu&t", "&Copy", "&Paste (off)", "&Delete"}));
  EXPECT_EQ(sql_, "SELECT <%GetServerVar(\"\")%> FROM t");
}

TEST_F(DynamoSQL, ADraggedNodeCarriesItsKeyAsPlainTextForCopyOnly) {
  std::string text;
  int32_t allowed = 0;
  run("Shop", [&](frmDynamoSQL& form) {
    // The drag handlers are called directly, with no real drag loop; the highlighted node is the
    // one whose key is carried.
    form.HighlightNode(node(*form.tvMetaData, "\"orders\".\"n\""));
    std::unique_ptr<QMimeData> data = form.tvMetaData_OLEStartDrag(allowed);
    text = data->text().toStdString();
    form.tvMetaData_OLECompleteDrag();
    form.cmdDone[1]->click();
  });
  EXPECT_EQ(text, "\"orders\".\"n\"");
  EXPECT_EQ(allowed, 1);
}

TEST_F(DynamoSQL, F1InTheSqlShowsHelpForTheWordAtTheCaretOwnedByTheEditor) {
  struct Shown {
    platform::WindowHandle owner;
    std::string keyword;
  };
  std::vector<Shown> shown;
  // The callback refers to locals of this test, so it is replaced by an empty one before they go
  // out of scope.
  modAppUtility::SetKeywordHelpShower(
      [&](platform::WindowHandle owner, const std::string& keyword) { shown.push_back({owner, keyword}); });
  platform::WindowHandle editor = 0;
  run("Shop", [&](frmDynamoSQL& form) {
    // The handle is taken while the editor exists; after run returns there is no form to ask.
    editor = platform::windowHandle(&form);
    form.rtfSQL->setFocus();
    // With CR LF counted as two characters, FROM starts at 11, so 13 is inside the word. The "="
    // is at 38, so 39 below is just behind it, with no word on either side.
    form.rtfSQL->setSelStart(13);
    QTest::keyClick(form.rtfSQL, Qt::Key_F1);
    form.rtfSQL->setSelStart(39);
    QTest::keyClick(form.rtfSQL, Qt::Key_F1);
    form.cmdDone[0]->click();
  });
  modAppUtility::SetKeywordHelpShower({});
  ASSERT_EQ(shown.size(), 1u) << "nothing between \"=\" and the blank after it";
  EXPECT_EQ(shown[0].keyword, "FROM");
  EXPECT_EQ(shown[0].owner, editor);
  EXPECT_EQ(sql_, kSQL);
}

}  // namespace
