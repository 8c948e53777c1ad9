// The dynamo editors as the program joins them: the editors installed with the shell's one
// application object over a main window, as the start-up installs them. The Dynamo Manager opens
// the real wizard and data source dialog, the data source dialog the real SQL editor, all over the
// designer's metadata cache; closing the manager releases the main tool bar's button.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <fstream>
#include <functional>

#include "FGAUTOMODELLib.h"
#include "OdbcScratch.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/dynamos/frmDynamoSQL.h"
#include "editors/dynamos/frmDynamoSource.h"
#include "editors/dynamos/frmDynamoWizard.h"
#include "editors/dynamos/modDynamoEditors.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/clsMetadataTreeView.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "model_fixture.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "platform/qtapplication.h"
#include "shell/Application.h"
#include "shell/PlaceholderMainWindow.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;
using namespace std::chrono_literals;
using platform::ComPtr;
using Texts = std::vector<std::string>;

const odbcscratch::Folder& scratch = odbcscratch::folder();

class ServersEnvironment final : public ::testing::Environment {
 public:
  // Runs once before the first test. The assertion leaves the loop at the first server that does
  // not register, and the message names it.
  void SetUp() override {
    for (const char* server : {FG_AUTOMODEL_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY,
                               FG_AUTOMETADATACACHE_SERVER})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
  }
};
// After the shell's environment, which makes the registry.
const bool kServers = (::testing::AddGlobalTestEnvironment(new ServersEnvironment), true);

// A form action for a form of that class.
template <class Form>
std::function<void(QDialog&)> on(std::function<void(Form&)> act) {
  // The action is captured by value, so the returned function can wait in the queue after on() has
  // returned. A form of another class records a failure with its title, and the action is not run
  // on it.
  return [act](QDialog& form) {
    auto* typed = dynamic_cast<Form*>(&form);
    ASSERT_NE(typed, nullptr) << "the form is " << form.windowTitle().toStdString();
    act(*typed);
  };
}

class DynamoEditorsWiring : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    (void)kServers;
    // A fatal failure inside the base SetUp returns from that function alone; the wrapper stops
    // this one too, before it uses scratch_.
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    setenv("HOME", scratch_.c_str(), 1);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.file("shop.db").c_str(), &db), SQLITE_OK);
    // The database file outlives a single test, hence IF NOT EXISTS. The column order matters: the
    // SQL editor's test expects sku before label in its tree.
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS items (sku TEXT, label TEXT);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    scratch.write("odbc.ini", "[ODBC Data Sources]\nShop=SQLite3\n\n[Shop]\nDriver=SQLite3\nDatabase=" +
                                  scratch.file("shop.db") + "\n");
    // Set before the window, the application object and the editors are touched, so that what they
    // show goes to the scripted user.
    mb::setBackend(user_);
    // The start-up's order: the main window named, the one application object, the editors.
    static PlaceholderMainWindow* window = new PlaceholderMainWindow();
    // The window is a function static, made by the first test and reused by the later ones, so
    // what it has recorded carries over from test to test.
    window_ = window;
    modGlobal::SetMainWindow(window_);
    Application& application = modGlobal::gApplication();
    // The deleter does nothing because modGlobal owns the application object; the editors' shared
    // pointer must not delete it when they are replaced by the next test's Install.
    clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(&application, [](IEditorsApplication*) {}));
    // This model is only a means to get a file: it is stored as Shop.fgm and goes at the end of
    // SetUp. The tests work on the model that FileOpen loads from that path.
    modeltest::App app(scratch_ / "Shop");
    app.frame();
    modelPath_ = (scratch_ / "Shop" / "Shop.fgm").string();
    modAutomation::Check(app.model()->Store(modeltest::Bstr(modelPath_)));
    ASSERT_TRUE(application.FileOpen(modelPath_));
  }
  void TearDown() override {
    // The manager goes before the model it works on is closed. The pointer is null when a test
    // opened no manager or has already closed it.
    if (frmDynamoManager* manager = editors().dynamoManager()) delete manager;
    // Assigning drops any answers left over and leaves a single No for a question from the close.
    // The backend is removed after the close for the same reason.
    user_->answers = {mb::IDNO};
    modGlobal::gApplication().FileClose(true);
    mb::setBackend(nullptr);
    ShellTest::TearDown();
  }

  // The cast to a reference throws std::bad_cast if other editors are installed, rather than
  // giving a null pointer.
  clsDesignerEditors& editors() { return dynamic_cast<clsDesignerEditors&>(DesignerEditors()); }
  frmDynamoManager& openManager() {
    modGlobal::gApplication().ToolsDynamoManager();
    frmDynamoManager* manager = editors().dynamoManager();
    EXPECT_NE(manager, nullptr);
    return *manager;
  }
  // Looks the name up in the model open now. The result of Item is not checked: callers test the
  // returned pointer.
  ComPtr<IFADynamo> dynamo(const std::string& name) {
    ComPtr<IFADynamoMgr> manager;
    EXPECT_EQ(modGlobal::gApplication().Model()->get_DynamoMgr(manager.put()), S_OK);
    ComPtr<IFADynamoCollection> dynamos;
    EXPECT_EQ(manager->get_Dynamos(dynamos.put()), S_OK);
    ComPtr<IFADynamo> found;
    dynamos->Item(modeltest::Bstr(name), found.put());
    return found;
  }
  // The fetch's progress window closes by itself.
  void progressEnds() {
    // Call this just before the step that starts a fetch, since actions are taken in the order
    // queued. "progress" is noted even when the 20 seconds run out, so a slow fetch shows as its
    // own failure.
    user_->formActions.push_back(on<frmFetchingProgress>([this](frmFetchingProgress& progress) {
      EXPECT_TRUE(platform::test::waitUntil([&] { return progress.isHidden(); }, 20s)) << "the fetch ended";
      seen_.push_back("progress");
    }));
  }
  std::shared_ptr<mb::ScriptedMessageBoxes> user_ = std::make_shared<mb::ScriptedMessageBoxes>();
  PlaceholderMainWindow* window_ = nullptr;
  std::string modelPath_;
  Texts seen_;
};

