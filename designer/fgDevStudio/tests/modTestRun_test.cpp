// The Run command against the real utility and model servers and a scratch registry: the launch
// page byte for byte and with values that need escaping, the report path, the save before the
// run, the script error log, the page file and its opening (recorded at the shell).
#include "shell/modTestRun.h"

#include <QLabel>
#include <QTextEdit>

#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "forms/frmError.h"
#include "model_fixture.h"
#include "platform/com/clienttest.h"
#include "platform/qtapplication.h"
#include "platform/shellexec.h"
#include "shell/IRunApplication.h"
#include "shell/clsSettings.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;
using modTestRun::LaunchValues;
using shelltest::fileText;
using shelltest::Registry;
constexpr auto kUser = Registry::Hive::CurrentUser;
constexpr auto kMachine = Registry::Hive::LocalMachine;

// The values stand in the order form action, mode, model file, report file and final address, the
// same order as in values() below. The golden file was made for exactly these, so changing one
// means changing the file as well.
const LaunchValues kOrders{"http://localhost/fgw/app", "Test", "/home/dev/Fieldgate Apps/Orders/Orders.fgm",
                           "/home/dev/Fieldgate Apps/Orders/reports/sales.tbr", "http://localhost/fgw/rep"};

std::string golden(const std::string& name) {
  return fileText(fs::path(FG_SOURCE_DIR) / "designer/fgDevStudio/tests/data/launch" / name);
}

TEST(LaunchPage, TheBuiltInPageMatchesItsGoldenFile) {
  EXPECT_EQ(modTestRun::FillLaunchPage(modTestRun::BuiltInLaunchPage(), kOrders), golden("builtin.htm"));
}

TEST(LaunchPage, EveryValueIsEscapedInTheBuiltInPageAndInATemplate) {
  // Together the values hold all five characters that need escaping: & " < > and '. An ampersand
  // escaped after the others would spoil them, turning &quot; into &amp;quot;, and the searches
  // below would then find nothing.
  LaunchValues values{"http://h/a?x=1&y=\"2\"", "Test", "/home/dev/A&B \"x\" <y>/O'Brien.fgm", "/r/<r>.tbr",
                      "http://h/rep?a=<b>"};
  const std::string page = modTestRun::FillLaunchPage(modTestRun::BuiltInLaunchPage(), values);
  EXPECT_NE(page.find("<title>Launching Fieldgate Application /home/dev/A&amp;B &quot;x&quot; &lt;y&gt;/O&#39;Brien.fgm"
                      "</title>"),
            std::string::npos);
  EXPECT_NE(page.find("name=\"fgApp\" value=\"/home/dev/A&amp;B &quot;x&quot; &lt;y&gt;/O&#39;Brien.fgm\">"),
            std::string::npos);
  EXPECT_NE(page.find("<form action=\"http://h/a?x=1&amp;y=&quot;2&quot;\" method=\"POST\">"), std::string::npos);
  EXPECT_NE(page.find("value=\"/r/&lt;r&gt;.tbr\""), std::string::npos);
  EXPECT_NE(page.find("value=\"http://h/rep?a=&lt;b&gt;\""), std::string::npos);
  // Finding the escaped form does not rule out a raw copy elsewhere in the page, so the raw tag is
  // searched for as well.
  EXPECT_EQ(page.find("<y>"), std::string::npos);

  // A template's placeholders anywhere and every time; its "%s" stay, and a value that reads
  // like a placeholder is not replaced again.
  values.app = "<%FGMODE%>";
  // The value "<%FGMODE%>" goes in as "&lt;%FGMODE%&gt;" at both places of FGAPP, while the
  // template's own FGMODE still becomes "Test".
  EXPECT_EQ(modTestRun::FillLaunchPage("%s|<%FGAPP%>|<%FGAPP%>|<%FGFINAL%>|<%FGMODE%>", values),
            "%s|&lt;%FGMODE%&gt;|&lt;%FGMODE%&gt;|http://h/rep?a=&lt;b&gt;|Test");
}

