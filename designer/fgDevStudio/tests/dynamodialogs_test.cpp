// The dynamo's data source, connection and metadata filter dialogs and the dynamo wizard, shown
// offscreen and driven as a user would, over the real model and metadata cache servers, ODBC
// data sources of a SQLite file and of a throw-away PostgreSQL server.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <chrono>
#include <functional>

#include "FgAutoMetaDataCacheLib.h"
#include "OdbcScratch.h"
#include "PgTestServer.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "editors_application_fixture.h"
#include "editors/IEditorsApplication.h"
#include "editors/dynamos/frmDynamoSource.h"
#include "editors/dynamos/frmDynamoWizard.h"
#include "editors/dynamos/frmODBCInfo.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/clsMetadataTreeView.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "editors/metadata/frmMetadataFilter.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/frmError.h"
#include "model_fixture.h"
#include "platform/qtapplication.h"
#include "shell/clsSettings.h"
#include "shell/modODBCUtility.h"

namespace {

using namespace std::chrono_literals;
using modeltest::Bstr;
using platform::ComPtr;
using Texts = std::vector<std::string>;
using Connection = clsDynamoSource::Connection;
using Action = std::function<void(QDialog&)>;

const odbcscratch::Folder& scratch = odbcscratch::folder();

std::string text(const QLineEdit* box) { return box->text().toStdString(); }

// The page name gets its .png ending here, so callers pass it without one.
void shoot(QWidget& widget, const std::string& name) {
  EXPECT_TRUE(widget.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name + ".png")));
}

// A database left by an earlier run is removed first, because CREATE TABLE would fail on a table
// that already exists. The ASSERTs leave this function but not its caller, which goes on with the
// failure recorded.
void makeSqlite(const std::string& path, const std::string& statements) {
  std::filesystem::remove(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// What is slow to start is static and shared by the suite, namely the PostgreSQL server and the
// files in the scratch folder. What a test changes, such as cached metadata, dynamos, settings,
// message boxes and events, belongs to the instance, so tests do not see each other's dynamos or
// boxes.
class DynamoDialogs : public shelltest::ShellTest {
 protected:
  // The order matters: PostgreSQL has to be running before odbc.ini is written, because the fgPg
  // section takes its socket folder as Servername.
  static void SetUpTestSuite() {
    ASSERT_EQ(platform::comtest::regsvr(FG_PROGRAMS_DIR "/libfgwAutoMetaDataCache.so", ""), 0);
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOMODEL_SERVER, ""), 0);
    pg_ = new PgTestServer;
    started_ = pg_->start();
    // The customers table serves the wizard tests that pick columns; nocols has none, for the test
    // of empty column lists.
    if (started_) pg_->psql("CREATE TABLE customers (id integer, name text, city text); CREATE TABLE nocols ();");
    makeSqlite(scratch.file("shop.db"), "CREATE TABLE items (sku TEXT);");
    // When the server did not start, fgPg is still listed but points to a folder that is no
    // server's. The tests that need it check started_ first, while those on Shop can still run.
    scratch.write("odbc.ini", "[ODBC Data Sources]\nShop=SQLite3\nfgPg=PostgreSQL Unicode\n\n[Shop]\nDriver=SQLite3\n"
                              "Database=" + scratch.file("shop.db") + "\n\n[fgPg]\nDriver=PostgreSQL Unicode\n"
                              "Servername=" + (started_ ? pg_->socketFolder() : std::string("/nowhere")) +
                              "\nPort=5432\nDatabase=postgres\n");
    // Sales is put before Archive on purpose: the connection dialog has to show them the other way
    // round, which proves that it sorts.
    scratch.write("KESTRIN.INI", "[Databases]\nSales=sales.db;LOCAL;OR;\nArchive=archive.db;LOCAL;OR;\n");
  }
  // Deleting is fine when setup stopped before the server object was made, as pg_ is then still
  // null.
  static void TearDownTestSuite() {
    delete pg_;
    pg_ = nullptr;
  }
  void SetUp() override {
    ShellTest::SetUp();
    platform::msgbox::setBackend(user_);
    cache_ = platform::comtest::create<IMetaDataCache>(CLSID_MetaDataCache, IID_IMetaDataCache);
    ASSERT_TRUE(cache_);
    app_ = std::make_unique<modeltest::App>(scratch_ / "app");
    shell_ = std::make_unique<modeltest::EditorsApplicationStandIn>(app_->model(), (scratch_ / "app").string());
  }
  // Released in the reverse order of creation: shell_ uses app_'s model and has to go first. The
  // message box backend stays until the objects are gone, and the base class is torn down last.
  void TearDown() override {
    shell_.reset();
    app_.reset();
    cache_.reset();
    platform::msgbox::setBackend(nullptr);
    ShellTest::TearDown();
  }

  // Answers the next modal forms: progress windows by waiting for their end, error dialogs by
  // noting their message.
  void answerTheRest(int count = 6) {
    // More actions are queued than a test is likely to need. As they accept any form, a test that
    // expects a particular dialog next has to queue its action earlier or insert it at the front.
    for (int i = 0; i < count; ++i) user_->formActions.push_back([this](QDialog& form) { answer(form); });
  }
  // An unforeseen form is noted with its title instead of being passed over, so a comparison with
  // events_ shows which one turned up.
  void answer(QDialog& form) {
    if (auto* progress = dynamic_cast<frmFetchingProgress*>(&form)) {
      // The fetch goes on while this waits, for at most 20 seconds. A timeout fails the test but
      // still notes "progress", so the events keep their order.
      EXPECT_TRUE(platform::test::waitUntil([&] { return progress->isHidden(); }, 20s)) << "the fetch ended";
      events_.push_back("progress");
    } else if (auto* error = dynamic_cast<frmError*>(&form)) {
      events_.push_back("error " + error->lblError->text().toStdString() + ": " +
                        error->rtfDetails->toPlainText().toStdString());
    } else {
      events_.push_back("unexpected " + form.windowTitle().toStdString());
    }
  }
  // Fetches with an empty password and connect string, which is enough for the SQLite source. The
  // names are taken by value, so the call works on copies and the caller's strings stay as they
  // are.
  bool fetch(std::string dsn, std::string user) {
    std::string password, connect;
    return modODBCUtility::FetchMetadata(*cache_.get(), shell_->Settings(), dsn, user, password, connect, false, false);
  }
  // Compared with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1. If the call fails, the
  // expectation is recorded and the answer is false.
  bool cached(const std::string& dsn, const std::string& user) {
    VARIANT_BOOL is = VARIANT_FALSE;
    EXPECT_EQ(cache_->IsOdbcCached(Bstr(dsn), Bstr(user), &is), S_OK);
    return is != VARIANT_FALSE;
  }
  // The texts pile up over the whole test, so a check of the latest message takes back(), while a
  // comparison of the full list also proves that no other box came up.
  Texts boxTexts() const {
    Texts texts;
    for (const auto& box : user_->boxes) texts.push_back(box.text);
    return texts;
  }

  static inline PgTestServer* pg_ = nullptr;
  // Stays false when PostgreSQL could not be started; the tests that need the server then fail at
  // once with its error text.
  static inline bool started_ = false;
  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  ComPtr<IMetaDataCache> cache_;
  std::unique_ptr<modeltest::App> app_;
  std::unique_ptr<modeltest::EditorsApplicationStandIn> shell_;
  // What answer() met, in order of appearance: "progress", "error <message>: <details>" or
  // "unexpected <title>".
  Texts events_;
};

