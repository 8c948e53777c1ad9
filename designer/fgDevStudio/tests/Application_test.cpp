// The application object against the real model, utility and graph view servers: the File
// commands with every answer, the tools and views, the backup folder and its restore, the folder
// watch, and pages and links changed in the model, the page files and the graph together.
#include "shell/Application.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <algorithm>
#include <fstream>

#include "GraphView.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "model_fixture.h"
#include "recording_shell.h"
#include "platform/dialogs.h"
#include "platform/qtapplication.h"
#include "platform/xvfb.h"
#include "platform/shellexec.h"
#include "shell/PlaceholderMainWindow.h"
#include "shell/RaisedError.h"
#include "shell/clsCFDocument.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsModelLock.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

namespace {

// The clipboard's format table and lock are this test run's own.
const std::string kRuntime = platform::test::useScratchRuntimeFolder();

namespace fs = std::filesystem;
namespace mb = platform::msgbox;
using platform::ComPtr;

// The model, graph view and subclassing servers beside the utility server of the shell's tests.
class ServersEnvironment final : public ::testing::Environment {
 public:
  // Does nothing when the kInheritRegistry variable is set. Otherwise the first server that fails
  // to register ends the loop, because ASSERT_EQ returns from SetUp.
  void SetUp() override {
    if (std::getenv(shelltest::kInheritRegistry) != nullptr) return;
    for (const char* server : {FG_AUTOMODEL_SERVER, FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY})
      ASSERT_EQ(platform::comtest::regsvr(server, ""), 0) << server;
  }
};
// After the shell's environment, which makes the registry.
const bool kServers = (::testing::AddGlobalTestEnvironment(new ServersEnvironment), true);

std::string text(const fs::path& path) { return shelltest::fileText(path); }
// The stream is a temporary, so the file is closed and its content written out before the function
// returns. An existing file is emptied first. The name hides the system call of the same name
// inside this namespace, which is why the tests that need that one call ::write.
void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

ComPtr<IFAPageCollection> pagesOf(IFAModel* model) {
  ComPtr<IFAPageCollection> pages;
  model->get_Pages(pages.put());
  return pages;
}

// Gives each test its own scratch folder, scripted answers, placeholder window and application
// object. A test usually stores a model with storeApp or openApp, sets user_->answers right before
// the call that will ask, and then compares the model, the graph, the page files and the backup
// folder.
class AppTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    (void)kServers;
    // An ASSERT that fails inside the base SetUp returns from that function only; the wrapper
    // makes this one stop as well instead of going on without a scratch folder.
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    // Moves the desktop trash into the scratch folder, where trash() looks for it, so that tests
    // which throw page files away leave the user's own trash alone.
    setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
    setenv("HOME", scratch_.c_str(), 1);
    mb::setBackend(user_);
    platform::dialogs::setBackend(dialogs_);
    clsDesignerEditors::Install();
    // Every error dialog hands its texts over and is closed.
    for (int i = 0; i < 40; ++i) {
      // Each run joins all texts of one dialog into a single entry. errors.size() therefore counts
      // the dialogs shown, and a find in errors[0] sees every label and text box of the first one.
      // Rejecting the form is what lets the code that opened it continue.
      user_->formActions.push_back([this](QDialog& form) {
        std::string seen;
        for (QLabel* label : form.findChildren<QLabel*>()) seen += label->text().toStdString() + "\n";
        for (QTextEdit* box : form.findChildren<QTextEdit*>()) seen += box->toPlainText().toStdString() + "\n";
        for (QPlainTextEdit* box : form.findChildren<QPlainTextEdit*>()) seen += box->toPlainText().toStdString() + "\n";
        errors.push_back(seen);
        form.reject();
      });
    }
    // The window comes first because Init binds the application object to it, and the graph view
    // must exist before a model can be shown in it.
    window_ = std::make_unique<PlaceholderMainWindow>();
    ASSERT_NE(window_->gvWorkspace(), nullptr);
    window_->show();
    app_ = std::make_unique<Application>();
    app_->Init(*window_);
    folder_ = scratch_ / "Orders";
    modelPath_ = (folder_ / "Orders.fgm").string();
  }
  void TearDown() override {
    // Taken down in the reverse order of SetUp: the application object was bound to the window and
    // has to go before it. The global backends are cleared afterwards, so that nothing of this
    // test answers the next one.
    app_.reset();
    window_.reset();
    SetDesignerEditors(nullptr);
    platform::dialogs::setBackend(nullptr);
    mb::setBackend(nullptr);
    ShellTest::TearDown();
  }

  // A stored application without findings: Entry -> Exit, Error, and the pages given.
  void storeApp(const std::vector<std::string>& pages = {"Order"}, const fs::path& folder = {},
                const std::string& file = "Orders.fgm") {
    // An empty folder argument means folder_, the one modelPath_ lies in. With the default page
    // the stored links are Entry to Order and Order to Exit, the two edges that later counts start
    // from. Calling it again with another file name puts a second model beside the first.
    const fs::path where = folder.empty() ? folder_ : folder;
    modeltest::App app(where);
    app.frame();
    // One road Entry -> pages -> Exit: the verifier finds nothing.
    std::string previous = "Entry";
    for (const std::string& page : pages) {
      app.page(page).link(previous, page);
      // The text "saved" plus the page name is the mark of the stored state; tests compare against
      // it to tell a restored file from an edited one.
      write(where / (page + ".htm"), "saved " + page);
      previous = page;
    }
    app.link(previous, "Exit");
    // Spread out, so that a screenshot shows them.
    int32_t place = 0;
    modAutomation::ForEachItem<IFAPage>(pagesOf(app.model()).get(), IID_IFAPage, [&](IFAPage* page) {
      // The lefts run 40, 150, 260, 370 and the tops 40, 80, 120 and then 40 again, so
      // neighbouring pages do not cover each other.
      page->put_Left(40 + 110 * place);
      page->put_Top(40 + 40 * (place % 3));
      ++place;
    });
    // Remembers the page that Entry now leads to, for addLinkedPage to insert in front of.
    chainHead_ = pages.empty() ? "Exit" : pages.front();
    modAutomation::Check(app.model()->Store(modeltest::Bstr((where / file).string())));
  }
  void openApp(const std::vector<std::string>& pages = {"Order"}) {
    storeApp(pages);
    // The first error text goes into the failure message, but only if there is one: front() on an
    // empty vector is undefined.
    ASSERT_TRUE(app_->FileOpen(modelPath_)) << (errors.empty() ? "" : errors.front());
  }

  // Reads the keys from the graph control itself and not from the model, so a test can see whether
  // the two agree. They come back sorted, which makes the expected lists independent of the order
  // the control enumerates in.
  std::vector<std::string> nodeKeys() {
    ComPtr<Nodes> nodes;
    EXPECT_EQ(window_->gvWorkspace()->get_Nodes(nodes.put()), S_OK);
    ComPtr<IUnknown> enumeratorObject;
    EXPECT_EQ(nodes->get_NewEnum(enumeratorObject.put()), S_OK);
    ComPtr<IEnumVARIANT> enumerator;
    enumeratorObject->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(enumerator.put()));
    std::vector<std::string> keys;
    for (;;) {
      VARIANT item;
      VariantInit(&item);
      ULONG fetched = 0;
      if (enumerator->Next(1, &item, &fetched) != S_OK || fetched == 0) break;
      ComPtr<GraphNode> node;
      item.pdispVal->QueryInterface(IID_GraphNode, reinterpret_cast<void**>(node.put()));
      // Clearing the variant gives back the reference the enumerator handed out. The node pointer
      // stays usable because QueryInterface took a reference of its own.
      VariantClear(&item);
      BSTR key = nullptr;
      node->get_Key(&key);
      keys.push_back(modAutomation::TakeText(key));
    }
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // A page the verifier is content with: reached from the entry page, leading to the exit page.
  void addLinkedPage(const std::string& name, int32_t x = 40) {
    ASSERT_TRUE(app_->AddPage(name, "", x, 40, false));
    // Entry's old link is taken out before the new page is put in its place. With Order as the
    // head, adding Extra turns Entry, Order, Exit into Entry, Extra, Order, Exit; adding More next
    // puts it between Entry and Extra. The single road stays unbroken, so a later save is not held
    // up by a finding.
    app_->RemoveLinksFrom("Entry", false);
    ASSERT_TRUE(app_->AddLink("Entry", name, "", false));
    ASSERT_TRUE(app_->AddLink(name, chainHead_, "", false));
    chainHead_ = name;
  }
  std::string chainHead_;
  int32_t edgeCount() {
    ComPtr<Edges> edges;
    EXPECT_EQ(window_->gvWorkspace()->get_Edges(edges.put()), S_OK);
    int32_t count = 0;
    edges->get_Count(&count);
    return count;
  }
  bool modelHas(const std::string& page) {
    ComPtr<IFAPageCollection> pages;
    app_->Model()->get_Pages(pages.put());
    ComPtr<IFAPage> found;
    // The result code of Item is left aside: whether the page exists is read from the pointer,
    // which starts out empty.
    pages->Item(modeltest::Bstr(page), found.put());
    return static_cast<bool>(found);
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const mb::Request& box : user_->boxes) texts.push_back(box.text);
    return texts;
  }
  std::string caption() { return window_->Caption(); }
  std::string title() { return modResources::LoadResString(1); }
  // The backup folder lies beside the application folder, not in it. A file of the same name,
  // Orders.~fg, appears inside the application folder on the first save and holds the model file
  // that was saved over; the two must not be mixed up.
  fs::path backup() const { return scratch_ / "Orders.~fg"; }
  // The "Trash/files" part is where the desktop trash keeps its contents below XDG_DATA_HOME,
  // which SetUp has set to the data folder.
  fs::path trash() const { return scratch_ / "data" / "Trash" / "files"; }

  std::shared_ptr<mb::ScriptedMessageBoxes> user_ = std::make_shared<mb::ScriptedMessageBoxes>();
  std::shared_ptr<platform::dialogs::ScriptedDialogs> dialogs_ = std::make_shared<platform::dialogs::ScriptedDialogs>();
  std::vector<std::string> errors;
  // Declared before app_, so that the application object is destroyed first even if TearDown has
  // not reset the two.
  std::unique_ptr<PlaceholderMainWindow> window_;
  std::unique_ptr<Application> app_;
  fs::path folder_;
  std::string modelPath_;
};