// ---- The run ----

class StandInApplication : public IRunApplication {
 public:
  explicit StandInApplication(const fs::path& folder) : app(folder) {}
  platform::ComPtr<IFAModel> Model() override {
    // The added reference belongs to the returned ComPtr, so that its release does not use up the
    // one held by app.
    app.model()->AddRef();
    return platform::ComPtr<IFAModel>(app.model());
  }
  std::string ModelFilePath() override { return (app.folder() / "Orders.fgm").string(); }
  std::string ModelFolder() override { return app.folder().string(); }
  bool Modified() override { return modified; }
  // Nothing is written to disk: the call is counted and answered with saveSucceeds, which lets a
  // test play a save that fails or is refused.
  bool FileSave() override {
    ++saves;
    return saveSucceeds;
  }
  clsSettings& Settings() override { return settings; }

  modeltest::App app;
  bool modified = false;
  bool saveSucceeds = true;
  int saves = 0;
  // One settings object serves every case of the save option test, so an option newly written to
  // the registry has to take effect without building another.
  clsSettings settings;
};

// The fixture is itself the shell backend, so pages that a run opens end up in requests and no
// browser starts.
class RunTest : public shelltest::ShellTest, public platform::ShellExec::Backend {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The static makes the registration happen once per test program, however many tests use the
    // fixture. If it fails, the ASSERT stops each test before its body.
    static const bool modelServer = platform::comtest::regsvr(FG_AUTOMODEL_SERVER, "") == 0;
    ASSERT_TRUE(modelServer);
    mb::setBackend(user_);
    platform::ShellExec::setBackend(this);
    product = shelltest::productKey();
    // The script error log is expected in this data directory, which is why scriptLog() reads it
    // from scratch_.
    ASSERT_EQ(Registry::setString(kMachine, product, "Data Directory", scratch_.string()), Registry::Success);
    // The check of the web host has its own tests; here it finds nothing to look at.
    ASSERT_EQ(Registry::setDword(kUser, product, "IISVDirsChecked", 1), Registry::Success);
    // The model's folder is Orders below the scratch folder and its report path is relative, so
    // values() expects the report at Orders/reports/sales.tbr.
    application = std::make_unique<StandInApplication>(scratch_ / "Orders");
    application->app.report("reports/sales.tbr");
  }
  void TearDown() override {
    // The application goes first, so that its model is released while the scratch registry and the
    // backends are still in place. Left to the fixture's destructor, it would go only after
    // TearDown.
    application.reset();
    platform::ShellExec::setBackend(nullptr);
    mb::setBackend(nullptr);
    modFileSystem::DeleteTempFiles();
    ShellTest::TearDown();
  }
  // The answer stands for the shell's own result; a test changes shellAnswer to play a page that
  // cannot be opened.
  int32_t execute(const platform::ShellExec::Request& request) override {
    requests.push_back(request);
    return shellAnswer;
  }
  std::string scriptLog() const { return fileText(scratch_ / "ScriptError.log"); }
  // These are the values a run is expected to collect by itself. The double slash after the host
  // belongs to the expected addresses, since the pages are compared byte for byte.
  LaunchValues values() const {
    return {"http://localhost//fgwapp.dll", "Test", application->ModelFilePath(),
            (scratch_ / "Orders/reports/sales.tbr").string(), "http://localhost//fgwrep.dll"};
  }
  // The error dialog's message and details, read when it is shown.
  void readErrorDialog() {
    // The texts are copied while the dialog is open, and accept() then closes it so that the run
    // can return. This must be queued before ToolsRun is called.
    user_->formActions.push_back([this](QDialog& form) {
      auto& dialog = dynamic_cast<frmError&>(form);
      errorText = dialog.lblError->text().toStdString();
      errorDetails = dialog.rtfDetails->toPlainText().toStdString();
      form.accept();
    });
  }

  std::shared_ptr<mb::ScriptedMessageBoxes> user_ = std::make_shared<mb::ScriptedMessageBoxes>();
  std::vector<platform::ShellExec::Request> requests;
  int32_t shellAnswer = platform::ShellExec::Started;
  std::unique_ptr<StandInApplication> application;
  std::string product;
  std::string errorText;
  std::string errorDetails;
};

