// The editors as the designer's shell reaches them, against the real run time: the sample
// application opened in the application object, saved through the verification window and then
// served or refused by the application server behind the real web host; and a run started from
// the designer whose report script fails, the report server's log read by the Script Manager when
// the designer comes to the front, the editor marking the failing text.
#include <gtest/gtest.h>

#if !defined(FG_EXAMPLE_DIR) || !defined(FG_REPPROD_PROGRAM)
TEST(EditorsShell, NeedsTheWholeRunTime) { GTEST_SKIP() << "no servers or sample application in this build"; }
#else
#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include "FGAUTOUTILITYLib.h"
#include "OdbcScratch.h"
#include "ReportOverHttp.h"
#include "designer_fixture.h"
#include "editors/IEditorsApplication.h"
#include "editors/clsDesignerEditors.h"
#include "editors/pages/frmPageProperties.h"
#include "editors/scripts/frmScriptEditor.h"
#include "editors/scripts/frmScriptManager.h"
#include "editors/verifier/frmAppVerify.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/TabStrip.h"
#include "model_fixture.h"
#include "platform/com/clienttest.h"
#include "platform/qtapplication.h"
#include "platform/shellexec.h"
#include "shell/Application.h"
#include "shell/IDesignerEditors.h"
#include "shell/modFileSystem.h"
#include "shell/PlaceholderMainWindow.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"
#include "shell/modUtility.h"

namespace {

using namespace report_over_http;
using platform::ComPtr;
using platform::Registry;
using Texts = std::vector<std::string>;

// The designer's global utility object outlives every test: one apartment for the program.
class Apartment final : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  void TearDown() override { CoUninitialize(); }
};
const bool kApartment = (::testing::AddGlobalTestEnvironment(new Apartment), true);

std::string utilityKey(HRESULT (IFAUtility::*getter)(BSTR*)) {
  return modAutomation::ReadText(&modGlobal::gUtility(), getter);
}

// The path of an absolute URL on the host: what a browser asks the server named in it for.
std::string pathOf(const std::string& url) {
  const size_t scheme = url.find("://");
  const size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
  return path == std::string::npos ? "/" : url.substr(path);
}