// ---- Open ----

TEST_F(AppTest, OpenLoadsTheModelFillsTheGraphBacksUpThePagesAndLocksTheModel) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  EXPECT_EQ(caption(), title() + "  -  [" + modelPath_ + "]");
  EXPECT_EQ(nodeKeys(), (std::vector<std::string>{"Entry", "Error", "Exit", "Order"}));
  EXPECT_EQ(edgeCount(), 2);
  EXPECT_EQ(text(backup() / "Order.htm"), "saved Order");
  EXPECT_TRUE(window_->enabledCommands["mnuFileSave"]);
  EXPECT_TRUE(window_->enabledCommands["tlbDrawing"]);
  // The recent files list counts from 1, and the file just opened stands first.
  EXPECT_EQ(app_->RecentFiles().File(1), modelPath_);
  // The question comes from the same process that has the model open and must still be answered
  // with yes; a lock that only other processes could see would fail here.
  EXPECT_TRUE(clsModelLock::IsHeldElsewhere(modelPath_));
  EXPECT_FALSE(app_->Modified());
  EXPECT_EQ(window_->panelTexts[1], "");
  EXPECT_TRUE(user_->boxes.empty());
  window_->resize(640, 360);
  platform::test::processEvents();
  EXPECT_TRUE(window_->grab().save(QString::fromStdString(platform::test::artifactFolder() + "/application_open.png")));
}

TEST_F(AppTest, OpenOfAMissingFileLeavesNothingOpenAndShowsTheServersText) {
  EXPECT_FALSE(app_->FileOpen((folder_ / "Missing.fgm").string()));
  EXPECT_FALSE(app_->IsModelOpen());
  ASSERT_EQ(errors.size(), 1u);
  // A failed open must not leave a lock on the path behind, or a file created there later would
  // look as if it were in use.
  EXPECT_FALSE(clsModelLock::IsHeldElsewhere((folder_ / "Missing.fgm").string()));
  EXPECT_EQ(caption(), title());
}

TEST_F(AppTest, ReadOnlyModelFileShowsInTheCaption) {
  storeApp();
  chmod(modelPath_.c_str(), 0444);
  ASSERT_TRUE(app_->FileOpen(modelPath_));
  // The text of resource 8 follows the path directly, inside the brackets.
  EXPECT_EQ(caption(), title() + "  -  [" + modelPath_ + modResources::LoadResString(8) + "]");
}

TEST_F(AppTest, OpenDialogCancelledOrChosen) {
  storeApp();
  // An empty path brings up the file dialog. No answer has been queued for it yet, and the
  // scripted dialogs treat that as a cancel, so the open returns false.
  EXPECT_FALSE(app_->FileOpen(""));
  ASSERT_EQ(dialogs_->records.size(), 1u);
  EXPECT_EQ(dialogs_->records[0].title, modResources::LoadResString(5005));
  dialogs_->fileAnswers.push_back({true, {modelPath_}});
  EXPECT_TRUE(app_->FileOpen(""));
  EXPECT_EQ(app_->ModelFilePath(), modelPath_);
}

// A designer in another process holds the model: the open is refused with message 2073.
TEST_F(AppTest, ModelOpenInAnotherDesignerIsRefused) {
  storeApp();
  // Worked out before the fork, so that the child has the path ready and needs nothing but plain
  // system calls.
  const std::string lockPath = clsModelLock::LockFilePath(modelPath_);
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child takes the lock by hand on the same lock file the application uses. It must not run
    // the application's classes, since it is only a forked copy of a test process with a window
    // and servers loaded.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Zeroing the structure matters: start 0 and length 0 cover the whole file, and an F_OFD_SETLK
    // call requires the process id field to be 0.
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const char result = (fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0) ? 'y' : 'n';
    [[maybe_unused]] ssize_t written = ::write(ready[1], &result, 1);
    char stop = 0;
    // Blocks until the parent writes its byte; until then the open descriptor keeps the lock in
    // place.
    [[maybe_unused]] ssize_t got = read(release[0], &stop, 1);
    // Leaves without running exit handlers or destructors, which belong to the parent's test run
    // and would otherwise run a second time in the copy.
    _exit(0);
  }
  char locked = 0;
  // Waiting for the child's byte makes sure the lock is held before FileOpen tries for it. An "n"
  // would mean that the child never got it and the refusal below would prove nothing.
  ASSERT_EQ(read(ready[0], &locked, 1), 1);
  ASSERT_EQ(locked, 'y');
  EXPECT_FALSE(app_->FileOpen(modelPath_));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{modUtility::FormatResString(2073, modelPath_)}));
  EXPECT_FALSE(app_->IsModelOpen());
  // The holder ends, and with it its lock.
  ASSERT_EQ(::write(release[1], "x", 1), 1);
  int status = 0;
  // Once waitpid returns, the child's descriptors are closed and the lock is gone, so the next
  // open cannot run into the tail of it.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(app_->FileOpen(modelPath_));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// The open closes first: a cancelled close question leaves the open application as it was.