// Turns an action on one kind of form into one the queue can hold. A different form fails the test
// with its title and act is not run. Form has to be named at the call, because it cannot be
// deduced from a lambda.
template <class Form>
Action on(std::function<void(Form&)> act) {
  // The action is copied into the closure, since it runs later, inside Display, when the argument
  // of on() is gone.
  return [act](QDialog& form) {
    auto* typed = dynamic_cast<Form*>(&form);
    ASSERT_NE(typed, nullptr) << "the form is " << form.windowTitle().toStdString();
    act(*typed);
  };
}

// ---- data source and connection dialogs

TEST_F(DynamoDialogs, SourceAndConnectionDialogsGiveBackTheirChoice) {
  // The three differ in the source name alone, which decides how the dialog opens: a plain name as
  // ODBC, the prefix DMS: as logical database, an empty name as no data source. The other four
  // texts are filled in so that emptied and kept ones can be told apart.
  const Connection odbc{"Shop", "sam", "pw", "Timeout=5", "SELECT 1"};
  const Connection dms{"DMS:Sales", "sam", "pw", "Timeout=5", "SELECT 1"};
  const Connection bare{"", "sam", "pw", "Timeout=5", "SELECT 1"};
  auto ok = [](frmDynamoSource& form) { form.cmdDone[0]->click(); };
  struct Case {
    const char* what;
    Connection in;
    // What the user does in the data source dialog and, when it opens it, in the connection dialog.
    std::function<void(frmDynamoSource&)> source;
    // Left empty in the rows that do not open the connection dialog; the loop below relies on
    // this.
    std::function<void(frmODBCInfo&)> connection;
    int32_t result;
    Connection out;
  };
  const Case cases[] = {
      {"no data source opens disabled; OK empties all five, the SQL too", bare,
       [](frmDynamoSource& form) {
         EXPECT_TRUE(form.optNone->isChecked());
         EXPECT_FALSE(form.grpConnect->isEnabled());
         EXPECT_FALSE(form.cmdSQL->isEnabled());
         EXPECT_EQ(form.lblSource->text(), "DSN");
         form.cmdDone[0]->click();
       },
       {}, 1, {}},
      {"an ODBC name switched to the logical database keeps its texts and gains the prefix", odbc,
       [](frmDynamoSource& form) {
         EXPECT_TRUE(form.optODBC->isChecked());
         EXPECT_TRUE(form.cmdSQL->isEnabled());
         shoot(form, "dynamosource");
         // Switching the kind leaves the name box alone; the prefix is added on the way out, so
         // "Shop" is shown but "DMS:Shop" is returned.
         form.optDMS->click();
         EXPECT_EQ(form.lblSource->text(), "Logical Database");
         EXPECT_EQ(text(form.txtDSN), "Shop");
         form.cmdDone[0]->click();
       },
       {}, 1, {"DMS:Shop", "sam", "pw", "Timeout=5", "SELECT 1"}},
      {"the logical database without a name gives an empty name and keeps the rest", bare,
       [](frmDynamoSource& form) {
         form.optDMS->click();
         EXPECT_FALSE(form.cmdSQL->isEnabled()) << "no name shown";
         form.cmdDone[0]->click();
       },
       {}, 1, bare},
      {"a logical database opens without its prefix; Cancel changes nothing", dms,
       [](frmDynamoSource& form) {
         EXPECT_TRUE(form.optDMS->isChecked());
         EXPECT_EQ(text(form.txtDSN), "Sales");
         EXPECT_EQ(form.lblSource->text(), "Logical Database");
         // Changed before Cancel so that there is something to discard: with OK this choice would
         // have emptied the five texts.
         form.optNone->click();
         form.cmdDone[1]->click();
       },
       {}, 2, dms},
      {"the connection dialog's choice comes back", odbc, [](frmDynamoSource& form) { form.cmdChange->click(); },
       [](frmODBCInfo& form) {
         EXPECT_TRUE(form.txtConnect->isVisible());
         shoot(form, "odbcinfo");
         EXPECT_EQ(form.txtPassword->echoMode(), QLineEdit::Password);
         form.cmbDSN->setEditText("fgPg");
         form.txtUserID->setText("postgres");
         form.txtPassword->setText("secret");
         form.txtConnect->setText("");
         form.cmdDone[0]->click();
       },
       1, {"fgPg", "postgres", "secret", "", "SELECT 1"}},
      {"a cancelled connection dialog keeps the texts", odbc, [](frmDynamoSource& form) { form.cmdChange->click(); },
       [](frmODBCInfo& form) {
         // Cancel here discards "someone" but ends the inner dialog alone. The loop then presses
         // OK in the outer one, hence result 1 with the connection as it was.
         form.txtUserID->setText("someone");
         form.cmdDone[1]->click();
       },
       1, odbc},
      {"a logical database's connection dialog lists the databases sorted and keeps the connect string", dms,
       [](frmDynamoSource& form) { form.cmdChange->click(); },
       [](frmODBCInfo& form) {
         EXPECT_EQ(form.lblDSN->text(), "Logical Database");
         // The connect string is hidden for a logical database but not lost: "Timeout=5" has to
         // come back with the new name.
         EXPECT_FALSE(form.txtConnect->isVisible());
         EXPECT_FALSE(form.cmdAdmin->isVisible());
         ASSERT_EQ(form.cmbDSN->count(), 2);
         EXPECT_EQ(form.cmbDSN->itemText(0), "Archive");
         EXPECT_EQ(form.cmbDSN->currentText(), "Sales");
         form.cmbDSN->setEditText("Archive");
         form.cmdDone[0]->click();
       },
       1, {"DMS:Archive", "sam", "pw", "Timeout=5", "SELECT 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What a previous row left unused has to go, or this row's first form would be given the wrong
    // action.
    user_->formActions.clear();
    user_->formActions.push_back(on<frmDynamoSource>([&](frmDynamoSource& form) {
      c.source(form);
      // Rows without a connection action close the form themselves. In the others it is still open
      // once the nested dialog has returned, so OK is pressed here. The visibility check avoids
      // pressing it on a closed form.
      if (form.isVisible() && c.connection) ok(form);
    }));
    // The connection dialog is run from inside the data source dialog's action.
    if (c.connection) user_->formActions.push_back(on<frmODBCInfo>(c.connection));
    // Display writes into the strings it is given, so it works on a copy and the row's input stays
    // as it was.
    Connection io = c.in;
    EXPECT_EQ(frmDynamoSource::Display(nullptr, *shell_, *cache_.get(), io.dsn, io.userId, io.password,
                                       io.connectString, io.sql),
              c.result);
    EXPECT_EQ(io, c.out);
  }
}

}  // namespace

namespace {

// OK drops the cached metadata of the pair the dialog opened with, even when the cache object
// last fetched another, and of the pair it returns.
TEST_F(DynamoDialogs, ConnectionOkDropsTheMetadataOfTheOpenedAndTheReturnedSource) {
  // Queued for the progress windows of the three fetches below. Some may be left over, which is
  // why the dialog's action is later inserted in front.
  answerTheRest();
  ASSERT_TRUE(fetch("Shop", ""));
  ASSERT_TRUE(fetch("Shop", "other"));
  ASSERT_TRUE(fetch("Shop", "third"));
  ASSERT_TRUE(cached("Shop", "") && cached("Shop", "other") && cached("Shop", "third"));

  // The cache's current pair is the third, which the dialog neither opens with nor returns.
  user_->formActions.insert(user_->formActions.begin(), on<frmODBCInfo>([](frmODBCInfo& form) {
    form.txtUserID->setText("other");
    form.cmdDone[0]->click();
  }));
  // The dialog opens with the pair Shop and empty user and returns Shop and "other". Both were
  // cached above, so both have to be gone afterwards, while "third" shows that the cache was not
  // simply emptied.
  std::string dsn = "Shop", user = "", password, connect;
  ASSERT_EQ(frmODBCInfo::Display(nullptr, *shell_, *cache_.get(), dsn, user, password, connect), 1);
  EXPECT_EQ(user, "other");
  EXPECT_FALSE(cached("Shop", "")) << "the pair it opened with";
  EXPECT_FALSE(cached("Shop", "other")) << "the pair it returns";
  EXPECT_TRUE(cached("Shop", "third"));
}

// The connection dialog opens the filter dialog, and the filter's OK takes effect at once,
// whatever becomes of the connection dialog. The first half proves it with Cancel, the second with
// OK on a logical database.
TEST_F(DynamoDialogs, AdvancedStoresTheFilterUnderTheShownSourceAndDropsItsMetadata) {
  answerTheRest();
  ASSERT_TRUE(fetch("Shop", "sam"));
  ASSERT_TRUE(cached("Shop", "sam"));
  // The two actions keep their order in front of the left-over ones: the first clicks cmdFilter,
  // which opens the form that the second then answers.
  user_->formActions.insert(user_->formActions.begin(),
                            {on<frmODBCInfo>([](frmODBCInfo& form) {
                               // Typed before the filter is opened, to show that this text does
                               // not reach the cache: its user is still "sam" at the end, and it
                               // is sam's metadata that is dropped.
                               form.txtUserID->setText("typed later");
                               form.cmdFilter->click();
                               form.cmdDone[1]->click();
                             }),
                             on<frmMetadataFilter>([](frmMetadataFilter& form) {
                               form.txtSchemaFilter->setText("main");
                               form.cmdDone[0]->click();
                             })});
  std::string dsn = "Shop", user = "sam", password, connect;
  ASSERT_EQ(frmODBCInfo::Display(nullptr, *shell_, *cache_.get(), dsn, user, password, connect), 2);
  EXPECT_EQ(clsMetadataFilter::Read(shell_->Settings(), "Shop").schemaFilter, "main") << "stored although cancelled";
  EXPECT_EQ(platform::comtest::read(cache_.get(), &IMetaDataCache::get_UserID), "sam") << "the user it opened with";
  EXPECT_FALSE(cached("Shop", "sam"));

  // A logical database's options are kept under its prefixed name.
  user_->formActions.insert(user_->formActions.begin(),
                            {on<frmODBCInfo>([](frmODBCInfo& form) {
                               form.cmdFilter->click();
                               form.cmdDone[0]->click();
                             }),
                             on<frmMetadataFilter>([](frmMetadataFilter& form) {
                               form.txtTableLimit->setText("5");
                               form.cmdDone[0]->click();
                             })});
  // Only the name is set anew; user is still "sam", because the cancelled dialog above left it
  // alone.
  dsn = "DMS:Sales";
  ASSERT_EQ(frmODBCInfo::Display(nullptr, *shell_, *cache_.get(), dsn, user, password, connect), 1);
  EXPECT_EQ(dsn, "DMS:Sales");
  EXPECT_EQ(clsMetadataFilter::Read(shell_->Settings(), "DMS:Sales").tableLimit, 5);
  // Nothing was stored under the bare name, so reading it gives the default limit of 0. An ODBC
  // source called Sales would therefore not share these options.
  EXPECT_EQ(clsMetadataFilter::Read(shell_->Settings(), "Sales").tableLimit, 0);
}

// ---- metadata filter

TEST_F(DynamoDialogs, MetadataFilterEnablesAndGivesBackItsOptions) {
  using Options = clsMetadataFilter::Options;
  struct Case {
    const char* what;
    Options in;
    std::function<void(frmMetadataFilter&)> act;
    int32_t result;
    Options out;
    // Left empty where no error dialog is expected, so the comparison also fails when one appears
    // unasked.
    Texts events = {};
  };
  const Options defaults;
  // Each field but the unqualified flag differs from what an empty form would give, so a value
  // lost on the way shows up. The order is fetch, unqualified, table limit, catalog, schema.
  const Options stored{true, false, 7, "cat", "sch"};
  const Case cases[] = {
      {"defaults show ticked Fetch, limit 0 and empty filters", defaults,
       [](frmMetadataFilter& form) {
         EXPECT_TRUE(form.chkFetchMetadata->isChecked());
         EXPECT_FALSE(form.chkUnqualifiedMetadata->isChecked());
         EXPECT_EQ(text(form.txtTableLimit), "0");
         EXPECT_TRUE(form.txtCatalogFilter->isEnabled());
         shoot(form, "metadatafilter");
         form.cmdDone[0]->click();
       },
       1, defaults},
      {"Fetch cleared disables the rest and keeps it", stored,
       [](frmMetadataFilter& form) {
         // Disabling the boxes must not empty them: the limit 7 and both filters still come back,
         // and just the fetch flag turns false.
         form.chkFetchMetadata->click();
         EXPECT_FALSE(form.chkUnqualifiedMetadata->isEnabled());
         EXPECT_FALSE(form.txtTableLimit->isEnabled());
         EXPECT_FALSE(form.txtCatalogFilter->isEnabled());
         EXPECT_FALSE(form.txtSchemaFilter->isEnabled());
         form.cmdDone[0]->click();
       },
       1, {false, false, 7, "cat", "sch"}},
      {"unqualified disables both filters, whose texts are still given back", stored,
       [](frmMetadataFilter& form) {
         form.chkUnqualifiedMetadata->click();
         EXPECT_TRUE(form.txtTableLimit->isEnabled());
         EXPECT_FALSE(form.txtCatalogFilter->isEnabled());
         EXPECT_FALSE(form.lblSchemaFilter->isEnabled());
         form.cmdDone[0]->click();
       },
       1, {true, true, 7, "cat", "sch"}},
      {"typed digits after zeros; letters cannot be typed", defaults,
       [](frmMetadataFilter& form) {
         form.txtTableLimit->clear();
         // Sent as key strokes so that the box can refuse the x: "00120" remains and is read as
         // 120. The spaces around the catalog filter are kept, not trimmed.
         QTest::keyClicks(form.txtTableLimit, "00x120");
         form.txtCatalogFilter->setText(" spaced ");
         form.cmdDone[0]->click();
       },
       1, {true, false, 120, " spaced ", ""}},
      {"an empty limit is 0", stored,
       [](frmMetadataFilter& form) {
         form.txtTableLimit->clear();
         form.cmdDone[0]->click();
       },
       1, {true, false, 0, "cat", "sch"}},
      {"Cancel changes nothing", stored,
       [](frmMetadataFilter& form) {
         form.chkFetchMetadata->click();
         form.cmdDone[1]->click();
       },
       2, stored},
      {"pasted text that is no number is an error and no OK", stored,
       [](frmMetadataFilter& form) {
         // setText gets past the check on typed keys, as pasting would, so the text is first
         // refused on OK. The error dialog appears, the form has given no OK, and the result is 2
         // with the options unchanged.
         form.txtTableLimit->setText("12a");
         form.cmdDone[0]->click();
       },
       2, stored, {"error Unknown error occurred.: The table retrieval limit \"12a\" is not a whole number."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    user_->formActions.clear();
    events_.clear();
    user_->formActions.push_back(on<frmMetadataFilter>(c.act));
    // One answer is enough, for the error dialog of the last row. In the other rows it stays
    // unused and the next round clears it.
    answerTheRest(1);
    Options io = c.in;
    EXPECT_EQ(frmMetadataFilter::Display(nullptr, io.fetch, io.fetchUnqualified, io.tableLimit, io.catalogFilter,
                                         io.schemaFilter),
              c.result);
    EXPECT_EQ(io, c.out);
    EXPECT_EQ(events_, c.events);
  }
}

}  // namespace

namespace {

// ---- the wizard

class Wizard {
 public:
  // Simulated mouse clicks need a window that is really shown, so this waits for it before the
  // first step. It uses EXPECT because the ASSERT macros cannot be used in a constructor.
  explicit Wizard(frmDynamoWizard& form) : form_(form) { EXPECT_TRUE(QTest::qWaitForWindowExposed(&form)); }
  // The page shown is laid out before the user goes on.
  void next() {
    QTest::mouseClick(form_.cmdNext, Qt::LeftButton);
    platform::test::processEvents();
  }
  void back() {
    QTest::mouseClick(form_.cmdBack, Qt::LeftButton);
    platform::test::processEvents();
  }
  // On the indicator: a short caption leaves the button's middle outside what it takes clicks on.
  void choose(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2)); }
  void shot(const std::string& page) { shoot(form_, "dynamowizard_" + page); }
  // The old text is deleted by a key of its own, because typing an empty string sends no keys and
  // would leave it standing. That makes type(box, "") a way to empty a box.
  void type(QLineEdit* box, const std::string& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, QString::fromStdString(text));
  }
  // The key is the quoted table name, for example "customers" with its double quotes. A failed
  // ASSERT returns from here alone; the caller goes on and fails at its next page check.
  void selectNode(const std::string& key) {
    QTreeWidgetItem* node = clsMetadataTreeView::Find(*form_.tvwDsTables, key);
    ASSERT_NE(node, nullptr) << key;
    QTreeWidget& tree = *form_.tvwDsTables;
    // The item's rectangle is in viewport coordinates, so the node has to be scrolled into view
    // before its centre can be clicked. The click goes to the viewport because that is where an
    // item view takes its mouse events.
    tree.scrollToItem(node);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    ASSERT_EQ(tree.currentItem(), node);
  }

 private:
  frmDynamoWizard& form_;
};

std::string dynamoText(IFADynamo* dynamo, HRESULT (IFADynamo::*getter)(BSTR*)) {
  return platform::comtest::read(dynamo, getter);
}

TEST_F(DynamoDialogs, WizardMakesADropDownDynamoFromAPostgresTable) {
  ASSERT_TRUE(started_) << pg_->error();
  // Takes the first proposed name, so the wizard has to offer NewDynamo2, and gives the uniqueness
  // check below something to collide with.
  app_->dynamo("NewDynamo1", "", "");
  using Page = frmDynamoWizard::Page;
  // Queued before answerTheRest(), so the wizard's form comes first and the fetch's progress
  // window, opened while this action runs, finds the next answer waiting.
  user_->formActions.push_back(on<frmDynamoWizard>([this](frmDynamoWizard& form) {
    Wizard wizard(form);
    EXPECT_EQ(form.CurrentPage(), Page::Intro);
    EXPECT_FALSE(form.cmdBack->isEnabled());
    wizard.shot("intro");
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), Page::Name);
    EXPECT_EQ(text(form.txtDynamoName), "NewDynamo2");
    EXPECT_EQ(form.txtDynamoName->selectedText(), "NewDynamo2");
    // Differs from the existing dynamo in case alone and still has to be refused: names are
    // compared without regard to case.
    wizard.type(form.txtDynamoName, "newdynamo1");
    wizard.next();
    wizard.type(form.txtDynamoName, "");
    wizard.next();
    EXPECT_EQ(boxTexts(), (Texts{"Dynamo name must be unique.", "Dynamo must have a name."}));
    ASSERT_EQ(form.CurrentPage(), Page::Name) << "a failed check stays";
    wizard.type(form.txtDynamoName, "Customers");
    wizard.next();

    ASSERT_EQ(form.CurrentPage(), Page::Style);
    wizard.choose(form.optDynType[1]);
    EXPECT_EQ(form.tabPreview->currentIndex(), 1);
    wizard.shot("style");
    wizard.next();

    ASSERT_EQ(form.CurrentPage(), Page::Connection);
    // findText gives -1 for a source that is not listed, which leaves the box without a choice;
    // the page check after Next then fails.
    form.cmbDsDSN->setCurrentIndex(form.cmbDsDSN->findText("fgPg"));
    wizard.type(form.txtDsUserID, "postgres");
    wizard.type(form.txtDsPassword, "pw");
    wizard.shot("connection");
    wizard.next();

    // Leaving the connection page fetches the metadata, so the progress window has come and gone
    // by now. The count of events is printed if the page did not change.
    ASSERT_EQ(form.CurrentPage(), Page::Table) << Texts(events_).size();
    EXPECT_EQ(events_, Texts{"progress"});
    wizard.next();
    EXPECT_EQ(boxTexts().back(), "Table must be selected.");
    wizard.selectNode("\"customers\"");
    wizard.shot("table");
    wizard.next();

    ASSERT_EQ(form.CurrentPage(), Page::Control);
    EXPECT_EQ(form.cmbHTMLControlValue->count(), 3);
    // Both lists start on the first column, and the control takes its name from it.
    EXPECT_EQ(form.cmbHTMLControlDisplay->currentText(), "id");
    EXPECT_EQ(text(form.txtHTMLControlName), "id") << "the first column's name";
    wizard.type(form.txtHTMLControlName, "");
    wizard.next();
    EXPECT_EQ(boxTexts().back(), "Invalid HTML control name.");
    wizard.type(form.txtHTMLControlName, "Cust");
    // The value stays on id and the display moves to name. The query therefore selects id, then
    // name, and the row format uses column 1 as the option's value and column 2 as its caption.
    form.cmbHTMLControlDisplay->setCurrentIndex(1);
    wizard.shot("control");
    wizard.next();

    ASSERT_EQ(form.CurrentPage(), Page::Summary);
    EXPECT_EQ(form.cmdNext->text(), "&Finish");
    const std::string summary = form.rtfSummary->toPlainText().toStdString();
    // The password "pw" appears as one asterisk per character, here two.
    EXPECT_NE(summary.find("Password: \t** \n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("<select name=\"Cust\">"), std::string::npos) << summary;
    wizard.shot("summary");
    wizard.back();
    EXPECT_EQ(form.CurrentPage(), Page::Control);
    EXPECT_EQ(form.cmdNext->text(), "&Next >");
    // The first Next returns to the summary, the second is Finish there and closes the wizard.
    wizard.next();
    wizard.next();
  }));
  answerTheRest();
  std::string name = "unchanged";
  ASSERT_EQ(frmDynamoWizard::Display(nullptr, *shell_, *cache_.get(), name), 1);
  EXPECT_EQ(name, "Customers");
  ComPtr<IFADynamo> made = shell_->dynamo("Customers");
  ASSERT_TRUE(made);
  // Borrowed from made, which has to outlive the reads below.
  IFADynamo* d = made.get();
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_DSN), "fgPg");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_UserID), "postgres");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_Password), "pw");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_ConnectString), "");
  // Just the two chosen columns are selected; city is left out.
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_SQL), "SELECT \"customers\".\"id\", \"customers\".\"name\" FROM \"customers\"");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_DataHeader), "<select name=\"Cust\">\r\n");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_DataRowFmt),
            "<option value=\"<%GetDataCol(1)%>\"<%IfDataRow(1, \" selected\", \"\")%>><%GetDataCol(2)%></option>\r\n");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_DataFooter), "</select>\r\n");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_Description), "");
  EXPECT_EQ(dynamoText(d, &IFADynamo::get_HttpHeader), "");
}

}  // namespace

