// A dynamo from the designer to the browser: the sample application opened in the designer, a
// drop-down dynamo made with the wizard from a table of a throw-away PostgreSQL server, its
// run-time tag copied from the Dynamo Manager into the start page, the application saved, and the
// start page served by the real web host and application server: its list holds the table's rows.
// With FG_BROWSER naming a browser (the browser stage), headless Chromium builds the page too.
#include <gtest/gtest.h>

#if !defined(FG_EXAMPLE_DIR) || !defined(FG_REPPROD_PROGRAM)
TEST(DynamoRun, NeedsTheWholeRunTime) { GTEST_SKIP() << "no servers or sample application in this build"; }
#else
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "PgTestServer.h"
#include "platform/com/clienttest.h"
#include "ReportOverHttp.h"
#include "designer_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/dynamos/frmDynamoWizard.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "editors/metadata/clsMetadataTreeView.h"
#include "editors/metadata/frmFetchingProgress.h"
#include "forms/controls/ListView.h"
#include "platform/msgbox.h"
#include "platform/qtapplication.h"
#include "shell/Application.h"
#include "shell/PlaceholderMainWindow.h"
#include "shell/modGlobal.h"

namespace {

using namespace report_over_http;
using namespace std::chrono_literals;
using Texts = std::vector<std::string>;
namespace mb = platform::msgbox;

// The value and the text of each option of a page, in page order.
Texts options(const std::string& page) {
  Texts out;
  const std::string mark = "<option value=\"";
  for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark, at + 1)) {
    const size_t valueEnd = page.find('"', at + mark.size());
    const size_t textStart = page.find('>', valueEnd) + 1;
    out.push_back(page.substr(at + mark.size(), valueEnd - at - mark.size()) + "=" +
                  page.substr(textStart, page.find("</option>", textStart) - textStart));
  }
  return out;
}

class DynamoRun : public ReportOverHttp {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ReportOverHttp::SetUp());
    // The designer's servers in the installation's registry.
    for (const char* server : {FG_AUTOMODEL_SERVER, FG_AUTOUTILITY_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY,
                               FG_AUTOMETADATACACHE_SERVER})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    setenv("XDG_CONFIG_HOME", (install.root() + "config").c_str(), 1);
    setenv("HOME", install.root().c_str(), 1);
    mb::setBackend(user);
    ASSERT_TRUE(pg.start()) << pg.error();
    pg.psql("CREATE TABLE customers (id integer, name text);"
            "INSERT INTO customers VALUES (7, 'Ann & Co'), (9, 'Bob');");
    // The data source for the designer and for the application server alike.
    std::ofstream(install.root() + "odbcinst.ini", std::ios::app)
        << "\n[PostgreSQL Unicode]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so\nDontDLClose=1\n";
    std::ofstream(install.root() + "odbc.ini", std::ios::app)
        << "\n[fgPg]\nDriver=PostgreSQL Unicode\nServername=" << pg.socketFolder() << "\nPort=5432\nDatabase=postgres\n";
  }
  void TearDown() override {
    // The editors' windows go while the widgets' application still runs.
    SetDesignerEditors(nullptr);
    mb::setBackend(nullptr);
    unsetenv("XDG_CONFIG_HOME");
    ReportOverHttp::TearDown();
  }

  std::shared_ptr<mb::ScriptedMessageBoxes> user = std::make_shared<mb::ScriptedMessageBoxes>();
  PgTestServer pg;
};

void clickNext(frmDynamoWizard& form) {
  QTest::mouseClick(form.cmdNext, Qt::LeftButton);
  platform::test::processEvents();
}