TEST_F(AppTest, ReopeningTheOpenModelAsksTheCloseQuestionFirst) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  ASSERT_TRUE(app_->AddPage("Extra", "", 40, 40, false));
  user_->answers = {mb::IDCANCEL};
  EXPECT_FALSE(app_->FileOpen(modelPath_));
  EXPECT_TRUE(modelHas("Extra"));
  EXPECT_EQ(user_->boxes.size(), 1u);
  // The same call with No as the answer goes through: the model is read from disk again, so the
  // page that was added only in memory is gone, and its file with it.
  user_->answers = {mb::IDNO};
  EXPECT_TRUE(app_->FileOpen(modelPath_));
  EXPECT_FALSE(modelHas("Extra"));
  EXPECT_FALSE(fs::exists(folder_ / "Extra.htm"));
}

TEST_F(AppTest, TheSameStatusMessageRepaintsOnce) {
  app_->StatusBarMessage("Working");
  app_->StatusBarMessage("Working");
  // The second call with an unchanged text must not paint again, while the text stays in panel 1,
  // the one that is empty after an open.
  EXPECT_EQ(window_->statusRepaints, 1);
  EXPECT_EQ(window_->panelTexts[1], "Working");
}

// ---- Close: every answer of the close question ----

struct CloseCase {
  const char* name;
  // True adds a page to the model and also overwrites Order.htm from outside, so that both kinds
  // of change stand before the close.
  bool modify;
  // In the unmodified case this answer is queued but not used, since no question comes up.
  int32_t answer;
  bool breakVerification;  // the save the user asks for is cancelled in the verifier's window
  bool result;
  // The backup folder and the model lock are checked against this value too: both last exactly as
  // long as the model is open.
  bool stillOpen;
  const char* orderFileAfter;  // the page file an outside editor changed
};

class CloseAnswers : public AppTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseAnswers, AsTheTableSays) {
  const CloseCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(openApp());
  if (c.modify) {
    // The page is linked in properly because the Yes cases go through a save, which verifies the
    // application. A page without links would give the verifier something to report and spoil the
    // case that is meant to succeed.
    ASSERT_NO_FATAL_FAILURE(addLinkedPage("Extra"));
    write(folder_ / "Order.htm", "edited outside");
  }
  // Taking the report file away gives the verifier a finding. Its window is then rejected by the
  // form actions from SetUp, which cancels the save and with it the close.
  if (c.breakVerification) fs::remove(folder_ / "report.rpt");
  user_->answers = {c.answer};
  EXPECT_EQ(app_->FileClose(true), c.result);
  EXPECT_EQ(app_->IsModelOpen(), c.stillOpen);
  // One box for a modified application and none for an unmodified one. In the cancelled save the
  // verifier's window is a form, not a message box, and so does not count here.
  EXPECT_EQ(user_->boxes.size(), c.modify ? 1u : 0u);
  EXPECT_EQ(text(folder_ / "Order.htm"), c.orderFileAfter);
  EXPECT_EQ(fs::exists(backup()), c.stillOpen);
  EXPECT_EQ(clsModelLock::IsHeldElsewhere(modelPath_), c.stillOpen);
  if (!c.stillOpen) {
    EXPECT_EQ(caption(), title());
    EXPECT_FALSE(window_->enabledCommands["mnuFileSave"]);
    EXPECT_TRUE(nodeKeys().empty());
  }
}

// Read a row as name, modify, answer, breakVerification, result, stillOpen and the final text of
// Order.htm. NoRestores, for instance, changes the application, answers No, closes with true and
// finds "saved Order" again, while YesSaves keeps "edited outside", because saving accepts the
// outside edit. The function at the end turns the first field into the test's name.
INSTANTIATE_TEST_SUITE_P(
    FileClose, CloseAnswers,
    ::testing::Values(CloseCase{"Unmodified", false, mb::IDCANCEL, false, true, false, "saved Order"},
                      CloseCase{"Cancel", true, mb::IDCANCEL, false, false, true, "edited outside"},
                      CloseCase{"YesSaves", true, mb::IDYES, false, true, false, "edited outside"},
                      CloseCase{"YesButSaveCancelled", true, mb::IDYES, true, false, true, "edited outside"},
                      CloseCase{"NoRestores", true, mb::IDNO, false, true, false, "saved Order"}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(AppTest, SavingAfterYesStoresTheNewPageAndAReopenShowsIt) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  ASSERT_NO_FATAL_FAILURE(addLinkedPage("Extra"));
  user_->answers = {mb::IDYES};
  ASSERT_TRUE(app_->FileClose(true));
  // The close gave up the lock, so the same object can open the file again; the page can now come
  // only from the stored model.
  ASSERT_TRUE(app_->FileOpen(modelPath_));
  EXPECT_TRUE(modelHas("Extra"));
}

// An outside write in the application folder: the watch marks the application modified, the
// caption gains its mark, and the close question names the changed files.
TEST_F(AppTest, OutsideChangeOfAPageFileMarksTheCaptionAndTheCloseQuestion) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  write(folder_ / "Order.htm", "edited outside");
  // The folder watch reports with a delay, so the test waits for it. Going on at once could find
  // the application still unmodified, and then the close would ask nothing.
  ASSERT_TRUE(platform::test::waitUntil([&] { return app_->FolderFilesChanged(); }));
  EXPECT_TRUE(app_->Modified());
  // The caption is not expected to follow the watch by itself within this test; the call builds it
  // anew from the current state.
  app_->UpdateCaption();
  EXPECT_EQ(caption(), title() + "  -  [" + modelPath_ + " *]");
  user_->answers = {mb::IDNO};
  ASSERT_TRUE(app_->FileClose(true));
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_NE(user_->boxes[0].text.find(modResources::LoadResString(2067)), std::string::npos);
  EXPECT_EQ(text(folder_ / "Order.htm"), "saved Order");
}