namespace {

// The HTML table page: the third column moved up and retitled, the second unchecked; Back from
// the summary returns to it; Cancel then leaves the model as it was.
TEST_F(DynamoDialogs, WizardTableStyleFollowsTheColumnsAsOrderedAndChecked) {
  ASSERT_TRUE(started_) << pg_->error();
  using Page = frmDynamoWizard::Page;
  user_->formActions.push_back(on<frmDynamoWizard>([&](frmDynamoWizard& form) {
    Wizard wizard(form);
    // Intro and name page are passed with the proposed name, which leads to the style page.
    for (int page = 0; page < 2; ++page) wizard.next();
    ASSERT_EQ(form.CurrentPage(), Page::Style);
    wizard.choose(form.optDynType[4]);
    ASSERT_TRUE(form.optDynType[4]->isChecked());
    wizard.next();
    form.cmbDsDSN->setCurrentIndex(form.cmbDsDSN->findText("fgPg"));
    wizard.type(form.txtDsUserID, "postgres");
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), Page::Table);
    wizard.selectNode("\"customers\"");
    wizard.choose(form.chkSelectDistinct);
    wizard.next();

    ASSERT_EQ(form.CurrentPage(), Page::HtmlTable);
    ListView& list = *form.lvwHTMLTableColumns;
    ASSERT_EQ(list.ListItems().Count(), 3);
    // List items count from 1. With none checked, the page has to refuse to go on.
    for (int32_t i = 1; i <= 3; ++i) list.ListItems().Item(i).setChecked(false);
    wizard.next();
    EXPECT_EQ(boxTexts().back(), "At least one column must be checked.");
    for (int32_t i = 1; i <= 3; ++i) list.ListItems().Item(i).setChecked(i != 2);
    // The last item is selected, so moving down with button 1 only beeps. Button 0 then moves city
    // up, giving id, city, name, and the check marks travel along: name is still the unchecked
    // one.
    list.setSelectedItem(&list.ListItems().Item(3));
    QTest::mouseClick(form.cmdHTMLTableColMove[1], Qt::LeftButton);
    EXPECT_EQ(user_->beeps.size(), 1u) << "the last cannot move down";
    QTest::mouseClick(form.cmdHTMLTableColMove[0], Qt::LeftButton);
    ASSERT_NE(list.SelectedItem(), nullptr);
    EXPECT_EQ(list.SelectedItem()->Index(), 2) << "the moved item stays selected";
    QTest::mouseClick(form.cmdHTMLTableRenameTitle, Qt::LeftButton);
    platform::test::processEvents();
    // The editor is a child of the list's viewport while a title is being edited. Return commits
    // the text; the column's own name, in the first sub item, stays "city".
    auto* editor = list.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the title is edited in place";
    editor->selectAll();
    QTest::keyClicks(editor, "Town");
    QTest::keyClick(editor, Qt::Key_Return);
    platform::test::processEvents();
    EXPECT_EQ(list.ListItems().Item(2).Text(), "Town");
    EXPECT_EQ(list.ListItems().Item(2).SubItems(1), "city");
    wizard.shot("htmltable");
    wizard.next();

    ASSERT_EQ(form.CurrentPage(), Page::Summary);
    wizard.back();
    EXPECT_EQ(form.CurrentPage(), Page::HtmlTable) << "Back from the summary";
    wizard.next();
    const std::string summary = form.rtfSummary->toPlainText().toStdString();
    // The query uses the column names in their new order, while the title "Town" shows up in the
    // header row alone. The data columns are numbered by their place in the query, so city is
    // column 2 although it is the table's third.
    EXPECT_NE(summary.find("SELECT  DISTINCT \"customers\".\"id\",\"customers\".\"city\" FROM \"customers\" \n"),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("<th>id</th><th>Town</th>\n</tr>"), std::string::npos) << summary;
    EXPECT_NE(summary.find("<td><%GetDataCol(1)%></td><td><%GetDataCol(2)%></td>\n</tr>"), std::string::npos);
    QTest::mouseClick(form.cmdCancel, Qt::LeftButton);
  }));
  answerTheRest();
  std::string name = "unchanged";
  EXPECT_EQ(frmDynamoWizard::Display(nullptr, *shell_, *cache_.get(), name), 2);
  EXPECT_EQ(name, "unchanged");
  // Starts at a value that would fail the check, like modified below, so a getter that wrote
  // nothing could not pass for success.
  int32_t count = -1;
  ASSERT_EQ(shell_->dynamos()->get_Count(&count), S_OK);
  EXPECT_EQ(count, 0);
  VARIANT_BOOL modified = VARIANT_TRUE;
  ASSERT_EQ(app_->model()->get_Modified(&modified), S_OK);
  EXPECT_EQ(modified, VARIANT_FALSE);
}

}  // namespace

