// The designer utilities: operator and data source texts, first lines and server bindings as
// tables; page editing recorded at the shell with the user's answers scripted; the containers
// of a tabbed dialog; keyword help from a rich text box; and the check of the run time's web
// host against real configuration files read by the host's own reader and a scratch registry.
#include "shell/modAppUtility.h"

#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include "HostConfig.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/TabStrip.h"
#include "forms/frmError.h"
#include "platform/help.h"
#include "platform/qtapplication.h"
#include "platform/shellexec.h"
#include "platform/window.h"
#include "shell/RaisedError.h"
#include "shell/clsSettings.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;
using platform::ShellExec;

// ---- Texts ----

TEST(OperatorTexts, EveryCodeAndThoseOutsideTheRange) {
  // Codes 1 to 6 are the six operators. The codes just outside, 0 and 7, fall back to "=" rather
  // than to an empty text or a failure.
  const std::vector<std::pair<int32_t, std::string>> relational = {{0, "="}, {1, "="},  {2, "<>"}, {3, ">"},
                                                                   {4, ">="}, {5, "<"}, {6, "<="}, {7, "="}};
  for (const auto& [code, text] : relational) EXPECT_EQ(modAppUtility::RelationalOpText(code), text) << code;
  // 1 is AND and 2 is OR; 0 and 3 fall back to AND.
  const std::vector<std::pair<int32_t, std::string>> logical = {{0, "AND"}, {1, "AND"}, {2, "OR"}, {3, "AND"}};
  for (const auto& [code, text] : logical) EXPECT_EQ(modAppUtility::LogicalOpText(code), text) << code;
}

TEST(DataSourceNames, TheDMSPrefixCountsInItsOwnLetterCaseOnly) {
  struct Case {
    std::string name;
    bool dms;
    std::string stripped;
    std::string added;
  };
  // The prefix counts only as exactly "DMS:" at the very start. AddDMSPrefix leaves a name that
  // has it unchanged, so adding twice does no harm, but "dms:Sales" is not recognised and becomes
  // "DMS:dms:Sales". StripDMSPrefix takes off one prefix and returns other names as they are;
  // "DMS:" alone becomes empty.
  const Case cases[] = {
      {"DMS:Sales", true, "Sales", "DMS:Sales"},
      {"dms:Sales", false, "dms:Sales", "DMS:dms:Sales"},
      {"Sales", false, "Sales", "DMS:Sales"},
      {"DMS:", true, "", "DMS:"},
      {"DMS", false, "DMS", "DMS:DMS"},
      {"", false, "", "DMS:"},
      {"Old DMS:Sales", false, "Old DMS:Sales", "DMS:Old DMS:Sales"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modAppUtility::IsDMSDataSource(c.name), c.dms) << c.name;
    EXPECT_EQ(modAppUtility::StripDMSPrefix(c.name), c.stripped) << c.name;
    EXPECT_EQ(modAppUtility::AddDMSPrefix(c.name), c.added) << c.name;
  }
}

TEST(Texts, FirstLineEndsAtTheFirstCrLf) {
  // Only the pair CR LF ends a line. A lone LF or CR is part of the text, so "a\nb\rc" comes back
  // whole, and a text that begins with the pair has an empty first line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"first\r\nsecond\r\n", "first"}, {"only", "only"}, {"\r\nsecond", ""},
      {"a\nb\rc", "a\nb\rc"},           {"", ""},         {"a\r\n\r\nb", "a"},
  };
  for (const auto& [text, line] : cases) EXPECT_EQ(modAppUtility::FirstLine(text), line) << text;
}

TEST(Texts, AServerBindingIsCutAtItsFirstTwoColons) {
  using Pieces = std::array<std::string, 3>;
  const std::vector<std::pair<std::string, Pieces>> cases = {
      {"127.0.0.1:80:www.example.com", {"127.0.0.1", "80", "www.example.com"}},
      {":80:", {"", "80", ""}},
      {"10.0.0.1:8080:host:with:colons", {"10.0.0.1", "8080", "host:with:colons"}},
      {"10.0.0.1:80", {"10.0.0.1", "", ""}},
      {"no colon", {"", "", ""}},
      {"", {"", "", ""}},
  };
  for (const auto& [binding, pieces] : cases) EXPECT_EQ(modAppUtility::SplitServerBinding(binding), pieces) << binding;
}

// ---- Editing page files ----