void clickNext(frmDynamoWizard& form) {
  QTest::mouseClick(form.cmdNext, Qt::LeftButton);
  platform::test::processEvents();
}

TEST_F(DynamoEditorsWiring, TheManagersWizardMakesADynamoOfATableInTheOpenApplication) {
  frmDynamoManager& manager = openManager();
  EXPECT_EQ(manager.parentWidget(), window_) << "owned by the main window";
  // The captures by reference hold because the click on the wizard button returns after the form's
  // action has run. An ASSERT in here leaves the action alone; the checks after that click still
  // run.
  user_->formActions.push_back(on<frmDynamoWizard>([&](frmDynamoWizard& form) {
    seen_.push_back("wizard");
    EXPECT_EQ(form.parentWidget(), &manager) << "the manager owns the wizard";
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Name);
    EXPECT_EQ(form.txtDynamoName->text().toStdString(), "NewDynamo1") << "named by the application object";
    form.txtDynamoName->setText("Items");
    // Two clicks lead from the name to the connection: the page between them keeps its defaults.
    clickNext(form);
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Connection);
    form.cmbDsDSN->setCurrentIndex(form.cmbDsDSN->findText("Shop"));
    progressEnds();
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Table) << "the designer's cache fetched the tables";
    QTreeWidgetItem* table = clsMetadataTreeView::Find(*form.tvwDsTables, "\"items\"");
    ASSERT_NE(table, nullptr);
    QTreeWidget& tables = *form.tvwDsTables;
    // The item's rectangle is in viewport coordinates, so the row must be scrolled into view for
    // the click to land on it.
    tables.scrollToItem(table);
    QTest::mouseClick(tables.viewport(), Qt::LeftButton, {}, tables.visualItemRect(table).center());
    clickNext(form);
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Summary);
    clickNext(form);
  }));
  manager.cmdAction[frmDynamoManager::kWizard]->click();
  EXPECT_EQ(seen_, (Texts{"wizard", "progress"}));
  ComPtr<IFADynamo> made = dynamo("Items");
  ASSERT_TRUE(made) << "in the application object's model";
  EXPECT_EQ(modAutomation::ReadText(made.get(), &IFADynamo::get_DSN), "Shop");
  EXPECT_NE(modAutomation::ReadText(made.get(), &IFADynamo::get_SQL).find("FROM \"items\""), std::string::npos);
  ListItem* selected = manager.lvDynamos->SelectedItem();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->Text(), "Items");
}