namespace {

// A dynamo of the chosen name made meanwhile makes the adding fail: the error dialog, result 2,
// the name given back unchanged.
TEST_F(DynamoDialogs, WizardFinishThatCannotAddShowsTheErrorAndGivesNoName) {
  // Uses the SQLite source and the default style, so it runs without PostgreSQL and needs no user.
  user_->formActions.push_back(on<frmDynamoWizard>([&](frmDynamoWizard& form) {
    Wizard wizard(form);
    for (int page = 0; page < 3; ++page) wizard.next();
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Connection);
    form.cmbDsDSN->setCurrentIndex(form.cmbDsDSN->findText("Shop"));
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Table);
    wizard.selectNode("\"items\"");
    wizard.next();
    EXPECT_EQ(text(form.txtHTMLControlName), "sku");
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Summary);
    // Added from the summary page, after the name page has accepted the proposed NewDynamo1. The
    // clash can therefore only show when Finish tries to add the dynamo.
    app_->dynamo("NewDynamo1", "", "");
    wizard.next();
  }));
  answerTheRest();
  std::string name = "unchanged";
  EXPECT_EQ(frmDynamoWizard::Display(nullptr, *shell_, *cache_.get(), name), 2);
  EXPECT_EQ(name, "unchanged");
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0], "progress");
  // rfind from position 0 tests for a prefix. The description after it is not compared, just
  // required not to be empty.
  EXPECT_EQ(events_[1].rfind("error Unknown error occurred.: ", 0), 0u) << events_[1];
  EXPECT_GT(events_[1].size(), std::string("error Unknown error occurred.: ").size()) << "with the failure's description";
  // An empty SQL shows that this is the dynamo made by the test and that the failed wizard did not
  // write over it.
  EXPECT_EQ(dynamoText(shell_->dynamo("NewDynamo1").get(), &IFADynamo::get_SQL), "") << "the other dynamo stays";
}

}  // namespace