// A save copies only the page files changed since the last one: an edit that keeps the size is
// one, and it is what a later close without saving brings back.
TEST_F(AppTest, ASaveBacksUpThePageEditedSinceTheLastSaveAlsoWhenItsSizeStayed) {
  storeApp();
  const fs::path order = folder_ / "Order.htm";
  // Until its times lie a second back, a file is copied on every save anyway.
  ASSERT_TRUE(platform::test::waitUntil(
      [&] {
        struct stat status {};
        // The later of the two times counts, as a copied or renamed file can carry an old
        // modification time. Both are whole seconds, so a difference of 2 is needed to be sure of
        // one full second: a file written at 10.9 and looked at at 12.0 gives 12 - 10 = 2, though
        // just 1.1 seconds have passed.
        return stat(order.c_str(), &status) == 0 && time(nullptr) - std::max(status.st_mtime, status.st_ctime) >= 2;
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(app_->FileOpen(modelPath_));
  // A first save with nothing changed, so that the next one has an earlier save to compare the
  // files against.
  ASSERT_TRUE(app_->FileSave());
  // "SAVED Order" and "saved Order" are both 11 bytes long. A comparison by size alone would skip
  // the file, and the backup would keep the old text.
  write(order, "SAVED Order");
  ASSERT_TRUE(app_->FileSave());
  EXPECT_EQ(text(backup() / "Order.htm"), "SAVED Order");
  write(order, "edited outside");
  ASSERT_TRUE(platform::test::waitUntil([&] { return app_->FolderFilesChanged(); }));
  user_->answers = {mb::IDNO};
  ASSERT_TRUE(app_->FileClose(true));
  // What comes back is the text of the last save, not the "saved Order" that was there at the
  // open.
  EXPECT_EQ(text(order), "SAVED Order");
}

TEST_F(AppTest, SavingDoesNotMarkTheApplicationModified) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  ASSERT_NO_FATAL_FAILURE(addLinkedPage("Extra"));
  // The save itself writes into the watched folder. Those writes must not count as outside
  // changes, or the application would be modified again right after being saved.
  ASSERT_TRUE(app_->FileSave());
  EXPECT_FALSE(app_->Modified());
  // A later outside write is seen again: the watch is back on after the store.
  write(folder_ / "Extra.htm", "edited outside");
  EXPECT_TRUE(platform::test::waitUntil([&] { return app_->FolderFilesChanged(); }));
}

// ---- Save ----

TEST_F(AppTest, FirstSaveKeepsACopyOfTheSavedOverFileLaterSavesLeaveIt) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // Read before the first save, because that save replaces the model file and moves this content
  // to Orders.~fg.
  const std::string before = text(modelPath_);
  ASSERT_NO_FATAL_FAILURE(addLinkedPage("Extra"));
  ASSERT_TRUE(app_->FileSave());
  EXPECT_EQ(text(folder_ / "Orders.~fg"), before);
  EXPECT_TRUE(fs::exists(modelPath_));
  // A second change and save: had the copy been renewed, it would now hold the model with Extra in
  // it instead of the one from before the first save.
  ASSERT_NO_FATAL_FAILURE(addLinkedPage("More", 80));
  ASSERT_TRUE(app_->FileSave());
  EXPECT_EQ(text(folder_ / "Orders.~fg"), before);
  // A page added without a source gets the entry page text as its file, and the save has carried
  // that new file into the backup folder.
  EXPECT_EQ(text(backup() / "More.htm"), Application::EntryPageText());
}

TEST_F(AppTest, SaveAsStoresUnderTheNewNameAndTakesTheLockAlong) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  const std::string copy = (folder_ / "Copy.fgm").string();
  // The lock follows the model to its new path: the copy is held afterwards and the old file is
  // free for others to open.
  app_->FileSaveAs(copy);
  EXPECT_TRUE(fs::exists(copy));
  EXPECT_EQ(caption(), title() + "  -  [" + copy + "]");
  EXPECT_TRUE(clsModelLock::IsHeldElsewhere(copy));
  EXPECT_FALSE(clsModelLock::IsHeldElsewhere(modelPath_));
  EXPECT_TRUE(user_->boxes.empty());
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(app_->Modified());
}

TEST_F(AppTest, SaveAsOfAClosedApplicationAsksForAPath) {
  // With no model and no path, the save dialog is what comes up. It has no queued answer, counts
  // as cancelled, and nothing is opened.
  app_->FileSaveAs("");
  ASSERT_EQ(dialogs_->records.size(), 1u);
  EXPECT_EQ(dialogs_->records[0].kind, "save");
  EXPECT_EQ(dialogs_->records[0].title, "Save Fieldgate Application");
  EXPECT_FALSE(app_->IsModelOpen());
}

TEST_F(AppTest, VerifyReportsADeployableApplication) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // The road from Entry over Order to Exit that storeApp lays gives no findings, so the outcome is
  // a single message box and no verifier window.
  app_->FileVerifyApp();
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{modResources::LoadResString(2052)}));
}

// ---- New ----

TEST_F(AppTest, NewStoresTheDefaultModelWithItsPageTextsAndOpensIt) {
  const fs::path folder = scratch_ / "Shop";
  app_->FileNew("Shop", folder.string(), "report.rpt", false);
  ASSERT_TRUE(app_->IsModelOpen());
  EXPECT_EQ(app_->ModelFilePath(), (folder / "Shop.fgm").string());
  // The default model's pages are called EntryPage, ErrorPage and ExitPage, unlike the Entry,
  // Error and Exit of the models stored by the fixture.
  EXPECT_EQ(nodeKeys(), (std::vector<std::string>{"EntryPage", "ErrorPage", "ExitPage"}));
  EXPECT_EQ(edgeCount(), 1);
  EXPECT_EQ(text(folder / "EntryPage.htm"), Application::EntryPageText());
  EXPECT_EQ(text(folder / "ErrorPage.htm"), Application::ErrorPageText());
  EXPECT_EQ(text(folder / "ExitPage.htm"), Application::ExitPageText());
  // The exit page's form takes its target from a server script expression, and its lines end in
  // "\r\n"; the whole line is compared, so both are fixed here.
  EXPECT_NE(Application::ExitPageText().find("<form action=\"<%GetFinalAction()%>\" method=\"POST\">\r\n"),
            std::string::npos);
}

TEST_F(AppTest, NewWithoutItsDialogDoesNothing) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // With true as the last argument the call ends in one error dialog here, and the model that was
  // open must stay so: nothing may be closed before the new application is certain.
  app_->FileNew("", "", "", true);
  EXPECT_EQ(app_->ModelFilePath(), modelPath_);
  EXPECT_EQ(errors.size(), 1u);
}

// ---- Backup and restore ----

// Pages edited outside, renamed, deleted and added since the last save: discarding the changes
// brings back every saved page file, also those of the renamed and the deleted page, and sends
// the added pages' files to the trash.
TEST_F(AppTest, RestoreBringsBackEditedRenamedAndDeletedPagesAndTrashesAddedOnes) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order", "Cart", "Old"}));
  write(folder_ / "Order.htm", "edited outside");
  ASSERT_TRUE(app_->RenamePage("Cart", "Basket", false));
  user_->answers = {mb::IDYES};  // the deletion's confirmation
  // The answer set just above is used up by this deletion; the close further down gets an answer
  // of its own.
  app_->DeletePages({"Old"}, false);
  ASSERT_FALSE(modelHas("Old"));
  ASSERT_TRUE(app_->AddPage("Added", "", 20, 20, false));
  user_->answers = {mb::IDNO};
  ASSERT_TRUE(app_->FileClose(true));
  EXPECT_EQ(text(folder_ / "Order.htm"), "saved Order");
  EXPECT_EQ(text(folder_ / "Cart.htm"), "saved Cart");
  EXPECT_EQ(text(folder_ / "Old.htm"), "saved Old");
  // Added and Basket are names the stored model does not know, so their files go. The trash is
  // used for Added.htm although this test has not switched on the setting that sends deleted pages
  // there.
  EXPECT_FALSE(fs::exists(folder_ / "Added.htm"));
  EXPECT_FALSE(fs::exists(folder_ / "Basket.htm"));
  EXPECT_TRUE(fs::exists(trash() / "Added.htm"));
  EXPECT_FALSE(fs::exists(backup()));
}

// A page whose backup failed at open keeps its file: only pages the stored model lacks lose theirs.
TEST_F(AppTest, RestoreKeepsTheFileOfAPageWithoutBackupCopy) {
  storeApp({"Order"});
  // With the file gone before the open, the backup has nothing to copy for a page the model does
  // contain.
  fs::remove(folder_ / "Order.htm");
  user_->answers = {mb::IDYES};  // go on without the copy
  ASSERT_TRUE(app_->FileOpen(modelPath_));
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_NE(user_->boxes[0].text.find(modUtility::FormatResString(1040, "Order.htm")), std::string::npos);
  // The file appears only after the open, so the backup folder holds no copy of it. The restore
  // can tell it from an added page's file just by the page being in the stored model, and has to
  // leave it.
  write(folder_ / "Order.htm", "written later");
  ASSERT_TRUE(platform::test::waitUntil([&] { return app_->FolderFilesChanged(); }));
  user_->answers = {mb::IDNO};
  ASSERT_TRUE(app_->FileClose(true));
  EXPECT_EQ(text(folder_ / "Order.htm"), "written later");
}