class EditorsShell : public ReportOverHttp, public platform::ShellExec::Backend {
 protected:
  void SetUp() override {
    (void)kApartment;
    ASSERT_NO_FATAL_FAILURE(ReportOverHttp::SetUp());
    // The designer's servers in the installation's registry.
    for (const char* server : {FG_AUTOMODEL_SERVER, FG_AUTOUTILITY_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY,
                               FG_AUTOHTMLDOCMODEL_SERVER})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
    // The host has its data sources; the designer's driver manager keeps the folder it saw first,
    // so the designer's list of them is the program's scratch folder, given the same sources.
    odbcscratch::folder().write("odbc.ini", fileText(install.root() + "odbc.ini"));
    setenv("ODBCSYSINI", odbcscratch::folder().path().c_str(), 1);
    setenv("ODBCINI", odbcscratch::folder().file("user-odbc.ini").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (install.root() + "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (install.root() + "share").c_str(), 1);
    // The designer and the report server find the script error log through the same value.
    const std::string designerProduct = utilityKey(&IFAUtility::get_RegistryBaseProduct);
    for (const std::string& key : {designerProduct, PluginFixture::productKey()})
      ASSERT_EQ(Registry::setString(Registry::Hive::LocalMachine, key, "Data Directory", data), Registry::Success);
    platform::msgbox::setBackend(user);
    platform::ShellExec::setBackend(this);

    window = std::make_unique<PlaceholderMainWindow>();
    ASSERT_NE(window->gvWorkspace(), nullptr);
    window->resize(700, 400);
    window->show();
    modGlobal::SetMainWindow(window.get());
    application = std::make_unique<Application>();
    application->Init(*window);
    // As the start-up does: the editors borrow the application object.
    clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(application.get(), [](IEditorsApplication*) {}));
  }
  void TearDown() override {
    frmScriptManager::Unload();
    platform::test::waitUntil([] { return frmScriptManager::Loaded() == nullptr; });
    application.reset();
    SetDesignerEditors(nullptr);
    SetEditorsApplication(nullptr);
    modGlobal::SetMainWindow(nullptr);
    window.reset();
    modFileSystem::DeleteTempFiles();  // the launch page of a run, as the main window does on close
    platform::ShellExec::setBackend(nullptr);
    platform::msgbox::setBackend(nullptr);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    ReportOverHttp::TearDown();
  }
  int32_t execute(const platform::ShellExec::Request& request) override {
    opened.push_back(request.file);
    return platform::ShellExec::Started;
  }

  // The sample in the designer, given its report as its properties would (the sample leaves the
  // report to the start of the run).
  void openSample() {
    ASSERT_TRUE(application->FileOpen(model));
    ASSERT_EQ(application->Model()->put_ReportToRun(modeltest::Bstr("sample.rep")), S_OK);
  }
  // The start of a run as the designer's test mode asks for it: the model file is read again.
  HttpReply startRun() {
    return get(std::string(kIsapi.app) + "?fgapp=" + urlEncoded(model) + "&fgfinal=%2Ffgw%2Frep&fgmode=test");
  }
  ComPtr<IFAModel> storedModel() {
    ComPtr<IFAModel> stored;
    EXPECT_EQ(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                               reinterpret_cast<void**>(stored.put())),
              S_OK);
    EXPECT_EQ(stored->Load(modeltest::Bstr(model)), S_OK);
    return stored;
  }
  bool storedDeployable() {
    VARIANT_BOOL deployable = VARIANT_FALSE;
    EXPECT_EQ(storedModel()->get_Deployable(&deployable), S_OK);
    return deployable != VARIANT_FALSE;
  }
  static void shoot(QWidget& form, const char* name) {
    form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name));
  }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  std::unique_ptr<PlaceholderMainWindow> window;
  std::unique_ptr<Application> application;
  Texts opened;
};

// ---- Save: the verification window decides, the run time follows the stored flag ----

TEST_F(EditorsShell, ASaveWithAFindingIsStoredOnlyOnSaveAndTheRunTimeServesOnlyADeployableModel) {
  ASSERT_NO_FATAL_FAILURE(openSample());
  ASSERT_EQ(startRun().status, 200) << fileText(install.root() + "err.txt");
  const std::string asShipped = fileText(model);

  // North no longer leads anywhere: it cannot reach the exit page.
  application->RemoveLinksFrom("North", true);
  Texts findings;
  const auto answer = [&](const char* how) {
    user->formActions.push_back([&findings, how](QDialog& dialog) {
      auto& results = dynamic_cast<frmAppVerify&>(dialog);
      ASSERT_EQ(results.cmdVerify->text().toStdString(), "Save");
      findings.clear();
      for (int32_t i = 1; i <= results.lvErrors->ListItems().Count(); ++i) {
        ListItem& item = results.lvErrors->ListItems()(i);
        findings.push_back(item.SubItems(1) + ": " + item.SubItems(2));
      }
      const std::string choice = how;
      if (choice == "save") {
        shoot(results, "editors_shell_save_question.png");
        results.cmdVerify->click();
      } else if (choice == "cancel") {
        results.cmdClose->click();
      } else {
        results.close();
      }
    });
  };
  answer("cancel");
  EXPECT_FALSE(application->FileSave());
  EXPECT_EQ(fileText(model), asShipped) << "Cancel stores nothing";
  EXPECT_EQ(findings, (Texts{"North: This page has no default link specified.",
                             "North: This page cannot reach the exit page."}));
  answer("close box");
  EXPECT_FALSE(application->FileSave());
  EXPECT_EQ(fileText(model), asShipped) << "the close box stores nothing";
  EXPECT_EQ(user->forms, (Texts{"Verify Application", "Verify Application"}));

  answer("save");
  EXPECT_TRUE(application->FileSave());
  EXPECT_NE(fileText(model), asShipped);
  EXPECT_FALSE(storedDeployable());
  const HttpReply refused = startRun();
  EXPECT_EQ(refused.body.find("<h1 id=\"branch\">"), std::string::npos) << refused.body;
  const std::string events = fileText(install.root() + "events.log");
  EXPECT_NE(events.find(modUtility::FormatString(appMessage(9), model)), std::string::npos)
      << events;

  // The page's properties give it a link again: "New" links it to the exit page.
  user->formActions.push_back([](QDialog& dialog) {
    auto& properties = dynamic_cast<frmPageProperties&>(dialog);
    properties.tabMain->setTab(1);
    QTest::mouseClick(properties.cmdTools[frmPageProperties::kNew], Qt::LeftButton);
    QTest::mouseClick(properties.cmdDone[frmPageProperties::kOK], Qt::LeftButton);
  });
  DesignerEditors().PagePropertiesDisplay(window.get(), "North");
  const size_t formsBefore = user->forms.size();
  EXPECT_TRUE(application->FileSave());
  EXPECT_EQ(user->forms.size(), formsBefore) << "nothing found, nothing asked";
  EXPECT_TRUE(storedDeployable());
  const HttpReply served = startRun();
  EXPECT_EQ(served.status, 200);
  EXPECT_NE(served.body.find("<h1 id=\"branch\">"), std::string::npos) << served.body;
}