class EditTest : public designertest::ScriptedUser, public ShellExec::Backend {
 protected:
  // The base class is set up first and torn down last. The fixture itself is the shell backend, so
  // no program is started: execute records each request and the test reads it from there.
  void SetUp() override {
    ScriptedUser::SetUp();
    ShellExec::setBackend(this);
    // Takes the place of the options dialog; only the number of the tab that was asked for is
    // kept.
    modAppUtility::SetOptionsOpener([this](int32_t tab) { optionTabs.push_back(tab); });
  }
  // Both hooks refer to this fixture, which ends with the test. If they stayed set, a later test
  // that edits a file would call into an object that is gone.
  void TearDown() override {
    modAppUtility::SetOptionsOpener({});
    ShellExec::setBackend(nullptr);
    ScriptedUser::TearDown();
  }
  // Returns whatever the test put into answer, so a shell failure can be played without a program
  // that fails.
  int32_t execute(const ShellExec::Request& request) override {
    requests.push_back(request);
    return answer;
  }

  std::vector<ShellExec::Request> requests;
  std::vector<int32_t> optionTabs;
  int32_t answer = ShellExec::Started;
};

TEST_F(EditTest, TheEditorSettingBecomesAProgramAndItsArguments) {
  const std::string page = "/home/dev/Apps/Orders/Entry.htm";
  // A path with double quotes, blanks and an ampersand: characters that would split or alter the
  // argument if the command were put together as one text and parsed again.
  const std::string odd = "/home/dev/My \"Apps\"/a & b.htm";
  struct Case {
    const char* name;
    std::string editor;
    std::string file;
    std::string program;
    std::vector<std::string> arguments;
  };
  // The setting is a program, optionally followed by one list in double quotes. The list is split
  // at blanks and %f is replaced by the file, which stays one argument whatever it contains: "-n
  // %f" with the odd path gives two arguments, not five. Without a list the file is the only
  // argument.
  const std::vector<Case> cases = {
      {"program alone", "/usr/bin/htmleditor", page, "/usr/bin/htmleditor", {page}},
      {"program with blanks around it", "  /usr/bin/htmleditor  ", page, "/usr/bin/htmleditor", {page}},
      {"quoted list", "/usr/bin/htmleditor \"/edit %f /nosplash\"", page, "/usr/bin/htmleditor",
       {"/edit", page, "/nosplash"}},
      {"%f twice", "/opt/ed/bin/ed \"%f --compare %f\"", page, "/opt/ed/bin/ed", {page, "--compare", page}},
      {"%f inside an argument", "/usr/bin/ed \"--file=%f\"", page, "/usr/bin/ed", {"--file=" + page}},
      {"a quote and blanks in the file name", "/usr/bin/ed \"-n %f\"", odd, "/usr/bin/ed", {"-n", odd}},
      {"a quote in the file name, program alone", "/usr/bin/ed", odd, "/usr/bin/ed", {odd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requests.clear();
    modAppUtility::EditHtmlFile(77, c.file, c.editor);
    // Fatal on purpose, because the lines below read requests[0].
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "open");
    EXPECT_EQ(requests[0].file, c.program);
    EXPECT_EQ(requests[0].parameters, c.arguments);
    // The owner window given to EditHtmlFile is handed on to the shell unchanged.
    EXPECT_EQ(requests[0].owner, 77u);
    EXPECT_TRUE(requests[0].directory.empty());
  }
  EXPECT_TRUE(user_->boxes.empty());
  EXPECT_TRUE(user_->forms.empty());
}

TEST_F(EditTest, WithShiftHeldTheCommandIsShownFirstAndCancelStartsNothing) {
  QWidget form;
  form.show();
  // The key press goes to the native window handle, which exists only once the form has been
  // shown.
  ASSERT_TRUE(platform::test::waitUntil([&] { return form.windowHandle() != nullptr && form.isVisible(); }));
  QTest::keyPress(form.windowHandle(), Qt::Key_Shift, Qt::ShiftModifier);
  // Shift is looked up in the keyboard state at the time of the call. If the platform did not
  // report it, the command would not be shown and the checks below would say nothing about the
  // question.
  ASSERT_TRUE(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  // Answers are used up in order: the first call gets Cancel, the second OK.
  user_->answers = {mb::IDCANCEL, mb::IDOK};
  modAppUtility::EditHtmlFile(0, "/a/Entry.htm", "/usr/bin/ed \"-n %f\"");
  EXPECT_TRUE(requests.empty());
  modAppUtility::EditHtmlFile(0, "/a/Entry.htm", "/usr/bin/ed \"-n %f\"");
  // Released before the checks, so that a fatal check that fails cannot leave Shift held for the
  // tests that follow.
  QTest::keyRelease(form.windowHandle(), Qt::Key_Shift, Qt::NoModifier);
  // One request after two calls: the cancelled one started nothing and the confirmed one did.
  EXPECT_EQ(requests.size(), 1u);
  ASSERT_EQ(user_->boxes.size(), 2u);
  EXPECT_EQ(user_->boxes[0].caption, "Edit using...");
  // In the text shown, the file name stands in quotes so that its limits can be seen. The argument
  // handed to the program has no such quotes.
  EXPECT_EQ(user_->boxes[0].text, "Editor:\t[/usr/bin/ed]\r\nParams:\t[-n \"/a/Entry.htm\"]");
  EXPECT_EQ(user_->boxes[0].style, mb::MB_OKCANCEL);
}

TEST_F(EditTest, PercentFWithoutAQuotedListStartsNothing) {
  // The list is not in quotes here, so "-n %f" cannot be told from the program's own path; the
  // user gets an error and the shell is not called.
  modAppUtility::EditHtmlFile(0, "/a/Entry.htm", "/usr/bin/ed -n %f");
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, modResources::LoadResString(1057));
  EXPECT_EQ(user_->boxes[0].caption, modResources::LoadResString(1));
  EXPECT_EQ(mb::iconOf(user_->boxes[0].style), mb::Icon::error);
}

TEST_F(EditTest, AnEditorThatCannotStartIsNamedWithItsParameters) {
  // The request is made and recorded as usual; only its result says that the program is missing.
  answer = ShellExec::FileNotFound;
  modAppUtility::EditHtmlFile(0, "/a/Entry.htm", "/usr/bin/missing \"-n %f\"");
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].caption, "Error");
  // The shell's own error text comes first, then a blank line, then the program and its parameters
  // as the user would read them, so that a wrong setting can be recognised.
  EXPECT_EQ(user_->boxes[0].text, modUtility::ShellExecuteErrorText(ShellExec::FileNotFound) +
                                      "\r\n\r\nEditor: /usr/bin/missing\r\nParameters: -n \"/a/Entry.htm\"");
}