TEST_F(RunTest, ARunWritesTheLaunchPageResetsTheLogAndOpensThePage) {
  ASSERT_EQ(Registry::setString(kUser, product, "RunFile", (scratch_ / "absent.htm").string()), Registry::Success);
  fs::create_directories(scratch_);
  // The old text shows that a run replaces the log instead of adding to it: afterwards only the
  // model's path and a line end may be left.
  std::ofstream(scratch_ / "ScriptError.log") << "old errors\r\n";
  designertest::TraceCapture trace;
  std::string launchPage;
  // An empty name lets the run choose one and hand it back through the parameter. A name that is
  // already set is used again, which the second run below relies on.
  modTestRun::ToolsRun(*application, launchPage);

  ASSERT_FALSE(launchPage.empty());
  EXPECT_EQ(fs::path(launchPage).extension(), ".htm");
  EXPECT_EQ(fs::path(launchPage).filename().string().rfind("FG", 0), 0u);
  EXPECT_EQ(fileText(launchPage), modTestRun::FillLaunchPage(modTestRun::BuiltInLaunchPage(), values()))
      << "a run file that does not exist gives the built-in page";
  EXPECT_EQ(scriptLog(), application->ModelFilePath() + "\r\n");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].verb, "open");
  EXPECT_EQ(requests[0].file, launchPage);
  EXPECT_TRUE(requests[0].parameters.empty());
  EXPECT_TRUE(user_->boxes.empty());
  EXPECT_NE(std::find(trace.texts.begin(), trace.texts.end(), "     fgApp         = " + application->ModelFilePath()),
            trace.texts.end());

  // The next run writes the same file again.
  std::string first = launchPage;
  modTestRun::ToolsRun(*application, launchPage);
  EXPECT_EQ(launchPage, first);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].file, first);
}

