// The program's main window over the real application object, offscreen: the commands that
// need an open model, the recent files, the bars shown and hidden from the View menu, and the
// dialogs the menus open.
#include "forms/frmMainBinding.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "GraphView.h"
#include "editors/clsDesignerEditors.h"
#include "editors/dynamos/frmDynamoManager.h"
#include "editors/scripts/frmScriptManager.h"
#include "ShellTestSupport.h"
#include "designer_fixture.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/Toolbar.h"
#include "forms/frmMain.h"
#include "forms/frmMainMenus.h"
#include "forms/frmNewApp.h"
#include "forms/frmOptions.h"
#include "IComDlg.h"
#include "platform/help.h"
#include "platform/qtapplication.h"
#include "shell/Application.h"
#include "shell/IDesignerEditors.h"
#include "shell/clsMRUFileList.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"
#include "shell/modMain.h"
#include "shell/modResources.h"

namespace {

namespace fs = std::filesystem;
namespace mb = platform::msgbox;

// One main window serves all the tests in this fixture, while the scripted user is new for each
// test. A test that hides a bar or maximises the window must therefore undo it before it ends.
class ProgramWindowTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ShellTest::SetUp());
    // HOME is set before the servers are registered and before the window is made, so code that
    // reads it finds the test's scratch folder and not the real home.
    setenv("HOME", scratch_.c_str(), 1);
    // The servers are registered once per process by a lambda called on the spot. It stops at the
    // first one that fails, and the stored result makes the assertion below fail in the later
    // tests too, not only in the first.
    static const bool registered = [] {
      for (const char* server : {FG_SUBCLASSER_LIBRARY, FG_GRAPHVIEW_LIBRARY, FG_AUTOMODEL_SERVER}) {
        if (platform::comtest::regsvr(server, "") != 0) return false;
      }
      return true;
    }();
    ASSERT_TRUE(registered);
    mb::setBackend(user_);
    // The application object keeps its first main window for the rest of the program: so does
    // the test.
    static frmMainBinding* binding = [] {
      // The window is deliberately not deleted: the application object goes on using it. The
      // dialogs are installed in the same initialiser, so that too happens once.
      auto* made = new frmMainBinding();
      frmMainBinding::InstallDialogs(modGlobal::gApplication());
      return made;
    }();
    binding_ = binding;
    // An earlier test may have left the window maximised or at another size. Both calls bring it
    // back to a known state, from which the layout tests measure.
    form().showNormal();
    form().resize(720, 520);
    // isVisibleTo looks at the bar's own hidden flag relative to the form, so it answers correctly
    // even if the form is not on screen. A bar left hidden would falsify the heights the later
    // tests compare, so the test stops here.
    if (!CoolBar(0).isVisibleTo(&form()) || !CoolBar(2).isVisibleTo(&form())) FAIL() << "a bar was left hidden";
    platform::test::processEvents();
    app().EnableModelCommands();
  }
  // The order matters. The model is closed while user_ still answers dialogs, then the editors
  // that a test may have installed are dropped, and the message boxes lose their backend before
  // the base class cleans up.
  void TearDown() override {
    if (app().IsModelOpen()) app().FileClose(false);
    SetDesignerEditors(nullptr);
    mb::setBackend(nullptr);
    ShellTest::TearDown();
  }
  Application& app() { return modGlobal::gApplication(); }
  frmMain& form() { return binding_->form(); }
  frmMainMenus& menus() { return form().Menus(); }
  // 0 is the standard bar, 1 the drawing bar and any other value the status bar. The cast gives
  // the branches of the conditional one common type, QWidget&.
  QWidget& CoolBar(int which) {
    return which == 0 ? form().CoolBar1() : which == 1 ? form().CoolBar2() : static_cast<QWidget&>(form().staMain());
  }
  QWidget& workspace() { return *form().findChild<QWidget*>(QStringLiteral("gvWorkspace")); }
  // Menu entries are found by their Qt object name, so the tests depend on those names and not on
  // captions. A missing entry is reported by name.
  QAction* entry(const char* name) {
    QAction* found = form().findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Pending events are handled first so that the picture shows the finished layout. An ASSERT in a
  // helper leaves only the helper, which is why callers wrap this in ASSERT_NO_FATAL_FAILURE.
  void screenshot(const std::string& name) {
    platform::test::processEvents();
    ASSERT_TRUE(form().grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name)));
  }
  // The New Application dialog answered with a name in the scratch folder.
  void answerNewApp(const std::string& name) {
    // The name is captured by value because the action runs after answerNewApp has returned. The
    // name Orders gives the folder Orders in the scratch folder, and there the model file
    // Orders.fgm.
    user_->formActions.push_back([this, name](QDialog& dialog) {
      auto* form = dynamic_cast<frmNewApp*>(&dialog);
      ASSERT_NE(form, nullptr);
      form->txtAppName->setText(QString::fromStdString(name));
      form->txtAppFolder->setText(QString::fromStdString((scratch_ / name).string()));
      form->cmdDone[0]->click();
    });
  }

  // gtest builds a fixture object for each test, so the queue of actions and the list of shown
  // forms start empty every time.
  std::shared_ptr<mb::ScriptedMessageBoxes> user_ = std::make_shared<mb::ScriptedMessageBoxes>();
  frmMainBinding* binding_ = nullptr;
};