TEST_F(AppTest, StoppingTheBackupAtOpenFailsTheOpenAndKeepsTheFolderForTheNextOpen) {
  storeApp({"Order"});
  fs::remove(folder_ / "Order.htm");
  // No to going on without the copy stops the open, which then shows text 1059 in an error dialog.
  // The backup folder stays.
  user_->answers = {mb::IDNO};
  EXPECT_FALSE(app_->FileOpen(modelPath_));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(modResources::LoadResString(1059)), std::string::npos);
  EXPECT_TRUE(fs::exists(backup()));
  write(folder_ / "Order.htm", "back");
  // Cleared so that the last check counts the boxes of the second open alone. That open asks
  // nothing, which shows that the folder left behind is recognised as this model's own; a foreign
  // one would bring up question 1056.
  user_->boxes.clear();
  EXPECT_TRUE(app_->FileOpen(modelPath_));
  EXPECT_TRUE(user_->boxes.empty());
}

// A restore that fails keeps the backup folder, names it, and unmarks it so that no later open
// refreshes the saved copies over it without asking.
TEST_F(AppTest, FailedRestoreKeepsTheBackupFolderAndNamesIt) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order", "Cart"}));
  write(folder_ / "Cart.htm", "edited outside");
  fs::remove(folder_ / "Order.htm");
  fs::create_directory(folder_ / "Order.htm");  // nothing can be copied over a folder
  // The close asks only when it sees a change, so the watch must have reported the writes before
  // the answer No can start the restore.
  ASSERT_TRUE(platform::test::waitUntil([&] { return app_->FolderFilesChanged(); }));
  user_->answers = {mb::IDNO};
  ASSERT_TRUE(app_->FileClose(true));
  // One file that cannot be restored does not hold back the others, and the close still returns
  // true: the model is closed, and the error dialog tells where the remaining copies are.
  EXPECT_EQ(text(folder_ / "Cart.htm"), "saved Cart");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(modResources::LoadResString(1060)), std::string::npos);
  EXPECT_NE(errors[0].find("CopyFile failed:"), std::string::npos);
  EXPECT_NE(errors[0].find(backup().string()), std::string::npos);
  EXPECT_EQ(text(backup() / "Order.htm"), "saved Order");
  // Makes way for a normal file again, so that the next open would be able to copy it and could
  // overwrite the saved text. The question has to come before that happens.
  fs::remove(folder_ / "Order.htm");
  write(folder_ / "Order.htm", "new");
  user_->answers = {mb::IDNO};
  // The unmarked folder is now treated like a stranger's. Answering No refuses the open and leaves
  // the copy of Order.htm as the only one with the saved text.
  EXPECT_FALSE(app_->FileOpen(modelPath_));
  EXPECT_EQ(boxTexts().back(), modResources::LoadResString(1056));
  EXPECT_EQ(text(backup() / "Order.htm"), "saved Order");
}

// Two models in one folder share the backup folder's name: the second asks, and its close leaves
// the first model's copies alone.
TEST_F(AppTest, BackupFolderOfAnotherModelIsAskedForAndNotRemoved) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  storeApp({"Other"}, folder_, "Second.fgm");
  // A second application object on the same window, while app_ keeps the first model open. It has
  // no lock conflict, because the lock belongs to the model file and not to the folder.
  Application second;
  second.Init(*window_);
  user_->answers = {mb::IDYES};
  ASSERT_TRUE(second.FileOpen((folder_ / "Second.fgm").string()));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{modResources::LoadResString(1056)}));
  // Closing with false asks no question, so the answers list needs nothing for it.
  ASSERT_TRUE(second.FileClose(false));
  EXPECT_EQ(text(backup() / "Order.htm"), "saved Order");
  user_->answers = {mb::IDNO};
  write(folder_ / "Order.htm", "edited outside");
  ASSERT_TRUE(platform::test::waitUntil([&] { return app_->FolderFilesChanged(); }));
  ASSERT_TRUE(app_->FileClose(true));
  EXPECT_EQ(text(folder_ / "Order.htm"), "saved Order");
  // The folder goes with the close of the first model, whose copies it holds, and after they have
  // served for the restore.
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(AppTest, AVisibleFolderOfTheBackupsNameIsAskedFor) {
  storeApp();
  // A folder made by hand lacks the backup's mark, even when it is empty. The open must not take
  // it over unasked: No refuses the open, Yes goes on with it.
  fs::create_directory(backup());
  user_->answers = {mb::IDNO};
  EXPECT_FALSE(app_->FileOpen(modelPath_));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{modResources::LoadResString(1056)}));
  user_->answers = {mb::IDYES};
  EXPECT_TRUE(app_->FileOpen(modelPath_));
}

// ---- Pages ----

TEST_F(AppTest, NewPagesGetTheFirstFreeDefaultName) {
  ASSERT_NO_FATAL_FAILURE(openApp({"NewPage1"}));
  ComPtr<IFAPage> second = app_->AddPage("", "", 100, 100, false);
  ComPtr<IFAPage> third = app_->AddPage("", "", 140, 100, false);
  ASSERT_TRUE(second && third);
  EXPECT_EQ(modAutomation::ReadText(second.get(), &IFAPage::get_Name), "NewPage2");
  EXPECT_EQ(modAutomation::ReadText(third.get(), &IFAPage::get_Name), "NewPage3");
  // The second addition leaves the first page selected, so both names come back.
  EXPECT_EQ(app_->SelectedPageNames(), (std::vector<std::string>{"NewPage2", "NewPage3"}));
  EXPECT_EQ(text(folder_ / "NewPage2.htm"), Application::EntryPageText());
}

// The cases for a page whose name fits a file that already lies in the folder without belonging to
// a page.
struct OverwriteCase {
  const char* name;
  int32_t answer;
  // Cancel is the only answer that adds no page; No adds it and lets it take over the existing
  // file.
  bool added;
  const char* fileAfter;  // null: the entry page text
};

class AddPageOverExistingFile : public AppTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(AddPageOverExistingFile, FollowsTheAnswer) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  write(folder_ / "Lost.htm", "kept");
  user_->answers = {GetParam().answer};
  EXPECT_EQ(static_cast<bool>(app_->AddPage("Lost", "", 10, 10, false)), GetParam().added);
  EXPECT_EQ(modelHas("Lost"), GetParam().added);
  // The opened model shows four nodes: Entry, Error, Exit and Order. A fifth stands for the added
  // page, and a cancelled addition must not leave a node behind.
  EXPECT_EQ(nodeKeys().size(), GetParam().added ? 5u : 4u);
  const char* after = GetParam().fileAfter;
  EXPECT_EQ(text(folder_ / "Lost.htm"), after != nullptr ? after : Application::EntryPageText());
}

INSTANTIATE_TEST_SUITE_P(Answers, AddPageOverExistingFile,
                         ::testing::Values(OverwriteCase{"Yes", mb::IDYES, true, nullptr},
                                           OverwriteCase{"No", mb::IDNO, true, "kept"},
                                           OverwriteCase{"Cancel", mb::IDCANCEL, false, "kept"}),
                         [](const ::testing::TestParamInfo<OverwriteCase>& info) { return std::string(info.param.name); });

// A page name becomes a file name in the application folder and nothing else.
TEST_F(AppTest, PageNamesThatWouldLeaveTheFolderAreRefused) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // A climb out of the folder, a subfolder, a blank and a name of dots alone: each has to be
  // refused before any file is made.
  for (const char* name : {"../../x", "sub/page", "My Page", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(app_->AddPage(name, "", 10, 10, false));
    EXPECT_FALSE(modelHas(name));
  }
  EXPECT_FALSE(fs::exists(scratch_ / "x.htm"));
  // This is where the first name would lead: from scratch/Orders, "../../x" climbs over the
  // scratch folder into its parent. The line before covers a climb of one step less.
  EXPECT_FALSE(fs::exists(scratch_.parent_path() / "x.htm"));
  EXPECT_EQ(nodeKeys().size(), 4u);
  EXPECT_FALSE(Application::IsValidPageName(""));
  EXPECT_TRUE(Application::IsValidPageName("Order_2"));
}