namespace {

// A table without columns leaves the control page's lists and name empty and the column page
// without items. Back never checks nor sets a page up again.
TEST_F(DynamoDialogs, WizardOnATableWithoutColumns) {
  ASSERT_TRUE(started_) << pg_->error();
  using Page = frmDynamoWizard::Page;
  user_->formActions.push_back(on<frmDynamoWizard>([&](frmDynamoWizard& form) {
    Wizard wizard(form);
    for (int page = 0; page < 3; ++page) wizard.next();
    form.cmbDsDSN->setCurrentIndex(form.cmbDsDSN->findText("fgPg"));
    wizard.type(form.txtDsUserID, "postgres");
    wizard.next();
    wizard.selectNode("\"nocols\"");
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), Page::Control);
    EXPECT_EQ(form.cmbHTMLControlValue->count(), 0);
    EXPECT_EQ(form.cmbHTMLControlDisplay->count(), 0);
    EXPECT_EQ(text(form.txtHTMLControlName), "");

    // Two steps lead from the control page over the table page to the connection page, where the
    // user is emptied before going back once more.
    wizard.back();
    wizard.back();
    wizard.type(form.txtDsUserID, "");
    wizard.back();
    ASSERT_EQ(form.CurrentPage(), Page::Style) << "Back checks nothing, the empty user included";
    // The other style changes the page after the table: the way forward now ends at the HTML table
    // page instead of the control page.
    wizard.choose(form.optDynType[4]);
    wizard.next();
    EXPECT_EQ(text(form.txtDsUserID), "") << "going on keeps what was typed";
    wizard.type(form.txtDsUserID, "postgres");
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), Page::Table);
    // The table is chosen again after the second pass through the connection page.
    wizard.selectNode("\"nocols\"");
    wizard.next();
    ASSERT_EQ(form.CurrentPage(), Page::HtmlTable);
    EXPECT_EQ(form.lvwHTMLTableColumns->ListItems().Count(), 0);
    wizard.next();
    // Compares the full list: this is the one message of the whole walk, so none of the Back steps
    // complained. With no columns there is nothing to check, and the page cannot be left forwards.
    EXPECT_EQ(boxTexts(), Texts{"At least one column must be checked."});
    EXPECT_EQ(form.CurrentPage(), Page::HtmlTable);
  }));
  answerTheRest();
  std::string name;
  // The action ends with the wizard neither finished nor cancelled by a click, which counts as 2,
  // the same as Cancel.
  EXPECT_EQ(frmDynamoWizard::Display(nullptr, *shell_, *cache_.get(), name), 2);
}

}  // namespace