TEST_F(ProgramWindowTest, ModelCommandsWaitForAModelAndTheOthersStayAvailable) {
  const char* modelCommands[] = {"mnuFileClose", "mnuFileSave", "mnuFileImportHTML", "mnuFileVerify",
                                 "mnuFileProperties", "mnuToolsRun", "mnuToolsScriptManager",
                                 "mnuToolsDynamoManager"};
  const char* always[] = {"mnuFileNew", "mnuFileOpen", "mnuFileExit", "mnuViewToolbarsStandard",
                          "mnuViewToolbarsDrawing", "mnuViewStatusBar", "mnuToolsOptions", "mnuToolsHtmlEditor",
                          "mnuToolsSnapToGrid", "mnuHelpContents", "mnuHelpWhatsThis", "mnuHelpAbout"};
  // The states are worked out when RefreshButtonStates is called, so the test calls it before
  // reading them, and again after the model has opened.
  form().RefreshButtonStates();
  for (const char* name : modelCommands) EXPECT_FALSE(entry(name)->isEnabled()) << name;
  for (const char* name : {"mnuEditCut", "mnuEditCopy", "mnuEditPaste", "mnuEditDelete", "mnuEditFind"})
    EXPECT_FALSE(entry(name)->isEnabled()) << name;
  for (const char* name : always) EXPECT_TRUE(entry(name)->isEnabled()) << name;
  // The tool bar's buttons are counted from 1, as the loop over tools 1 to 5 below also shows.
  EXPECT_FALSE(form().tlbMain().Buttons()(14).Enabled());
  for (int32_t tool = 1; tool <= 5; ++tool) EXPECT_FALSE(form().tlbDrawing().Buttons()(tool).Enabled()) << tool;
  ASSERT_NO_FATAL_FAILURE(screenshot("frmMainBinding_nomodel.png"));

  // File, New through the real dialog opens the new application and its commands.
  answerNewApp("Orders");
  // trigger returns after the dialog has been answered and the model opened, so the path can be
  // checked straight away.
  entry("mnuFileNew")->trigger();
  ASSERT_TRUE(app().IsModelOpen());
  EXPECT_EQ(app().ModelFilePath(), (scratch_ / "Orders" / "Orders.fgm").string());
  form().RefreshButtonStates();
  for (const char* name : modelCommands) EXPECT_TRUE(entry(name)->isEnabled()) << name;
  // Find needs just an open model. Cut, copy, delete and paste also depend on the selection and
  // the clipboard, so they are not expected to be enabled here.
  EXPECT_TRUE(entry("mnuEditFind")->isEnabled());
  EXPECT_TRUE(form().tlbMain().Buttons()(14).Enabled());
  // Magnify is hidden.
  for (int32_t tool : {1, 2, 4, 5}) EXPECT_TRUE(form().tlbDrawing().Buttons()(tool).Enabled()) << tool;
  ASSERT_NO_FATAL_FAILURE(screenshot("frmMainBinding_newapp.png"));
}