TEST_F(AppTest, PositionsStayWithinTheModelsRange) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // 70000 is above the largest left of 32767 and -5 is below 0. The page is still added, with its
  // position brought into the range, not refused.
  ComPtr<IFAPage> page = app_->AddPage("Far", "", 70000, -5, false);
  ASSERT_TRUE(page);
  int32_t left = 0;
  int32_t top = 0;
  page->get_Left(&left);
  page->get_Top(&top);
  EXPECT_GE(left, 0);
  EXPECT_LE(left, 32767);
  EXPECT_GE(top, 0);
}

// ---- Delete ----

TEST_F(AppTest, DeletingASelectionWithTheExitPageRefusesItAndAsksOnceForTheOthers) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order", "Cart"}));
  // The answers are used in the order the boxes appear: OK for the notice that the exit page
  // cannot be deleted, then Yes for the one question that names both remaining files.
  user_->answers = {mb::IDOK, mb::IDYES};
  app_->DeletePages({"Order", "Exit", "Cart"}, true);
  ASSERT_EQ(user_->boxes.size(), 2u);
  EXPECT_EQ(user_->boxes[0].text, modUtility::FormatResString(1031, modResources::LoadResString(2054)));
  EXPECT_NE(user_->boxes[1].text.find("Order.htm"), std::string::npos);
  EXPECT_NE(user_->boxes[1].text.find("Cart.htm"), std::string::npos);
  EXPECT_EQ(nodeKeys(), (std::vector<std::string>{"Entry", "Error", "Exit"}));
  EXPECT_FALSE(modelHas("Order"));
  EXPECT_FALSE(fs::exists(folder_ / "Order.htm"));
  // The exit page survives though it stood in the middle of the list; refusing it does not end the
  // deletion of the pages around it.
  EXPECT_TRUE(modelHas("Exit"));
}

TEST_F(AppTest, DecliningTheDeletionKeepsEverything) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  user_->answers = {mb::IDNO};
  app_->DeletePages({"Order"}, true);
  EXPECT_TRUE(modelHas("Order"));
  // The graph is checked too: a node taken out before the question was answered would show up as a
  // count of three.
  EXPECT_EQ(nodeKeys().size(), 4u);
  EXPECT_TRUE(fs::exists(folder_ / "Order.htm"));
}

TEST_F(AppTest, DeletingAPageWithoutFileAsksAndRemovesItWithItsLinks) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  fs::remove(folder_ / "Order.htm");
  user_->answers = {mb::IDYES};
  app_->DeletePages({"Order"}, true);
  // A page without its file gets a different question, which names the full path that was looked
  // for.
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{modUtility::FormatResString(1032, (folder_ / "Order.htm").string())}));
  EXPECT_FALSE(modelHas("Order"));
  // Both edges were tied to Order, one from Entry and one to Exit, so none is left.
  EXPECT_EQ(edgeCount(), 0);
}

TEST_F(AppTest, DeletedPageFilesGoToTheTrashWhenTheSettingSaysSo) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  app_->Settings().SendDeletedPagesToRecycleBin(true);
  user_->answers = {mb::IDYES};
  app_->DeletePages({"Order"}, false);
  EXPECT_EQ(text(trash() / "Order.htm"), "saved Order");
}

// ---- Rename ----

struct RenameRefusal {
  const char* name;
  const char* from;
  const char* to;
  // The number of the message resource that has to appear, and below it the name that is filled
  // into its text.
  int32_t message;
  const char* named;
};

class RenameRefused : public AppTest, public ::testing::WithParamInterface<RenameRefusal> {};

TEST_P(RenameRefused, WithItsMessage) {
  const RenameRefusal& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(openApp({"Page1", "Other"}));
  EXPECT_FALSE(app_->RenamePage(c.from, c.to, true));
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, modUtility::FormatResString(c.message, c.named));
  EXPECT_EQ(user_->boxes[0].caption, modResources::LoadResString(1036));
  EXPECT_TRUE(modelHas("Page1"));
  EXPECT_TRUE(fs::exists(folder_ / "Page1.htm"));
}

// The case OnlyCase shows that names are compared without regard to case: "page1" counts as taken
// by Page1 itself. When the page to rename does not exist, the message names the old name and not
// the new one.
INSTANTIATE_TEST_SUITE_P(
    Messages, RenameRefused,
    ::testing::Values(RenameRefusal{"Blank", "Page1", "My Page", 1034, "My Page"},
                      RenameRefusal{"Separator", "Page1", "../Page", 1034, "../Page"},
                      RenameRefusal{"Empty", "Page1", "", 1034, ""},
                      RenameRefusal{"OnlyCase", "Page1", "page1", 1035, "page1"},
                      RenameRefusal{"Taken", "Page1", "Other", 1035, "Other"},
                      RenameRefusal{"NoSuchPage", "Nope", "Fresh", 1037, "Nope"}),
    [](const ::testing::TestParamInfo<RenameRefusal>& info) { return std::string(info.param.name); });

TEST_F(AppTest, RenameMovesTheFileTheNodeTheLinksAndTheEntryPage) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  EXPECT_TRUE(app_->RenamePage("Entry", "Start", true));
  EXPECT_EQ(nodeKeys(), (std::vector<std::string>{"Error", "Exit", "Order", "Start"}));
  // The entry page is stored in the model by name, so the rename has to update it as well, or it
  // would point to a page that is gone.
  EXPECT_EQ(modAutomation::ReadText(app_->Model().get(), &IFAModel::get_EntryPage), "Start");
  EXPECT_TRUE(fs::exists(folder_ / "Start.htm"));
  EXPECT_FALSE(fs::exists(folder_ / "Entry.htm"));
  ComPtr<Edges> edges;
  window_->gvWorkspace()->get_Edges(edges.put());
  ComPtr<GraphEdge> edge;
  // The edge must be found under the new key; asking for it by both ends shows that the link moved
  // along with the node.
  EXPECT_EQ(edges->get_Item(modeltest::Bstr("Start"), modeltest::Bstr("Order"), edge.put()), S_OK);
}

TEST_F(AppTest, RenameOfAPageWithoutFileAsksAndTouchesNoFile) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  fs::remove(folder_ / "Order.htm");
  user_->answers = {mb::IDNO};
  EXPECT_FALSE(app_->RenamePage("Order", "Sale", false));
  EXPECT_TRUE(modelHas("Order"));
  // Yes renames the page in the model although there is no file to move, and none is made under
  // the new name.
  user_->answers = {mb::IDYES};
  EXPECT_TRUE(app_->RenamePage("Order", "Sale", false));
  EXPECT_TRUE(modelHas("Sale"));
  EXPECT_FALSE(fs::exists(folder_ / "Sale.htm"));
}