TEST_F(EditTest, WithoutAnEditorTheSystemsEditActionOpensTheFile) {
  // An empty editor setting leads to the shell's "edit" verb. Each case gives the shell's result
  // and the user's answers, then how many message boxes, option tabs and error dialogs must
  // follow.
  struct Case {
    const char* name;
    int32_t answer;
    std::vector<int32_t> userAnswers;
    size_t boxes;
    std::vector<int32_t> optionTabs;
    size_t errorDialogs;
  };
  // Only a missing association leads to the question, and only Yes opens the options, at tab 1.
  // Other failures skip the question and end in the error dialog, which is counted in forms and
  // not in boxes.
  const Case cases[] = {
      {"edited", ShellExec::Started, {}, 0, {}, 0},
      {"no association, designate an editor", ShellExec::NoAssociation, {mb::IDYES}, 1, {1}, 0},
      {"no association, declined", ShellExec::NoAssociation, {mb::IDNO}, 1, {}, 0},
      {"another failure", ShellExec::AccessDenied, {}, 0, {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture lives for the whole test, so what one case recorded has to be cleared before the
    // next or the counts would add up.
    requests.clear();
    optionTabs.clear();
    user_->boxes.clear();
    user_->forms.clear();
    user_->answers = c.userAnswers;
    answer = c.answer;
    modAppUtility::EditHtmlFile(5, "/a/Entry.htm", "");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].verb, "edit");
    EXPECT_EQ(requests[0].file, "/a/Entry.htm");
    EXPECT_TRUE(requests[0].parameters.empty());
    // Fatal, since boxes[0] is read next when a box is expected.
    ASSERT_EQ(user_->boxes.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_EQ(user_->boxes[0].text, modResources::LoadResString(1053));
      EXPECT_EQ(user_->boxes[0].caption, "HTML editor not found");
      EXPECT_EQ(user_->boxes[0].style, mb::MB_YESNO | mb::MB_ICONERROR);
    }
    EXPECT_EQ(optionTabs, c.optionTabs);
    EXPECT_EQ(user_->forms.size(), c.errorDialogs) << "other failures end in the error dialog";
  }
}