TEST_F(ProgramWindowTest, TheFileMenuListsTheRecentFilesThatAreThere) {
  clsMRUFileList& recent = app().RecentFiles();
  // A maximum of 0 empties the list of names left from earlier, and 5 then makes room again.
  // Without the first call the placeholder checked below might not appear.
  recent.MaxFileCount(0);
  recent.MaxFileCount(5);
  QMenu* file = menus().mnuFile;
  // The entries are brought up to date by the menu's aboutToShow signal. Sending it by hand does
  // this without opening a popup.
  Q_EMIT file->aboutToShow();
  // With no recent files the first entry is used as a placeholder: it carries a text from the
  // resources and is disabled.
  EXPECT_EQ(menus().mnuFileRecentFilesEntry[0]->text().toStdString(), modResources::LoadResString(2062));
  EXPECT_FALSE(menus().mnuFileRecentFilesEntry[0]->isEnabled());
  const std::string one = (scratch_ / "one.fgm").string();
  const std::string two = (scratch_ / "two.fgm").string();
  // Both files are written to disk before they are added, so the names in the list belong to real
  // files when the menu is refreshed.
  std::ofstream(one) << "x";
  std::ofstream(two) << "x";
  recent.AddFile(one);
  recent.AddFile(two);
  Q_EMIT file->aboutToShow();
  // MenuCaption counts from 1 and the array of entries from 0, hence i - 1. Comparing with
  // MenuCaption keeps the test independent of which of the two files is listed first.
  for (int32_t i = 1; i <= 2; ++i) {
    QAction* shown = menus().mnuFileRecentFilesEntry[static_cast<size_t>(i - 1)];
    EXPECT_EQ(shown->text().toStdString(), recent.MenuCaption(i)) << i;
    EXPECT_TRUE(shown->isVisible()) << i;
    EXPECT_TRUE(shown->isEnabled()) << i;
  }
  EXPECT_FALSE(menus().mnuFileRecentFilesEntry[2]->isVisible());
}

TEST_F(ProgramWindowTest, TheViewTogglesKeepTheWorkspacesSizeInTheNormalState) {
  struct Case {
    const char* toggle;
    int bar;
  };
  for (const Case c : {Case{"mnuViewToolbarsStandard", 0}, Case{"mnuViewStatusBar", 2}}) {
    // Sizes are measured before the toggle, because a bar's height depends on style and font. The
    // form gives up exactly the bar's height: if the form is 520 high and the bar 30, the form
    // becomes 490 and the workspace keeps its height.
    const int32_t barHeight = CoolBar(c.bar).height();
    const int32_t height = form().height();
    const QRect area = workspace().geometry();
    entry(c.toggle)->trigger();
    platform::test::processEvents();
    EXPECT_FALSE(entry(c.toggle)->isChecked()) << c.toggle;
    EXPECT_TRUE(CoolBar(c.bar).isHidden()) << c.toggle;
    EXPECT_EQ(form().height(), height - barHeight) << c.toggle;
    EXPECT_EQ(workspace().height(), area.height()) << c.toggle;
    // The standard bar lies above the workspace, so hiding it also moves the workspace up. The
    // status bar lies below it and leaves its top edge alone.
    if (c.bar == 0) {
      EXPECT_EQ(app().ShowToolbar(0), false);
      EXPECT_EQ(workspace().y(), area.y() - barHeight);
      ASSERT_NO_FATAL_FAILURE(screenshot("frmMainBinding_nostandardbar.png"));
    } else {
      EXPECT_FALSE(app().ShowStatusbar());
    }
    // The second trigger must restore the exact geometry. The next case measures from it, and
    // SetUp of the next test refuses a window with one of these bars hidden.
    entry(c.toggle)->trigger();
    platform::test::processEvents();
    EXPECT_TRUE(entry(c.toggle)->isChecked()) << c.toggle;
    EXPECT_EQ(form().height(), height) << c.toggle;
    EXPECT_EQ(workspace().geometry(), area) << c.toggle;
  }
  // The drawing bar only comes and goes.
  const int32_t width = form().width();
  const int32_t left = workspace().x();
  entry("mnuViewToolbarsDrawing")->trigger();
  EXPECT_FALSE(app().ShowToolbar(1));
  EXPECT_EQ(form().width(), width);
  EXPECT_LT(workspace().x(), left);
  entry("mnuViewToolbarsDrawing")->trigger();
  EXPECT_TRUE(app().ShowToolbar(1));
  EXPECT_EQ(workspace().x(), left);
}