// The file cannot take the new name: the model, the node's key and its label keep the old name.
TEST_F(AppTest, FailedFileRenameRollsBackTheModelAndTheNode) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  // A folder that already has the target name makes the file rename fail, since a file cannot
  // replace a folder. The page name itself is free, so the model and the node get past their own
  // checks first and have to be set back.
  fs::create_directory(folder_ / "Sale.htm");
  EXPECT_FALSE(app_->RenamePage("Order", "Sale", true));
  EXPECT_EQ(boxTexts(), (std::vector<std::string>{modUtility::FormatResString(1039, "Order", "Sale")}));
  EXPECT_TRUE(modelHas("Order"));
  EXPECT_FALSE(modelHas("Sale"));
  EXPECT_EQ(nodeKeys(), (std::vector<std::string>{"Entry", "Error", "Exit", "Order"}));
  ComPtr<GraphNode> node;
  VARIANT key;
  VariantInit(&key);
  key.vt = VT_BSTR;
  key.bstrVal = platform::toBstr("Order");
  ComPtr<Nodes> nodes;
  window_->gvWorkspace()->get_Nodes(nodes.put());
  ASSERT_EQ(nodes->get_Item(key, node.put()), S_OK);
  // The variant owns the key string made by toBstr, and clearing it frees the string once the node
  // has been found.
  VariantClear(&key);
  BSTR label = nullptr;
  node->get_Label(&label);
  EXPECT_EQ(modAutomation::TakeText(label), "Order");
  EXPECT_EQ(text(folder_ / "Order.htm"), "saved Order");
}

// ---- Links, entry page, names ----

TEST_F(AppTest, LinksInTheModelAndTheGraphTogether) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  EXPECT_TRUE(app_->AddLink("Order", "Error", "x", false));
  EXPECT_TRUE(app_->AddLink("Order", "Entry", "", false));
  EXPECT_FALSE(app_->AddLink("Order", "Exit", "", false));  // already there
  // The two stored edges plus two new ones make 4; the repeated link from Order to Exit adds none.
  // Removing Order to Error leaves 3, and removing what starts at Order takes two more, so that
  // just Entry to Order remains, in the graph and in the model alike.
  EXPECT_EQ(edgeCount(), 4);
  app_->RemoveLink("Order", "Error", false);
  EXPECT_EQ(edgeCount(), 3);
  app_->RemoveLinksFrom("Order", false);
  EXPECT_EQ(edgeCount(), 1);
  int32_t links = 0;
  ComPtr<IFALinkCollection> collection;
  app_->Model()->get_Links(collection.put());
  collection->get_Count(&links);
  EXPECT_EQ(links, 1);
}

TEST_F(AppTest, SetEntryPageMovesTheEntryPicture) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  // An unknown name leaves the entry page as it was, and no node changes its picture for it.
  app_->SetEntryPage("Nope", false);
  EXPECT_EQ(modAutomation::ReadText(app_->Model().get(), &IFAModel::get_EntryPage), "Entry");
  app_->SetEntryPage("Order", true);
  EXPECT_EQ(modAutomation::ReadText(app_->Model().get(), &IFAModel::get_EntryPage), "Order");
  ComPtr<Nodes> nodes;
  window_->gvWorkspace()->get_Nodes(nodes.put());
  // Image 2 marks the entry page and 1 a normal page. Entry must fall back to 1, or two nodes
  // would look like the entry.
  for (const auto& [key, image] : std::vector<std::pair<const char*, int32_t>>{{"Entry", 1}, {"Order", 2}}) {
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_BSTR;
    index.bstrVal = platform::toBstr(key);
    ComPtr<GraphNode> node;
    ASSERT_EQ(nodes->get_Item(index, node.put()), S_OK);
    VariantClear(&index);
    int32_t shown = 0;
    node->get_ImageIndex(&shown);
    EXPECT_EQ(shown, image) << key;
  }
}

TEST_F(AppTest, SelectionAndUniqueDynamoNames) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  EXPECT_EQ(app_->SelectedPageName(), "");
  EXPECT_FALSE(app_->SelectedPage());
  app_->SelectPage("Order");
  EXPECT_EQ(app_->SelectedPageName(), "Order");
  ASSERT_TRUE(app_->SelectedPage());
  app_->DeselectAllPages();
  EXPECT_TRUE(app_->SelectedPageNames().empty());
  // Selecting a page that does not exist ends in an error dialog, the first of this test.
  app_->SelectPage("Nope");
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(app_->UniqueDynamoName(""), "NewDynamo1");
  ComPtr<IFADynamoMgr> manager;
  app_->Model()->get_DynamoMgr(manager.put());
  ComPtr<IFADynamoCollection> dynamos;
  manager->get_Dynamos(dynamos.put());
  ComPtr<IFADynamo> dynamo;
  dynamos->Add(modeltest::Bstr("Orders"), dynamo.put());
  // The comparison ignores case, so "orders" clashes with the stored "Orders" and gets a number,
  // while its own spelling is kept. A name that is free comes back unchanged, and an empty one
  // becomes the numbered default.
  EXPECT_EQ(app_->UniqueDynamoName("orders"), "orders1");
  EXPECT_EQ(app_->UniqueDynamoName("Other"), "Other");
}

// ---- Import ----

TEST_F(AppTest, ImportNamesThePageFromTheFileAndCopiesItsText) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order_Form"}));
  const fs::path source = scratch_ / "Order Form.htm";
  write(source, "<html>imported</html>");
  EXPECT_TRUE(app_->ImportHtmlPage(source.string(), 20, 20));
  // The blank in "Order Form" is not allowed in a page name and becomes "_"; Order_Form is already
  // a page here, so a 1 is added.
  EXPECT_TRUE(modelHas("Order_Form1"));
  EXPECT_EQ(text(folder_ / "Order_Form1.htm"), "<html>imported</html>");
}

// No to overwriting an existing file keeps that file as it is.
TEST_F(AppTest, ImportKeepsAnExistingFileWhenTheAnswerIsNo) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  const fs::path source = scratch_ / "Promo.htm";
  write(source, "imported");
  write(folder_ / "Promo.htm", "the user's own");
  user_->answers = {mb::IDNO};
  EXPECT_FALSE(app_->ImportHtmlPage(source.string(), 20, 20)) << "the file's text did not become the page's";
  // The page is in the model all the same: false tells only that the imported text was not taken
  // over.
  EXPECT_TRUE(modelHas("Promo"));
  EXPECT_EQ(text(folder_ / "Promo.htm"), "the user's own");
}

// Bound to its window, the application object is the one the clipboard routines serve: a page
// cut (copied, then deleted with its file) pastes back under its own name with its text, and a
// name taken in the meantime gets a number.
TEST_F(AppTest, ACutPageCopiedOnTheClipboardPastesBackIntoTheBoundApplication) {
  ASSERT_NO_FATAL_FAILURE(openApp({"Order"}));
  ComPtr<IFAPageCollection> pages;
  ASSERT_EQ(app_->Model()->get_Pages(pages.put()), S_OK);
  ComPtr<IFAPage> order;
  ASSERT_EQ(pages->Item(modeltest::Bstr("Order"), order.put()), S_OK);
  ASSERT_TRUE(modCF::CopyPageToClipboard(*order.get(), 1));
  // Lets go of the page before it is deleted, so that this test holds no reference to a page no
  // longer in the model.
  order.reset();
  user_->answers = {mb::IDYES};
  app_->DeletePages({"Order"}, false);
  ASSERT_FALSE(modelHas("Order"));
  ASSERT_FALSE(fs::exists(folder_ / "Order.htm"));
  // From here on the page and its file are gone, so the name and text that are pasted can only
  // come from the clipboard document.
  std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
  ASSERT_NE(document, nullptr);
  ASSERT_TRUE(modCF::PastePage(document.get(), 30, 40));
  EXPECT_TRUE(modelHas("Order"));
  EXPECT_EQ(text(folder_ / "Order.htm"), "saved Order");
  // Pasting the same document again finds the name Order in use and numbers it, as an import does.
  ASSERT_TRUE(modCF::PastePage(document.get(), 70, 50));
  EXPECT_TRUE(modelHas("Order1"));
  EXPECT_EQ(text(folder_ / "Order1.htm"), "saved Order");
  // Gone with the application object.
  app_.reset();
  EXPECT_THROW(modCF::PastePage(document.get(), 0, 0), RaisedError);
}