// The counterpart of EditHtmlFile without dialogs: the caller gets a RaisedError and decides what
// to show.
TEST_F(EditTest, ShellEditFilePassesItsFailuresOn) {
  answer = ShellExec::AccessDenied;
  try {
    modAppUtility::ShellEditFile(0, "/a/Entry.htm");
    // Reached only when nothing was raised. FAIL() returns from the test and throws nothing, so
    // the handler below does not catch it.
    FAIL() << "no failure";
  } catch (const RaisedError& failure) {
    // The literal does not fit a signed 32-bit number, so it is cast; as int32_t it is
    // -2147221504. The error text names the file, as the shell's result alone does not.
    EXPECT_EQ(failure.number(), static_cast<int32_t>(0x80040000u));
    EXPECT_EQ(failure.description(),
              modUtility::ShellExecuteErrorText(ShellExec::AccessDenied) + "\r\nFile: [/a/Entry.htm]");
  }
}

// ---- Tabbed dialogs and keyword help ----

TEST(TabControls, TheContainersOfTheVisibleTabAreEnabledAndNothingElseIsTouched) {
  QWidget form;
  TabStrip tabs(&form);
  tabs.resize(400, 300);
  // Two tabs, numbered from 0: the group, the list and the edit box go on the first, the frame and
  // the tree on the second.
  tabs.setTabs(2);
  auto* group = new QGroupBox;
  auto* frame = new QFrame;
  auto* tree = new QTreeWidget;
  auto* list = new ListView;
  auto* edit = new QLineEdit;
  tabs.PlaceControl(0, group, 10, 40);
  tabs.PlaceControl(1, frame, 10, 40);
  tabs.PlaceControl(1, tree, 10, 120);
  tabs.PlaceControl(0, list, 200, 40);
  tabs.PlaceControl(0, edit, 200, 200);
  // Disabled beforehand although its tab will be shown later. If list views were treated as
  // containers, the second round would enable it.
  list->setEnabled(false);

  tabs.setTab(1);
  // Called after the tab has changed, because it works from the tab that is current at that
  // moment.
  modAppUtility::EnableTabControls(tabs);
  EXPECT_FALSE(group->isEnabled());
  EXPECT_TRUE(frame->isEnabled());
  EXPECT_TRUE(tree->isEnabled());
  // The edit box lies on the hidden tab. In Qt a control also counts as disabled when its parent
  // is, so this shows as well that nothing above it was disabled.
  EXPECT_TRUE(edit->isEnabled()) << "not a container";
  EXPECT_FALSE(list->isEnabled()) << "a list view is left as it is";

  // Back again, to show that the call enables what it disabled before and does not only disable.
  tabs.setTab(0);
  modAppUtility::EnableTabControls(tabs);
  EXPECT_TRUE(group->isEnabled());
  EXPECT_FALSE(frame->isEnabled());
  EXPECT_FALSE(tree->isEnabled());
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_FALSE(list->isEnabled());
}

TEST(KeywordHelp, TheSelectionOrTheWordAtTheCaretIsTheKeyword) {
  struct Shown {
    platform::WindowHandle owner;
    std::string keyword;
  };
  std::vector<Shown> shown;
  // Takes the place of the help viewer. It holds a reference to the local list shown, so it has to
  // be taken out again before the test ends.
  modAppUtility::SetKeywordHelpShower(
      [&shown](platform::WindowHandle owner, const std::string& keyword) { shown.push_back({owner, keyword}); });
  QWidget form;
  RichTextBox box(&form);
  // Positions count from 0, and CR LF takes two: "Open" starts at 9, "x1" at 14, the second line
  // at 19 and "Print" at 21, which puts the end of the text at 26.
  box.setText("Set rs = Open(x1)\r\n  Print");
  struct Case {
    int32_t start;
    int32_t length;
    std::string keyword;  // empty: no help
  };
  // A word is found when the caret is before, inside or just behind it: 3 is behind "Set" and 26
  // behind "Print". At 7, between a blank and "=", and at 19, before the blanks of the second
  // line, there is none. Digits end a word, so 14 gives "x" and not "x1". A selection is taken as
  // it stands, brackets and digits included: 8 characters from 9 are "Open(x1)".
  const Case cases[] = {
      {0, 0, "Set"}, {1, 0, "Set"}, {3, 0, "Set"}, {4, 0, "rs"}, {11, 0, "Open"}, {14, 0, "x"},
      {7, 0, ""},    {9, 8, "Open(x1)"}, {19, 0, ""}, {26, 0, "Print"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    shown.clear();
    // The start is set before the length, since the length counts from it.
    box.setSelStart(c.start);
    box.setSelLength(c.length);
    // The result tells the caller whether there was a keyword, so a key press that found none can
    // be handled otherwise.
    EXPECT_EQ(modAppUtility::ShowKeywordHelp(box), !c.keyword.empty());
    if (c.keyword.empty()) {
      EXPECT_TRUE(shown.empty());
    } else {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].keyword, c.keyword);
      // The owner is the top-level window around the box, not the box itself.
      EXPECT_EQ(shown[0].owner, platform::windowHandle(&form));
    }
    EXPECT_EQ(box.SelStart(), c.start) << "the selection stays";
    EXPECT_EQ(box.SelLength(), c.length);
  }
  // Puts back the program's own help, which KeywordHelpOpensTheProgramsHelpFileAtTheKeyword relies
  // on.
  modAppUtility::SetKeywordHelpShower({});
}