TEST_F(ProgramWindowTest, HidingTheStandardBarOfAMaximisedWindowMovesOnlyTheWorkspace) {
  form().showMaximized();
  // The window system may apply the maximised state later than the call, so the test waits for it
  // before it measures.
  ASSERT_TRUE(platform::test::waitUntil([&] { return form().isMaximized(); }));
  platform::test::processEvents();
  const QSize size = form().size();
  const int32_t barHeight = CoolBar(0).height();
  const QRect area = workspace().geometry();
  app().ShowToolbar(0, false);
  platform::test::processEvents();
  // A maximised window cannot shrink, so the freed room goes to the workspace. With a bar 30 high,
  // the workspace starts 30 pixels higher and is 30 pixels taller.
  EXPECT_EQ(form().size(), size);
  EXPECT_EQ(workspace().y(), area.y() - barHeight);
  EXPECT_EQ(workspace().height(), area.height() + barHeight);
  app().ShowToolbar(0, true);
  platform::test::processEvents();
  EXPECT_EQ(workspace().geometry(), area);
  form().showNormal();
}

TEST_F(ProgramWindowTest, TheOptionsDialogChangesTheWorkspace) {
  VARIANT_BOOL before = VARIANT_FALSE;
  ASSERT_EQ(form().gvWorkspace()->get_ShowGrid(&before), S_OK);
  user_->formActions.push_back([](QDialog& dialog) {
    auto* options = dynamic_cast<frmOptions*>(&dialog);
    ASSERT_NE(options, nullptr);
    // The box is flipped from whatever it showed, so the test does not depend on the grid's
    // starting setting.
    options->chkShowGrid->setChecked(!options->chkShowGrid->isChecked());
    options->cmdDone[0]->click();
  });
  entry("mnuToolsOptions")->trigger();
  ASSERT_EQ(user_->forms.size(), 1u);
  VARIANT_BOOL after = VARIANT_FALSE;
  ASSERT_EQ(form().gvWorkspace()->get_ShowGrid(&after), S_OK);
  // Both values are compared with VARIANT_FALSE first, so the test looks at on and off and not at
  // the number used for true.
  EXPECT_NE(after != VARIANT_FALSE, before != VARIANT_FALSE);
}