TEST_F(AppTest, ImportOfThreeFilesPlacesThemInASlantedRowWithoutSnapping) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // Snapping is switched on beforehand, so the exact positions below show that it was off during
  // the import, and the check at the end shows that it came back on.
  VARIANT_BOOL snap = VARIANT_TRUE;
  window_->gvWorkspace()->put_SnapToGrid(&snap);
  for (const char* name : {"a.htm", "b.htm", "c.htm"}) write(scratch_ / name, name);
  dialogs_->fileAnswers.push_back(
      {true, {(scratch_ / "a.htm").string(), (scratch_ / "b.htm").string(), (scratch_ / "c.htm").string()}});
  app_->FileImportHTMLFile();
  // The first page lies at 20, 20 and each further one is 40 to the right and 10 down, in the
  // order the dialog returned the files.
  const std::vector<std::pair<const char*, std::pair<int32_t, int32_t>>> expected = {
      {"a", {20, 20}}, {"b", {60, 30}}, {"c", {100, 40}}};
  for (const auto& [name, place] : expected) {
    ComPtr<IFAPageCollection> pages;
    app_->Model()->get_Pages(pages.put());
    ComPtr<IFAPage> page;
    pages->Item(modeltest::Bstr(name), page.put());
    ASSERT_TRUE(page) << name;
    int32_t left = 0;
    int32_t top = 0;
    page->get_Left(&left);
    page->get_Top(&top);
    EXPECT_EQ(std::make_pair(left, top), place) << name;
    EXPECT_EQ(text(folder_ / (std::string(name) + ".htm")), std::string(name) + ".htm");
  }
  VARIANT_BOOL after = VARIANT_FALSE;
  window_->gvWorkspace()->get_SnapToGrid(&after);
  EXPECT_EQ(after, VARIANT_TRUE);
}

// ---- Recent files menu ----

TEST_F(AppTest, EmptyRecentFilesListShowsEmptyDisabled) {
  // Asking for the list is enough to fill the menu. Its entries count from 1: the first one
  // carries the text for an empty list, disabled, and the second is hidden.
  app_->RecentFiles();
  EXPECT_EQ(window_->recentEntries[1].caption, modResources::LoadResString(2062));
  EXPECT_FALSE(window_->recentEntries[1].enabled);
  EXPECT_FALSE(window_->recentEntries[2].visible);
}

// Adds a recorder in place of the real program start, so that tests can check the program and
// parameters without running anything.
class ToolsTest : public AppTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AppTest::SetUp());
    // The backend is held as a plain pointer to a member of this fixture, so TearDown has to clear
    // it before the object goes away.
    platform::ShellExec::setBackend(&shell_);
  }
  void TearDown() override {
    platform::ShellExec::setBackend(nullptr);
    AppTest::TearDown();
  }
  designertest::RecordingShell shell_;
};

TEST_F(ToolsTest, EditingTheHtmlOfAPageWhoseFileIsGoneMakesAFreshEntryPageFirst) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  // The editor setting is a command line: the program, then its parameters, with "%f" standing for
  // the page file. The quoted "-n %f" arrives as two parameters, "-n" and the path.
  app_->Settings().HtmlEditor("/opt/editor/bin/edit \"-n %f\"");
  fs::remove(folder_ / "Order.htm");
  app_->ToolsHtmlEditor("Order.htm");
  const std::string path = (folder_ / "Order.htm").string();
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, "The HTML file for this page does not exist.\n\n[" + path + "]\n\nA new file will be created.");
  EXPECT_EQ(user_->boxes[0].caption, "Error");
  EXPECT_EQ(text(folder_ / "Order.htm"), Application::EntryPageText());
  ASSERT_EQ(shell_.requests.size(), 1u);
  EXPECT_EQ(shell_.requests[0].file, "/opt/editor/bin/edit");
  EXPECT_EQ(shell_.requests[0].parameters, (std::vector<std::string>{"-n", path}));
  // A file that is there opens as it is.
  write(folder_ / "Order.htm", "mine");
  app_->ToolsHtmlEditor("Order.htm");
  // Still the one box of the first call: nothing is announced or rewritten when the file is there,
  // but the editor starts a second time.
  EXPECT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(text(folder_ / "Order.htm"), "mine");
  EXPECT_EQ(shell_.requests.size(), 2u);
}

TEST_F(ToolsTest, WithoutAPageTheEditorStartsAloneAndWithoutAnEditorOnlyATraceIsWritten) {
  designertest::TraceCapture trace;
  app_->Settings().HtmlEditor("");
  app_->ToolsHtmlEditor("");
  EXPECT_TRUE(shell_.requests.empty());
  // With neither a page nor an editor the call leaves a trace text and no dialog, so the capture
  // has to be in place before it.
  EXPECT_NE(std::find(trace.texts.begin(), trace.texts.end(), "No default HTML editor."), trace.texts.end());
  // The command is started as written: the program and its own parameters, "%f" untouched.
  app_->Settings().HtmlEditor("\"/opt/my editor/edit\" --new \"%f\"");
  app_->ToolsHtmlEditor("");
  ASSERT_EQ(shell_.requests.size(), 1u);
  EXPECT_EQ(shell_.requests[0].file, "/opt/my editor/edit");
  EXPECT_EQ(shell_.requests[0].parameters, (std::vector<std::string>{"--new", "%f"}));
  EXPECT_TRUE(errors.empty());
  // A program that cannot be started is reported as the editor's failure.
  shell_.answer = platform::ShellExec::FileNotFound;
  app_->ToolsHtmlEditor("");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(modResources::LoadResString(1029)), std::string::npos);
  // The dialog holds both the general text 1029 and the reason for the result code that the
  // recorder was told to return.
  EXPECT_NE(errors[0].find(modUtility::ShellExecuteErrorText(platform::ShellExec::FileNotFound)), std::string::npos);
}

TEST_F(ToolsTest, TheToolWindowsPressTheirButtons) {
  app_->ToolsDynamoManager();
  app_->ToolsScriptManager();
  // The two calls open no window of their own here; each sets the value of its button to 1, number
  // 12 for the dynamo manager and 13 for the script manager.
  EXPECT_EQ(window_->buttonValues[12], 1);
  EXPECT_EQ(window_->buttonValues[13], 1);
}

TEST_F(ToolsTest, RefreshRebuildsTheGraphFromTheModel) {
  ASSERT_NO_FATAL_FAILURE(openApp());
  const std::vector<std::string> before = nodeKeys();
  // Empties the graph control directly, past the application object, so the model still holds its
  // pages and is the only source the refresh can rebuild from.
  ASSERT_EQ(window_->gvWorkspace()->Clear(), S_OK);
  ASSERT_TRUE(nodeKeys().empty());
  app_->ViewRefresh();
  EXPECT_EQ(nodeKeys(), before);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ToolsTest, WindowStateAndBarsOfAWindowWithoutBars) {
  app_->WindowState(2);
  EXPECT_EQ(app_->WindowState(), 2);
  app_->WindowState(0);
  EXPECT_EQ(app_->WindowState(), 0);
  // The placeholder has no bars: none is shown, and asking to show one changes nothing.
  app_->ShowToolbar(0, true);
  app_->ShowStatusbar(true);
  EXPECT_FALSE(app_->ShowToolbar(0));
  // A bar number that does not exist is answered with false like a hidden one, not with an error.
  EXPECT_FALSE(app_->ShowToolbar(5));
  EXPECT_FALSE(app_->ShowStatusbar());
}

}  // namespace