TEST_F(DynamoEditorsWiring, TheWizardsHelpOpensTheDesignersHelpFile) {
  const fs::path helpFile = scratch_ / "designer help.html";
  std::ofstream(helpFile) << "<html></html>";
  // The file name holds a space on purpose: the URL expected below has it as %20.
  modAutomation::Check(modGlobal::gComDlg().put_HelpFile(modeltest::Bstr(helpFile.string())));
  Texts urls;
  platform::Help::setUrlOpener([&](const std::string& url) {
    urls.push_back(url);
    return true;
  });
  frmDynamoManager& manager = openManager();
  user_->formActions.push_back(on<frmDynamoWizard>([&](frmDynamoWizard& form) {
    QTest::mouseClick(form.cmdHelp, Qt::LeftButton);
    form.cmdCancel->click();
  }));
  manager.cmdAction[frmDynamoManager::kWizard]->click();
  // The opener refers to the local urls, so it is taken out before the test ends.
  platform::Help::setUrlOpener({});
  EXPECT_EQ(urls, Texts{"file://" + (scratch_ / "designer%20help.html").string()});
  // The one form is the wizard itself; an error dialog would make it two.
  EXPECT_EQ(user_->forms.size(), 1u) << "no error dialog";
}

TEST_F(DynamoEditorsWiring, TheDataSourceDialogOpensTheSqlEditorOverTheDesignersCache) {
  ComPtr<IFADynamoMgr> dynamoManager;
  ASSERT_EQ(modGlobal::gApplication().Model()->get_DynamoMgr(dynamoManager.put()), S_OK);
  ComPtr<IFADynamoCollection> dynamos;
  ASSERT_EQ(dynamoManager->get_Dynamos(dynamos.put()), S_OK);
  ComPtr<IFADynamo> items;
  // Added straight to the model before the manager opens. The pointer is kept, so the last check
  // reads what the dialogs wrote back to this same dynamo.
  ASSERT_EQ(dynamos->Add(modeltest::Bstr("Items"), items.put()), S_OK);
  modAutomation::WriteText(items.get(), &IFADynamo::put_DSN, "Shop");
  // A user of its own: the designer's cache keeps what the wizard's test fetched for the same program.
  modAutomation::WriteText(items.get(), &IFADynamo::put_UserID, "editor");
  modAutomation::WriteText(items.get(), &IFADynamo::put_SQL, "SELECT ");
  frmDynamoManager& manager = openManager();
  Texts tree;
  user_->formActions.push_back(on<frmDynamoSource>([&](frmDynamoSource& source) {
    seen_.push_back("source");
    EXPECT_EQ(source.txtDSN->text().toStdString(), "Shop");
    progressEnds();
    // Queued from inside the running source action and after the progress action, giving the order
    // source, progress, sql that is checked below.
    user_->formActions.push_back(on<frmDynamoSQL>([&](frmDynamoSQL& editor) {
      seen_.push_back("sql");
      // The iterator visits a parent before its children, so the table's key comes ahead of its
      // columns' keys.
      for (QTreeWidgetItemIterator it(editor.tvMetaData); *it != nullptr; ++it)
        if (auto* node = dynamic_cast<clsMetadataTreeItem*>(*it)) tree.push_back(node->Key());
      // "SELECT " is seven characters long, so position 7 is just after the space and the column's
      // name completes the statement.
      editor.rtfSQL->setSelStart(7);
      editor.HighlightNode(clsMetadataTreeView::Find(*editor.tvMetaData, "\"items\".\"sku\""));
      editor.InsertSelectedMetadata();
      editor.cmdDone[0]->click();
    }));
    source.cmdSQL->click();
    source.cmdDone[0]->click();
  }));
  manager.lvDynamos->setSelectedItem(manager.lvDynamos->FindItem("Items"));
  manager.EditDataSource();
  EXPECT_EQ(seen_, (Texts{"source", "progress", "sql"}));
  EXPECT_EQ(tree, (Texts{"\"items\"", "\"items\".\"sku\"", "\"items\".\"label\""})) << "the SQL editor's tree came from the designer's cache";
  EXPECT_EQ(modAutomation::ReadText(items.get(), &IFADynamo::get_SQL), "SELECT \"items\".\"sku\"");
}

TEST_F(DynamoEditorsWiring, ClosingTheManagerReleasesTheMainToolBarsButton) {
  frmDynamoManager& manager = openManager();
  // The window is shared with the earlier tests, whose managers may have left values here; the
  // count below needs an empty start.
  window_->buttonValues.clear();
  // Recorded as pressed first, so that the 0 expected later shows a release and not a button that
  // was never set.
  window_->tlbMain_ButtonValue(modDynamoEditors::kDynamoManagerButton, 1);
  manager.close();
  // The manager may unload after close() has returned, so the test waits for it before reading the
  // button.
  EXPECT_TRUE(platform::test::waitUntil([&] { return !editors().DynamoManagerIsLoaded(); }));
  EXPECT_EQ(window_->buttonValues[modDynamoEditors::kDynamoManagerButton], 0);
  EXPECT_EQ(window_->buttonValues.size(), 1u) << "no other button";
}

}  // namespace