// ---- The script error log and the web host ----

using shelltest::fileText;
using shelltest::Registry;
constexpr auto kUser = Registry::Hive::CurrentUser;
constexpr auto kMachine = Registry::Hive::LocalMachine;

// Prepares an installation in a scratch registry from which the needed lines of the host's
// configuration can be worked out. The alias "fgw", the server name "app" and the Cgibin folder
// together give "isapi /fgw/app /opt/fg/programs/FGWAPP.so"; the alias "fgweb" and the Webcontent
// folder give "static /fgweb /srv/fg/web".
class HostTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    mb::setBackend(user_);
    product = shelltest::productKey();
    const std::string installation = shelltest::installationKey();
    const std::string locations = installation + "\\Rendition Locations";
    config = scratch_ / "fgwhttpd.conf";
    // The configuration file is looked for beside this folder, so programs inside the scratch
    // folder puts it at the path held in config. The server modules are named from Cgibin, which
    // is why the two may differ.
    ASSERT_EQ(Registry::setString(kMachine, locations, "Programs", (scratch_ / "programs").string()),
              Registry::Success);
    ASSERT_EQ(Registry::setString(kMachine, locations, "Cgibin", "/opt/fg/programs"), Registry::Success);
    ASSERT_EQ(Registry::setString(kMachine, locations, "Webcontent", "/srv/fg/web"), Registry::Success);
    ASSERT_EQ(Registry::setString(kMachine, installation + "\\Web Aliases", "webcontent", "fgweb"), Registry::Success);
    ASSERT_EQ(Registry::setString(kMachine, installation + "\\Web Aliases", "cgi-bin", "fgw"), Registry::Success);
    ASSERT_EQ(Registry::setString(kUser, product, "AppServerName", "app"), Registry::Success);
    ASSERT_EQ(Registry::setString(kUser, product, "RepServerName", "rep"), Registry::Success);
  }
  void TearDown() override {
    // The message box backend is global, so it is taken out before the next test sets its own.
    mb::setBackend(nullptr);
    ShellTest::TearDown();
  }
  // Replaces the whole file. The stream closes on return, so the lines are on disk before the
  // check reads them.
  void writeConfig(const std::vector<std::string>& lines) {
    std::ofstream file(config);
    for (const std::string& line : lines) file << line << "\n";
  }
  // Reads with the host's own reader, so a line the designer adds has to be one that the host
  // accepts, not just one that looks right.
  platform::webhost::HostConfig readConfig() {
    platform::webhost::HostConfig read;
    std::string error;
    EXPECT_TRUE(platform::webhost::readConfigFile(config.string(), read, error)) << error;
    return read;
  }
  std::vector<std::string> folders(const char* name) {
    std::vector<std::string> list;
    Registry::queryMultiString(kMachine, product, name, list);
    return list;
  }

  // GoogleTest makes a new fixture for each test, so the recorded boxes and scripted answers start
  // empty.
  std::shared_ptr<mb::ScriptedMessageBoxes> user_ = std::make_shared<mb::ScriptedMessageBoxes>();
  clsSettings settings;
  std::string product;
  fs::path config;
};