TEST_F(ProgramWindowTest, HelpAboutAndFindOpenTheirWindows) {
  const fs::path helpFile = scratch_ / "help.htm";
  std::ofstream(helpFile) << "<html></html>";
  // The help file's path is stored in the shared common dialog object, and the Contents command
  // and the help button below are expected to open that file.
  modAutomation::WriteText(&modGlobal::gComDlg(), &IComDlg::put_HelpFile, helpFile.string());
  std::vector<std::string> urls;
  // The opener records the address instead of starting a browser, and returns true to report
  // success. It refers to the local urls, so it is removed again as soon as both commands have
  // run.
  platform::Help::setUrlOpener([&urls](const std::string& url) {
    urls.push_back(url);
    return true;
  });
  entry("mnuHelpContents")->trigger();
  form().tlbMain().Buttons()(17).action()->trigger();
  platform::Help::setUrlOpener({});
  ASSERT_EQ(urls.size(), 2u);
  // Only the file's path is looked for, because the address may carry more than the path.
  EXPECT_NE(urls[0].find(helpFile.string()), std::string::npos);

  user_->formActions.push_back([](QDialog& dialog) { dialog.reject(); });
  entry("mnuHelpAbout")->trigger();
  // The count is checked before New is triggered, since the New Application dialog would add
  // another title to the list.
  ASSERT_EQ(user_->forms.size(), 1u);
  EXPECT_EQ(user_->forms[0], "About " + modResources::LoadResString(1));

  // Find stays open beside the window.
  answerNewApp("Orders");
  entry("mnuFileNew")->trigger();
  ASSERT_TRUE(app().IsModelOpen());
  form().RefreshButtonStates();
  // No scripted action is queued for Find: it does not block, so trigger returns while the window
  // is open and the test can look for it among the form's children.
  entry("mnuEditFind")->trigger();
  QDialog* find = form().findChild<QDialog*>(QStringLiteral("frmFind"));
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(find->isVisible());
  find->reject();
}

TEST_F(ProgramWindowTest, TheToolWindowsPressTheirButtonsAndReleaseThemWhenTheyClose) {
  modMain::ConnectToolWindowButtons();
  // The application object is owned elsewhere. The shared pointer's deleter does nothing, so
  // releasing the editors does not destroy the application.
  clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(&app(), [](IEditorsApplication*) {}));
  answerNewApp("Orders");
  entry("mnuFileNew")->trigger();
  ASSERT_TRUE(app().IsModelOpen());
  Toolbar& bar = form().tlbMain();
  // The static cast relies on the Install call above, which has put a clsDesignerEditors in place.
  auto& editors = static_cast<clsDesignerEditors&>(DesignerEditors());
  // One window is opened from the tool bar and the other from the menu, so both routes are shown
  // to press their buttons: 12 for the dynamo manager and 13 for the script manager.
  bar.Buttons()(12).action()->trigger();
  entry("mnuToolsScriptManager")->trigger();
  ASSERT_NE(editors.dynamoManager(), nullptr);
  ASSERT_NE(frmScriptManager::Loaded(), nullptr);
  EXPECT_EQ(bar.Buttons()(12).Value(), tbrPressed);
  EXPECT_EQ(bar.Buttons()(13).Value(), tbrPressed);
  // Closed by the user: the buttons come up.
  editors.dynamoManager()->close();
  frmScriptManager::Loaded()->close();
  EXPECT_EQ(bar.Buttons()(12).Value(), tbrUnpressed);
  EXPECT_EQ(bar.Buttons()(13).Value(), tbrUnpressed);
  // The button is released at once, but the window object goes away a little later. Waiting for
  // that makes sure the pointer checked after the next click belongs to a new window.
  ASSERT_TRUE(platform::test::waitUntil([&] { return editors.dynamoManager() == nullptr; }));
  // Released on the tool bar: the window closes.
  bar.Buttons()(12).action()->trigger();
  ASSERT_NE(editors.dynamoManager(), nullptr);
  // The same button works as a switch: the first click opened the window, and this one releases
  // the button and closes the window.
  bar.Buttons()(12).action()->trigger();
  EXPECT_EQ(bar.Buttons()(12).Value(), tbrUnpressed);
  EXPECT_TRUE(platform::test::waitUntil([&] { return editors.dynamoManager() == nullptr; }));
  // Both callbacks are static and would outlive this test, so they are emptied before the next one
  // uses the same main window.
  frmDynamoManager::SetToolbarRelease({});
  frmScriptManager::SetClosedHandler({});
}

}  // namespace