// ---- Run: the report server logs the script's error, the Script Manager lists it ----

TEST_F(EditorsShell, ARunsScriptErrorIsListedWhenTheDesignerComesToTheFrontAndMarkedInTheEditor) {
  // Where the designer's launch page posts: this host's servers; a modified model is saved.
  const std::string product = utilityKey(&IFAUtility::get_RegistryBaseProduct);
  const auto hkcu = Registry::Hive::CurrentUser;
  ASSERT_EQ(Registry::setString(hkcu, product, "RunHost", "127.0.0.1:" + std::to_string(host.port())),
            Registry::Success);
  ASSERT_EQ(Registry::setString(hkcu, product, "AppServerName", "app"), Registry::Success);
  ASSERT_EQ(Registry::setString(hkcu, product, "RepServerName", "rep"), Registry::Success);
  ASSERT_EQ(Registry::setDword(hkcu, product, "TestSaveOption", 0), Registry::Success);
  ASSERT_EQ(Registry::setDword(hkcu, product, "IISVDirsChecked", 1), Registry::Success);
  ASSERT_EQ(Registry::setString(Registry::Hive::LocalMachine,
                                utilityKey(&IFAUtility::get_RegistryBaseKestrin) + "\\Web Aliases", "cgi-bin", "fgw"),
            Registry::Success);

  ASSERT_NO_FATAL_FAILURE(openSample());
  application->ToolsScriptManager();
  frmScriptManager* manager = frmScriptManager::Loaded();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(window->buttonValues[13], 1);
  ASSERT_EQ(manager->flxScripts->rowCount(), 2);

  // The first block's script gains a fourth line with a command the report product lacks (not
  // the last line: an error there is never marked).
  user->formActions.push_back([](QDialog& dialog) {
    auto& editor = dynamic_cast<frmScriptEditor&>(dialog);
    editor.rtfScript->setSelStart(static_cast<int32_t>(editor.rtfScript->Text().size()));
    QTest::keyClick(editor.rtfScript, Qt::Key_Return);
    QTest::keyClicks(editor.rtfScript, "NoSuchCommand(\"x\")");
    QTest::keyClick(editor.rtfScript, Qt::Key_Return);
    editor.cmdDone[0]->click();
  });
  manager->BeginCellEdit(1);
  manager->cmdEditCell[1]->click();
  ASSERT_TRUE(application->Modified());

  // The designer goes to the background while the browser runs the application.
  manager->hide();
  window->hide();
  ASSERT_TRUE(platform::test::waitUntil([] { return QApplication::activeWindow() == nullptr; }));
  platform::test::processEvents();

  application->ToolsRun();
  ASSERT_EQ(opened.size(), 1u) << (user->forms.empty() ? "" : user->forms.back());
  EXPECT_FALSE(application->Modified()) << "saved before the run";
  EXPECT_TRUE(storedDeployable());
  const std::string launch = fileText(opened[0]);
  const std::string action = htmlDecoded(quoted("\"", launch, "<form action=\""));
  ASSERT_EQ(action, "http://127.0.0.1:" + std::to_string(host.port()) + "/fgw/app") << launch;
  HttpReply reply = post(pathOf(action), hiddenFields(launch));
  ASSERT_EQ(reply.status, 200) << fileText(install.root() + "err.txt");
  const std::pair<std::string, std::string> steps[] = {{"Name", "Di"}, {"Region", "North"}, {"", ""}};
  for (const auto& [field, value] : steps) {
    Fields fields = hiddenFields(reply.body);
    if (!field.empty()) fields.emplace_back(field, value);
    reply = post(kIsapi.app, fields);
    ASSERT_EQ(reply.status, 200);
  }
  ASSERT_NE(reply.body.find("Thank you"), std::string::npos) << reply.body;
  const std::string finalAction = htmlDecoded(quoted("\"", reply.body, "<form method=\"post\" action=\""));
  EXPECT_EQ(finalAction, "http://127.0.0.1:" + std::to_string(host.port()) + "/fgw/rep")
      << "the launch page's report server";
  reply = post(pathOf(finalAction), hiddenFields(reply.body));
  const std::string log = fileText(data + "ScriptError.log");
  ASSERT_EQ(log.rfind(model + "\r\n1,4,", 0), 0u) << log;
  EXPECT_EQ(manager->lvErrors->ListItems().Count(), 0) << "read when the designer comes back";

  // Back to the designer: its activation reaches the Script Manager, which reads the log again.
  window->show();
  manager->show();
  window->activateWindow();
  ASSERT_TRUE(platform::test::waitUntil([&] { return manager->lvErrors->ListItems().Count() > 0; }));
  const std::string item = manager->lvErrors->ListItems()(1).Text();
  EXPECT_NE(item.find(" 'NoSuchCommand'"), std::string::npos) << item;
  EXPECT_GT(item.size(), std::string(" 'NoSuchCommand'").size()) << "the message comes first";
  shoot(*manager, "editors_shell_script_errors.png");

  // The error opens the editor on the block, its message shown and the failing text marked.
  std::string script;
  user->formActions.push_back([&](QDialog& dialog) {
    auto& editor = dynamic_cast<frmScriptEditor&>(dialog);
    script = editor.rtfScript->Text();
    EXPECT_EQ(editor.staStatus->Panels()(1).Text() + " 'NoSuchCommand'", item);
    const size_t at = script.find("NoSuchCommand");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(editor.Highlight(), (frmScriptEditorState::Range{static_cast<int32_t>(at),
                                                               static_cast<int32_t>(at + 13)}));
    // Bold in the error highlight colour (red unless set), as the box lays the line out.
    const int shown = editor.rtfScript->toDocument(static_cast<int32_t>(at));
    const QTextBlock line = editor.rtfScript->document()->findBlock(shown);
    bool marked = false;
    for (const QTextLayout::FormatRange& range : line.layout()->formats()) {
      const int offset = shown - line.position();
      if (range.start > offset || range.start + range.length < offset + 13) continue;
      marked = range.format.fontWeight() == QFont::Bold && range.format.foreground().color() == QColor(255, 0, 0);
    }
    EXPECT_TRUE(marked);
    shoot(editor, "editors_shell_script_error_marked.png");
    editor.cmdDone[1]->click();
  });
  manager->lvErrors->setSelectedItem(&manager->lvErrors->ListItems()(1));
  manager->mnuShowError->trigger();
  EXPECT_EQ(user->forms.back(), "Script Editor");
  EXPECT_NE(script.find("\r\nNoSuchCommand(\"x\")\r\n"), std::string::npos) << script;

  // Closing the window releases the main toolbar's Script Manager button.
  manager->close();
  EXPECT_TRUE(platform::test::waitUntil([] { return frmScriptManager::Loaded() == nullptr; }));
  EXPECT_EQ(window->buttonValues[13], 0);
}

}  // namespace
#endif