// A host that has everything. The order matters to the table in
// EachMissingItemIsOfferedAndAddedOnYes, which drops lines by index: 2 is the application server,
// 3 the report server, 4 the web content. The slash at the end of /fgw/rep/ is deliberate: it must
// count as the same mount as /fgw/rep.
const std::vector<std::string> kServing = {
    "listen 127.0.0.1",
    "port 8080",
    "isapi /fgw/app /opt/fg/programs/FGWAPP.so",
    "isapi /fgw/rep/ /opt/fg/programs/FGWREP.so",
    "static /fgweb /srv/fg/web",
};

TEST_F(HostTest, TheScriptErrorLogHoldsOnlyTheModelPath) {
  ASSERT_EQ(Registry::setString(kMachine, product, "Data Directory", scratch_.string()), Registry::Success);
  // The stream is a temporary that closes at the end of this statement, so the old text is on disk
  // before the log is reset. Its second line must be gone afterwards.
  std::ofstream(scratch_ / "ScriptError.log") << "/old/model.fgm\r\nline 3: error\r\n";
  modAppUtility::ResetScriptErrorLog("/apps/Orders/Orders.fgm");
  EXPECT_EQ(fileText(scratch_ / "ScriptError.log"), "/apps/Orders/Orders.fgm\r\n");

  designertest::TraceCapture trace;
  // The folder does not exist, so the log cannot be written. The failure goes to the trace and
  // does not reach the caller.
  ASSERT_EQ(Registry::setString(kMachine, product, "Data Directory", (scratch_ / "gone").string()), Registry::Success);
  modAppUtility::ResetScriptErrorLog("/apps/Orders/Orders.fgm");
  EXPECT_EQ(trace.texts, std::vector<std::string>{"Failed to reset error log " + (scratch_ / "gone").string() +
                                                  "/ScriptError.log"});
}

// Runs without a keyword help shower, so the program's own way is followed down to the address
// that would be opened.
TEST_F(HostTest, KeywordHelpOpensTheProgramsHelpFileAtTheKeyword) {
  const std::string locations = shelltest::installationKey() + "\\Rendition Locations";
  ASSERT_EQ(Registry::setString(kMachine, locations, "Documentation", (scratch_ / "docs").string()), Registry::Success);
  fs::create_directories(scratch_ / "docs");
  // The file's name comes from the same resource text the program uses, and the file must lie in
  // the Documentation folder set above.
  const fs::path helpFile = scratch_ / "docs" / modResources::LoadResString(7);
  std::ofstream(helpFile) << "<html><body><a name=\"Open\"></a></body></html>";
  std::vector<std::string> urls;
  platform::Help::setUrlOpener([&urls](const std::string& url) {
    urls.push_back(url);
    return true;
  });
  QWidget form;
  RichTextBox box(&form);
  box.setText("x = Open(y)");
  // Position 6 is inside "Open", which runs from 4 to 7; the word becomes the anchor at the end of
  // the address.
  box.setSelStart(6);
  EXPECT_TRUE(modAppUtility::ShowKeywordHelp(box));
  platform::Help::setUrlOpener({});
  // The path is compared in its resolved form, because the scratch folder may be reached through a
  // symbolic link.
  EXPECT_EQ(urls, std::vector<std::string>{"file://" + fs::weakly_canonical(helpFile).string() + "#Open"});
}

TEST_F(HostTest, TheConfigurationFileLiesBesideTheProgramsFolderUnlessOneIsNamed) {
  EXPECT_EQ(settings.WebHostConfigFile(), config.string());
  const std::string locations = shelltest::installationKey() + "\\Rendition Locations";
  // With the slash at its end the folder is still "programs", so the file is expected in /opt/fg
  // and not in /opt/fg/programs. The same settings object gives the new answer, so the path is
  // worked out at each call.
  ASSERT_EQ(Registry::setString(kMachine, locations, "Programs", "/opt/fg/programs/"), Registry::Success);
  EXPECT_EQ(settings.WebHostConfigFile(), "/opt/fg/fgwhttpd.conf");
  // A file named outright wins over the one derived from Programs, which is still set.
  ASSERT_EQ(Registry::setString(kMachine, locations, "WebHostConfig", "/etc/fieldgate/host.conf"), Registry::Success);
  EXPECT_EQ(settings.WebHostConfigFile(), "/etc/fieldgate/host.conf");
}