TEST_F(RunTest, TheSaveOptionDecidesOnSavingAndRunning) {
  struct Case {
    const char* name;
    bool modified;
    int32_t option;
    std::vector<int32_t> answers;
    bool saveSucceeds;
    int saves;
    size_t questions;
    bool logReset;
    bool runs;
  };
  // Option 0 saves without asking, 1 asks only when there are changes, and 2 or an unknown number
  // such as 7 runs without saving. The log column shows the order of steps: Cancel stops before
  // the log is reset, whereas a failed save stops the run with the log already reset.
  const Case cases[] = {
      {"unchanged, ask", false, 1, {}, true, 0, 0, true, true},
      {"save", true, 0, {}, true, 1, 0, true, true},
      {"save fails", true, 0, {}, false, 1, 0, true, false},
      {"ask, Yes", true, 1, {mb::IDYES}, true, 1, 1, true, true},
      {"ask, Yes, save refused", true, 1, {mb::IDYES}, false, 1, 1, true, false},
      {"ask, No", true, 1, {mb::IDNO}, true, 0, 1, true, true},
      {"ask, Cancel", true, 1, {mb::IDCANCEL}, true, 0, 1, false, false},
      {"run unsaved", true, 2, {}, true, 0, 0, true, true},
      {"unknown option", true, 7, {}, true, 0, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    // Removing the log first turns its existence after the run into proof that this run wrote it.
    fs::remove(scratch_ / "ScriptError.log", ignored);
    // All cases share one fixture, so whatever an earlier case recorded has to be cleared before
    // the counts below mean anything.
    requests.clear();
    user_->boxes.clear();
    user_->answers = c.answers;
    application->modified = c.modified;
    application->saveSucceeds = c.saveSucceeds;
    application->saves = 0;
    ASSERT_EQ(Registry::setDword(kUser, product, "TestSaveOption", static_cast<uint32_t>(c.option)), Registry::Success);
    // The name starts empty for each case; one kept from an earlier case would hide that a stopped
    // run made no page.
    std::string launchPage;
    modTestRun::ToolsRun(*application, launchPage);
    EXPECT_EQ(application->saves, c.saves);
    ASSERT_EQ(user_->boxes.size(), c.questions);
    // The box is looked at only when one is expected, because indexing an empty list would be
    // undefined.
    if (c.questions == 1) {
      EXPECT_EQ(user_->boxes[0].text, "Save changes before running?");
      EXPECT_EQ(user_->boxes[0].caption, "Launching Fieldgate Application");
      EXPECT_EQ(user_->boxes[0].style, mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION);
    }
    EXPECT_EQ(fs::exists(scratch_ / "ScriptError.log"), c.logReset);
    EXPECT_EQ(requests.size(), c.runs ? 1u : 0u);
    EXPECT_EQ(launchPage.empty(), !c.runs) << "no page is made for a run that stops";
  }
}

TEST_F(RunTest, ARunFileIsTheTemplateOfThePage) {
  const fs::path runFile = scratch_ / "launch template.htm";
  // Binary mode keeps the line end as written, and the temporary stream closes at the end of the
  // statement, so the file is complete before the run reads it. The "%s" must come through
  // untouched.
  std::ofstream(runFile, std::ios::binary) << "<p>%s <%FGAPP%></p>\r\n<a href=\"<%FGACTION%>?r=<%FGREPORT%>\">go</a>";
  ASSERT_EQ(Registry::setString(kUser, product, "RunFile", runFile.string()), Registry::Success);
  std::string launchPage;
  modTestRun::ToolsRun(*application, launchPage);
  EXPECT_EQ(fileText(launchPage), "<p>%s " + application->ModelFilePath() +
                                      "</p>\r\n<a href=\"http://localhost//fgwapp.dll?r=" + values().report +
                                      "\">go</a>");
}

TEST_F(RunTest, TheReportIsTakenFromTheModelsFolderUnlessItIsAbsolute) {
  const std::string folder = application->ModelFolder();
  // A relative path is joined to the model's folder with a slash and an absolute one is kept. An
  // empty report must stay empty and not turn into the folder's own path.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"reports/sales.tbr", folder + "/reports/sales.tbr"},
      {"sales.tbr", folder + "/sales.tbr"},
      {"/srv/reports/sales.tbr", "/srv/reports/sales.tbr"},
      {"", ""},
  };
  for (const auto& [report, expected] : cases) {
    application->app.report(report);
    EXPECT_EQ(modTestRun::ReportFilePath(*application), expected) << report;
  }
}

TEST_F(RunTest, APageThatCannotBeWrittenShowsTheLaunchFailure) {
  readErrorDialog();
  // The name is set, so the run uses it as it is, and writing fails because the folder "gone" was
  // never created.
  std::string launchPage = (scratch_ / "gone" / "page.htm").string();
  modTestRun::ToolsRun(*application, launchPage);
  EXPECT_TRUE(requests.empty());
  // Here the message is the general text of string 1024 and the launch failure stands in the
  // details. When the shell refuses the page, as in the next test, the launch failure is the
  // message itself.
  EXPECT_EQ(errorText, modResources::LoadResString(1024));
  EXPECT_EQ(errorDetails, "Failed to launch web browser");
}

TEST_F(RunTest, AShellThatCannotOpenThePageShowsWhyAndWhichFile) {
  readErrorDialog();
  // The page is still written and handed over, so one request is recorded; only the shell's answer
  // makes the run fail.
  shellAnswer = platform::ShellExec::NoAssociation;
  std::string launchPage;
  modTestRun::ToolsRun(*application, launchPage);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(errorText, "Failed to launch web browser");
  // Position 0 means that the details begin with the shell's reason; the page's path follows in
  // square brackets.
  EXPECT_EQ(errorDetails.find("There is no application associated with the given filename extension."), 0u);
  EXPECT_NE(errorDetails.find("[" + launchPage + "]"), std::string::npos);
}

}  // namespace