TEST_F(DynamoRun, ADropDownMadeWithTheWizardListsTheTablesRowsInTheServedPage) {
  // The designer as the start-up makes it, with the sample application open.
  static PlaceholderMainWindow* window = new PlaceholderMainWindow();
  modGlobal::SetMainWindow(window);
  Application& designer = modGlobal::gApplication();
  clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(&designer, [](IEditorsApplication*) {}));
  ASSERT_TRUE(designer.FileOpen(model));
  designer.ToolsDynamoManager();
  frmDynamoManager* manager = dynamic_cast<clsDesignerEditors&>(DesignerEditors()).dynamoManager();
  ASSERT_NE(manager, nullptr);

  Texts seen;
  user->formActions.push_back([&](QDialog& dialog) {
    auto* wizardForm = dynamic_cast<frmDynamoWizard*>(&dialog);
    ASSERT_NE(wizardForm, nullptr) << dialog.windowTitle().toStdString();
    frmDynamoWizard& form = *wizardForm;
    clickNext(form);
    form.txtDynamoName->setText("Customers");
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Style);
    QTest::mouseClick(form.optDynType[1], Qt::LeftButton, {}, QPoint(8, form.optDynType[1]->height() / 2));
    ASSERT_TRUE(form.optDynType[1]->isChecked()) << "the drop down list";
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Connection);
    form.cmbDsDSN->setCurrentIndex(form.cmbDsDSN->findText("fgPg"));
    ASSERT_EQ(form.cmbDsDSN->currentText().toStdString(), "fgPg");
    form.txtDsUserID->setText("postgres");
    user->formActions.insert(user->formActions.begin(), [&](QDialog& progress) {
      seen.push_back("progress");
      EXPECT_TRUE(platform::test::waitUntil([&] { return progress.isHidden(); }, 30s)) << "the fetch ended";
    });
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Table);
    QTreeWidget& tables = *form.tvwDsTables;
    QTreeWidgetItem* table = clsMetadataTreeView::Find(tables, "\"customers\"");
    ASSERT_NE(table, nullptr);
    tables.scrollToItem(table);
    QTest::mouseClick(tables.viewport(), Qt::LeftButton, {}, tables.visualItemRect(table).center());
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Control);
    form.txtHTMLControlName->setText("Customer");
    form.cmbHTMLControlDisplay->setCurrentIndex(form.cmbHTMLControlDisplay->findText("name"));
    clickNext(form);
    ASSERT_EQ(form.CurrentPage(), frmDynamoWizard::Page::Summary);
    clickNext(form);
    seen.push_back("finished");
  });
  manager->cmdAction[frmDynamoManager::kWizard]->click();
  ASSERT_EQ(seen, (Texts{"progress", "finished"}));
  ASSERT_NE(manager->lvDynamos->SelectedItem(), nullptr);
  ASSERT_EQ(manager->lvDynamos->SelectedItem()->Text(), "Customers");

  // Its run-time tag from the manager's copy into the start page, before the button.
  QGuiApplication::clipboard()->clear();
  manager->CopySelected();
  const std::string tag = QGuiApplication::clipboard()->text().toStdString();
  ASSERT_EQ(tag, "<%RunDynamo(\"Customers\")%>");
  std::string start = fileText(app + "Start.htm");
  const size_t button = start.find("<p><input type=\"submit\"");
  ASSERT_NE(button, std::string::npos);
  start.insert(button, "<p>" + tag + "</p>\n");
  std::ofstream(app + "Start.htm", std::ios::binary) << start;
  // The sample names its report and its pages hold nothing the verifier finds: the save asks
  // nothing.
  const size_t formsBefore = user->forms.size();
  ASSERT_TRUE(designer.FileSave());
  EXPECT_EQ(user->forms.size(), formsBefore) << "the verifier's window came up";

  // A browser's first request, in test mode as the designer runs an application.
  const HttpReply entry =
      get(std::string(kIsapi.app) + "?fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&fgmode=test");
  ASSERT_EQ(entry.status, 200) << fileText(install.root() + "err.txt");
  EXPECT_NE(entry.body.find("<select name=\"Customer\">"), std::string::npos) << entry.body;
  EXPECT_EQ(options(entry.body), (Texts{"7=Ann & Co", "9=Bob"})) << entry.body;
  EXPECT_NE(entry.body.find("<h1 id=\"branch\">Welcome</h1>"), std::string::npos) << "the page around it is served";

  // The browser stage names a browser: the page as headless Chromium builds it, and a picture.
  if (const char* browser = std::getenv("FG_BROWSER")) {
    const std::string artifacts = std::getenv("FG_BROWSER_ARTIFACTS") ? std::getenv("FG_BROWSER_ARTIFACTS") : install.root();
    fs::create_directories(artifacts);
    const std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + kIsapi.app + "?fgapp=" +
                            urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&fgmode=test";
    const std::string chromium = std::string("timeout 90 '") + browser + "' --headless --no-sandbox --disable-gpu" +
                                 " --user-data-dir='" + install.root() + "chromium' ";
    const std::string dom = run(chromium + "--dump-dom '" + url + "' 2>/dev/null");
    EXPECT_EQ(options(dom), (Texts{"7=Ann &amp; Co", "9=Bob"})) << dom;
    EXPECT_NE(dom.find("<select name=\"Customer\">"), std::string::npos) << dom;
    run(chromium + "--window-size=640,360 --screenshot='" + artifacts + "/dynamo_start_page.png' '" + url +
        "' >/dev/null 2>&1");
    EXPECT_TRUE(fs::exists(artifacts + "/dynamo_start_page.png"));
  }
  designer.FileClose(false);
}

}  // namespace
#endif