TEST_F(HostTest, AHostThatServesEverythingAsksNothing) {
  writeConfig(kServing);
  const std::string before = fileText(config);
  // Neither folder list exists in the registry, so the folders of model and report raise no
  // question either.
  modAppUtility::CreateIISVirtualDirs(settings, "/apps/Orders/Orders.fgm", "/apps/Orders/sales.tbr");
  EXPECT_TRUE(user_->boxes.empty());
  // The file must not be written at all when nothing is missing; a rewrite that changed only
  // blanks or line ends would show here.
  EXPECT_EQ(fileText(config), before);
}

TEST_F(HostTest, EachMissingItemIsOfferedAndAddedOnYes) {
  const fs::path apps = scratch_ / "apps";
  const std::string model = (apps / "Orders" / "Orders.fgm").string();
  const std::string report = (apps / "Reports" / "sales.tbr").string();
  struct Case {
    const char* name;
    int dropLine;  // of kServing; -1 none
    // No value means that the list does not exist in the registry, which is different from a list
    // without the folder: only an existing list can lack one.
    std::optional<std::vector<std::string>> applicationFolders;
    std::optional<std::vector<std::string>> reportFolders;
    std::string offered;
  };
  // In each case exactly one item is missing, so the question must name that item alone. In the
  // last one the list holds the model's folder but not the report's, which shows that the two are
  // checked separately.
  const std::vector<Case> cases = {
      {"application server", 2, {}, {}, "isapi /fgw/app /opt/fg/programs/FGWAPP.so"},
      {"report server", 3, {}, {}, "isapi /fgw/rep /opt/fg/programs/FGWREP.so"},
      {"web content", 4, {}, {}, "static /fgweb /srv/fg/web"},
      {"application folder", -1, std::vector<std::string>{"/srv/other"}, {},
       "Application Folders: " + (apps / "Orders").string()},
      {"report folder", -1, {}, std::vector<std::string>{(apps / "Orders").string()},
       "Report Folders: " + (apps / "Reports").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The registry outlasts a single case, so the lists of the case before have to go first.
    Registry::deleteValue(kMachine, product, "Application Folders");
    Registry::deleteValue(kMachine, product, "Report Folders");
    if (c.applicationFolders) Registry::setMultiString(kMachine, product, "Application Folders", *c.applicationFolders);
    if (c.reportFolders) Registry::setMultiString(kMachine, product, "Report Folders", *c.reportFolders);
    std::vector<std::string> lines = kServing;
    if (c.dropLine >= 0) lines.erase(lines.begin() + c.dropLine);
    writeConfig(lines);
    // Owner read and write, group read: a pattern chosen to be noticed if the file is replaced by
    // a new one with default permissions.
    fs::permissions(config, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    user_->boxes.clear();
    // Yes answers the question; OK answers the note that follows a change of the configuration
    // file. The folder cases use only the first.
    user_->answers = {mb::IDYES, mb::IDOK};

    modAppUtility::CreateIISVirtualDirs(settings, model, report);

    ASSERT_GE(user_->boxes.size(), 1u);
    EXPECT_EQ(user_->boxes[0].text, modUtility::FormatResString(2063, "\t" + c.offered));
    EXPECT_EQ(user_->boxes[0].style, mb::MB_YESNO | mb::MB_ICONQUESTION);
    const auto read = readConfig();
    // A mount added although it was there, for instance because of the slash in /fgw/rep/, would
    // make four.
    EXPECT_EQ(read.mounts.size(), 3u) << "every mount once";
    // The paths are compared as the reader returns them, without the slash at the end that one
    // line of kServing has.
    for (const char* path : {"/fgw/app", "/fgw/rep", "/fgweb"})
      EXPECT_TRUE(std::any_of(read.mounts.begin(), read.mounts.end(),
                              [&](const platform::webhost::Mount& m) { return m.urlPath == path; }))
          << path;
    EXPECT_EQ(read.port, 8080) << "the user's lines stay";
    // The running host has to take up a changed file, so a second box names that file. The folder
    // lists are in the registry and bring no such note.
    if (c.dropLine >= 0) {
      ASSERT_EQ(user_->boxes.size(), 2u);
      EXPECT_EQ(user_->boxes[1].text, modUtility::FormatResString(2090, config.string()));
      EXPECT_EQ(fs::status(config).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    } else {
      EXPECT_EQ(user_->boxes.size(), 1u) << "the folder lists need no restart";
    }
    // The new folder goes behind those already listed; the user's own entries and their order are
    // kept.
    if (c.applicationFolders) {
      EXPECT_EQ(folders("Application Folders"),
                (std::vector<std::string>{"/srv/other", (apps / "Orders").string()}));
    }
    if (c.reportFolders) {
      EXPECT_EQ(folders("Report Folders"),
                (std::vector<std::string>{(apps / "Orders").string(), (apps / "Reports").string()}));
    }

    // Once added, nothing is asked again.
    user_->boxes.clear();
    // Run again on the result of the first call: the check must recognise the lines and folders it
    // has added itself. With no answers left in the script, a question would also show up in
    // boxes.
    modAppUtility::CreateIISVirtualDirs(settings, model, report);
    EXPECT_TRUE(user_->boxes.empty());
  }
  // Folder lists that do not exist restrict nothing and are not made.
  Registry::deleteValue(kMachine, product, "Application Folders");
  Registry::deleteValue(kMachine, product, "Report Folders");
  modAppUtility::CreateIISVirtualDirs(settings, model, report);
  EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(HostTest, EverythingMissingIsListedAndNoChangesNothing) {
  // Holds no mounts and one comment, so three mounts are missing and a rewrite that loses comments
  // would be noticed.
  writeConfig({"port 8080", "# the user's own comment"});
  ASSERT_EQ(Registry::setMultiString(kMachine, product, "Application Folders", {"/srv/other"}), Registry::Success);
  const std::string before = fileText(config);
  user_->answers = {mb::IDNO};
  // The report is empty, so no report folder may appear among the items.
  modAppUtility::CreateIISVirtualDirs(settings, "/apps/Orders/Orders.fgm", "");
  ASSERT_EQ(user_->boxes.size(), 1u);
  // A single question covers everything, one item per line with a tab before it: the mounts first,
  // in the order application, report and web content, then the folder.
  EXPECT_EQ(user_->boxes[0].text, modUtility::FormatResString(2063,
                                                              "\tisapi /fgw/app /opt/fg/programs/FGWAPP.so\r\n"
                                                              "\tisapi /fgw/rep /opt/fg/programs/FGWREP.so\r\n"
                                                              "\tstatic /fgweb /srv/fg/web\r\n"
                                                              "\tApplication Folders: /apps/Orders"));
  EXPECT_EQ(fileText(config), before);
  EXPECT_EQ(folders("Application Folders"), std::vector<std::string>{"/srv/other"});
  // The two entries are the configuration file and one more in the scratch folder; a temporary or
  // backup copy left by the check would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch_), fs::directory_iterator()), 2)
      << "nothing left beside the configuration";
}

TEST_F(HostTest, WhatCannotBeCheckedOrWrittenIsOnlyTraced) {
  designertest::TraceCapture trace;
  // No configuration file: the host is not set up here.
  modAppUtility::CreateIISVirtualDirs(settings, "/apps/Orders/Orders.fgm", "");
  EXPECT_TRUE(user_->boxes.empty());
  // Comparing with rfind at position 0 tests the beginning only, as the rest of the message
  // depends on the path and the system.
  EXPECT_TRUE(std::any_of(trace.texts.begin(), trace.texts.end(),
                          [](const std::string& t) { return t.rfind("Web host: Cannot read its configuration", 0) == 0; }));

  // A web content folder the host's reader could not take (a blank splits its words).
  writeConfig({"isapi /fgw/app /opt/fg/programs/FGWAPP.so", "isapi /fgw/rep /opt/fg/programs/FGWREP.so"});
  const std::string locations = shelltest::installationKey() + "\\Rendition Locations";
  // The static line is missing from the file and would normally be offered. With a blank in the
  // folder it would be read as four words instead of three, so nothing is asked.
  ASSERT_EQ(Registry::setString(kMachine, locations, "Webcontent", "/srv/fg/web content"), Registry::Success);
  modAppUtility::CreateIISVirtualDirs(settings, "/apps/Orders/Orders.fgm", "");
  EXPECT_TRUE(user_->boxes.empty());

  // Settings the check needs are missing.
  ASSERT_EQ(Registry::deleteValue(kMachine, locations, "Cgibin"), Registry::Success);
  writeConfig({"port 8080"});
  modAppUtility::CreateIISVirtualDirs(settings, "/apps/Orders/Orders.fgm", "");
  EXPECT_TRUE(user_->boxes.empty());
}

}  // namespace
