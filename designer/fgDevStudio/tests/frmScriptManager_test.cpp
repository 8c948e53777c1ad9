// The Script Manager offscreen over the real model and utility servers and the subclassing
// component: the grid of script blocks and its actions, the two cell editors, the error list
// read from the script error log, and the window as the shell's editors open and close it.
#include "editors/scripts/frmScriptManager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "FGAUTOUTILITYLib.h"
#include "IFAUtility.h"
#include "designer_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "editors/conditions/ctlExpressionEditor.h"
#include "editors/conditions/frmConditionDialogs.h"
#include "editors/scripts/frmScriptEditor.h"
#include "editors_application_fixture.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/StatusBar.h"
#include "modelservers_fixture.h"
#include "subclasser_fixture.h"
#include "platform/help.h"
#include "platform/module.h"
#include "platform/qtapplication.h"
#include "platform/registry.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"

namespace {

using platform::ComPtr;
using Texts = std::vector<std::string>;
// These index cmdScriptActions on the form, and so also the vector that buttons() returns. The
// order has to match the form's own: {true, true, true, true, false} reads as Move Up alone being
// off, which is the state on the first row.
enum { kNew, kDelete, kEdit, kMoveDown, kMoveUp };

// Reads in binary mode so that the "\r\n" endings of the log are compared byte for byte. A file
// that cannot be opened gives an empty string.
std::string fileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Each test fills the model through app, writes the error log if it needs one, and only then calls
// open(), because the window reads both as it is displayed. The helpers look at two sides:
// scripts() and blocks() ask the model, while column(), buttons() and errorItems() ask the window,
// so a test can tell a stored change from one that is merely shown.
class ScriptManager : public modeltest::ModelServers {
 protected:
  ScriptManager() : ModelServers("fg_scriptmanager") {}
  // A fatal assertion returns only from the function it stands in, so the two base steps are
  // wrapped to stop this set-up as well when they fail.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    ASSERT_NO_FATAL_FAILURE(RegisterSubclasser());
    // From here on modal forms go to user_: each takes the next entry of formActions as its
    // answer, and its title is noted in forms, which the tests compare in order.
    platform::msgbox::setBackend(user_);
    app = std::make_unique<modeltest::App>(root_ / "app");
    model = (app->folder() / "Orders.fgm").string();
    shell = std::make_unique<modeltest::EditorsApplicationStandIn>(app->model(), app->folder().string(), model);
    // The data directory is pointed at the test's own root before the settings are asked for the
    // name of the error log below.
    const std::string productKey =
        modAutomation::ReadText(&modGlobal::gUtility(), &IFAUtility::get_RegistryBaseProduct);
    ASSERT_EQ(platform::Registry::setString(platform::Registry::Hive::LocalMachine, productKey, "Data Directory",
                                            root_.string()),
              platform::Registry::Success);
    log = shell->Settings().ScriptErrorFileName();
  }
  // The window goes first, while the shell and the model it was displayed with still exist; the
  // base class's tear-down comes last.
  void TearDown() override {
    frmScriptManager::Unload();
    // Unload does not promise that the window is gone when it returns, so events are processed
    // until Loaded() gives null.
    platform::test::waitUntil([] { return frmScriptManager::Loaded() == nullptr; });
    // The hooks are static and outlive the fixture, while the lambdas that tests install capture
    // locals by reference. They must not reach the next test.
    frmScriptManager::SetConditionDialog({});
    frmScriptManager::SetErrorHelp({});
    frmScriptManager::SetClosedHandler({});
    platform::msgbox::setBackend(nullptr);
    ModelServers::TearDown();
  }
  void releaseObjects() override {
    shell.reset();
    app.reset();
  }
  // Replaces the whole log. The temporary stream is closed at the end of the statement, so the
  // text is in the file before the caller goes on. The first line names the model; in each later
  // line the first field is the block's number, the third the error's number and the last the word
  // shown in quotes.
  void writeLog(const std::string& text) const { std::ofstream(log, std::ios::binary) << text; }

  // Events are processed before the form is handed out, so that tests measure rows and visibility
  // on a window that has been laid out.
  frmScriptManager& open() {
    frmScriptManager::Display(&owner_, *shell);
    frmScriptManager* form = frmScriptManager::Loaded();
    EXPECT_NE(form, nullptr);
    platform::test::processEvents();
    return *form;
  }
  ComPtr<IFAScriptBlockCollection> blocks() const {
    ComPtr<IFAScriptMgr> manager;
    modAutomation::Check(app->model()->get_ScriptMgr(manager.put()));
    ComPtr<IFAScriptBlockCollection> collection;
    modAutomation::Check(manager->get_ScriptBlocks(collection.put()));
    return collection;
  }
  // Gives whole scripts with their line breaks, unlike the grid, which shows the first line. The
  // vector counts from 0 and blocks from 1, so scripts()[1] is the block in grid row 2.
  Texts scripts() const {
    Texts texts;
    modAutomation::ForEachItem<IFAScriptBlock>(blocks().get(), IID_IFAScriptBlock, [&](IFAScriptBlock* block) {
      texts.push_back(modAutomation::ReadText(block, &IFAScriptBlock::get_Script));
    });
    return texts;
  }
  // A cell without an item counts as an empty text. The placeholder row of an empty grid is
  // included, so such a grid gives one "" and not an empty list.
  static Texts column(frmScriptManager& form, int column) {
    Texts texts;
    for (int row = 0; row < form.flxScripts->rowCount(); ++row) {
      const QTableWidgetItem* item = form.flxScripts->item(row, column);
      texts.push_back(item != nullptr ? item->text().toStdString() : std::string());
    }
    return texts;
  }
  static std::vector<bool> buttons(frmScriptManager& form) {
    std::vector<bool> enabled;
    for (QToolButton* button : form.cmdScriptActions) enabled.push_back(button->isEnabled());
    return enabled;
  }
  // ListItems counts from 1, hence the loop from 1 up to and including Count().
  static Texts errorItems(frmScriptManager& form) {
    Texts texts;
    for (int i = 1; i <= form.lvErrors->ListItems().Count(); ++i) texts.push_back(form.lvErrors->ListItems()(i).Text());
    return texts;
  }
  // The picture is for a person to look at; nothing is compared with it and a failed save does not
  // fail the test.
  static void shoot(QWidget& form, const char* name) {
    form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name));
  }
  // Three different shapes: a single condition over a script of two lines, a block with no
  // condition, and two conditions on one variable. In the grid operator 1 reads as "=", 3 as ">"
  // and 5 as "<", so the last block shows "Total > 10 AND Total < 20".
  void threeBlocks() {
    app->script({{"Region", 1, "North"}}, "SetListInsertCursor(0)\r\nSetPrimaryFrame(\"a\")\r\n")
        .script({}, "GetQuery().SetMaxRows(5)")
        .script({{"Total", 3, "10"}, {"Total", 5, "20"}}, "ApplyTemplate(\"t\")\r\n");
  }

  std::shared_ptr<platform::msgbox::ScriptedMessageBoxes> user_ =
      std::make_shared<platform::msgbox::ScriptedMessageBoxes>();
  // Declared before shell, so that destruction in reverse order also lets the shell go before the
  // model it uses.
  std::unique_ptr<modeltest::App> app;
  std::unique_ptr<modeltest::EditorsApplicationStandIn> shell;
  std::string model;
  std::string log;
  QWidget owner_;
};

TEST_F(ScriptManager, DisplayListsTheBlocksSelectsTheFirstAndLoadsTheErrors) {
  threeBlocks();
  // The first line has to be this model's path, otherwise the entries are not listed. The entry
  // puts error 262 in block 2.
  writeLog(model + "\r\n2,1,262,SetMaxRows\r\n");
  frmScriptManager& form = open();
  EXPECT_EQ(form.windowTitle(), "Script Manager");
  EXPECT_EQ(form.flxScripts->horizontalHeaderItem(0)->text(), " Condition");
  EXPECT_EQ(form.flxScripts->horizontalHeaderItem(1)->text(), " Script");
  EXPECT_EQ(column(form, 0), (Texts{"Region = North", "", "Total > 10 AND Total < 20"}));
  // Only the first line of a script is shown: block 1 also holds SetPrimaryFrame, which must not
  // appear here.
  EXPECT_EQ(column(form, 1), (Texts{"SetListInsertCursor(0)", "GetQuery().SetMaxRows(5)", "ApplyTemplate(\"t\")"}));
  // Both row numbers count from 1; CurrentRow is 0 when there is no block to stand on.
  EXPECT_EQ(form.CurrentRow(), 1);
  EXPECT_EQ(form.GridRow(), 1);
  EXPECT_EQ(buttons(form), (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(errorItems(form), Texts{"Unknown report command. 'SetMaxRows'"});
  shoot(form, "frmScriptManager.png");

  // A second display refreshes the same window.
  app->script({}, "SetText");
  frmScriptManager::Display(&owner_, *shell);
  EXPECT_EQ(frmScriptManager::Loaded(), &form);
  // Three blocks and the one just added, so the second display has read the model again.
  EXPECT_EQ(form.flxScripts->rowCount(), 4);
}

TEST_F(ScriptManager, WithoutAnApplicationTheGridHasOneEmptyDisabledRow) {
  shell->filePath.clear();
  frmScriptManager& form = open();
  EXPECT_EQ(form.flxScripts->rowCount(), 1);
  EXPECT_EQ(column(form, 0), Texts{""});
  EXPECT_FALSE(form.flxScripts->isEnabled());
  // Even New is off here, unlike the case of an open application without blocks, where New stays
  // on.
  EXPECT_EQ(buttons(form), (std::vector<bool>{false, false, false, false, false}));
  EXPECT_EQ(form.CurrentRow(), 0);
}

TEST_F(ScriptManager, NewDeleteAndMoveChangeTheModelAndTheSelection) {
  threeBlocks();
  frmScriptManager& form = open();
  form.SelectGridRow(2);
  form.cmdScriptActions[kNew]->click();
  // New inserts in front of the selected row: with row 2 selected the empty block becomes block 2
  // and the former block 2 becomes block 3.
  EXPECT_EQ(scripts(), (Texts{"SetListInsertCursor(0)\r\nSetPrimaryFrame(\"a\")\r\n", "", "GetQuery().SetMaxRows(5)",
                              "ApplyTemplate(\"t\")\r\n"}));
  EXPECT_EQ(form.GridRow(), 2);
  EXPECT_TRUE(form.cmdEditCell[0]->isVisible());
  EXPECT_TRUE(form.cmdEditCell[1]->isVisible());
  shoot(form, "frmScriptManager_editing.png");

  form.SelectGridRow(3);
  // The selection follows the moved block: row 3 changes places with the empty block in row 2, and
  // Move Down then takes it back to row 3.
  form.cmdScriptActions[kMoveUp]->click();
  EXPECT_EQ(scripts()[1], "GetQuery().SetMaxRows(5)");
  EXPECT_EQ(form.GridRow(), 2);
  form.cmdScriptActions[kMoveDown]->click();
  EXPECT_EQ(scripts()[2], "GetQuery().SetMaxRows(5)");
  EXPECT_EQ(form.GridRow(), 3);

  form.SelectGridRow(4);
  form.cmdScriptActions[kDelete]->click();
  EXPECT_EQ(scripts().size(), 3u);
  // Row 4 was the last, so after its deletion the selection falls back to the new last row.
  EXPECT_EQ(form.GridRow(), 3);
  // Takes the first row each time, since the rows below move up and row 1 exists as long as a
  // block is left.
  for (int left = 3; left > 0; --left) {
    form.SelectGridRow(1);
    form.cmdScriptActions[kDelete]->click();
  }
  EXPECT_TRUE(scripts().empty());
  // With no block left the grid keeps one disabled placeholder row, so rowCount() alone does not
  // tell an empty model from one with a single block.
  EXPECT_EQ(form.flxScripts->rowCount(), 1);
  EXPECT_FALSE(form.flxScripts->isEnabled());
  EXPECT_EQ(buttons(form), (std::vector<bool>{true, false, false, false, false}));

  // New on the empty grid makes the first block and opens it for editing.
  form.cmdScriptActions[kNew]->click();
  EXPECT_EQ(scripts(), Texts{""});
  EXPECT_EQ(form.GridRow(), 1);
  EXPECT_TRUE(form.cmdEditCell[0]->isVisible());
}

TEST_F(ScriptManager, MovingDownToTheEndScrollsThereAndMovingUpFromTheTopScrollsUp) {
  for (int i = 1; i <= 30; ++i) app->script({}, "Block" + std::to_string(i));
  frmScriptManager& form = open();
  // The scrolling below proves something only if row 29 is out of view at the start, so a grid
  // tall enough to show it stops the test.
  ASSERT_LT(form.LastVisibleRow(), 29) << "the grid shows fewer rows than it has";
  form.SelectGridRow(29);
  form.cmdScriptActions[kMoveDown]->click();
  // Index 29 is block 30: the block moved from row 29 to the last place, and the grid had to
  // scroll to keep it in view.
  EXPECT_EQ(scripts()[29], "Block29");
  EXPECT_EQ(form.GridRow(), 30);
  EXPECT_EQ(form.LastVisibleRow(), 30);

  // Read after the scroll to the end, so there are rows above it. Moving the topmost visible block
  // up then has to scroll by exactly one row.
  const int32_t top = form.TopRow();
  form.SelectGridRow(top);
  form.cmdScriptActions[kMoveUp]->click();
  EXPECT_EQ(form.TopRow(), top - 1);
  EXPECT_EQ(form.GridRow(), top - 1);
}

TEST_F(ScriptManager, TheCellButtonsEditTheScriptAndTheCondition) {
  threeBlocks();
  frmScriptManager& form = open();
  int conditionCalls = 0;
  // Stands in for the condition dialog. It changes the expression it is given in place and returns
  // 1 for an accepted dialog; the old terms are cleared first because AddRelationalExpr adds to
  // what is there.
  frmScriptManager::SetConditionDialog([&](QWidget* parent, IFAExpression& condition) {
    ++conditionCalls;
    EXPECT_EQ(parent, &form);
    modAutomation::Check(condition.Clear());
    modeltest::Bstr variable("Day");
    modeltest::Bstr value("Monday");
    modAutomation::Check(condition.AddRelationalExpr(variable, efaEqual, value, efaAnd));
    return 1;
  });
  // Queued now, run later: the action is used when the click on cmdEditCell[1] opens the script
  // editor.
  user_->formActions.push_back([](QDialog& editor) {
    auto& script = dynamic_cast<frmScriptEditor&>(editor);
    // The caret goes to the start so that the typed line lands in front of the existing script.
    // The Return key is stored as "\r\n".
    script.rtfScript->setSelStart(0);
    QTest::keyClicks(script.rtfScript, "SetText(\"x\")");
    QTest::keyClick(script.rtfScript, Qt::Key_Return);
    script.cmdDone[0]->click();
  });
  form.BeginCellEdit(2);
  form.cmdEditCell[0]->click();
  // The row is opened for editing again for the second cell, so the test does not depend on
  // whether it stayed open after the first dialog.
  form.BeginCellEdit(2);
  form.cmdEditCell[1]->click();
  EXPECT_EQ(conditionCalls, 1);
  EXPECT_EQ(column(form, 0)[1], "Day = Monday");
  EXPECT_EQ(scripts()[1], "SetText(\"x\")\r\nGetQuery().SetMaxRows(5)");
  EXPECT_EQ(column(form, 1)[1], "SetText(\"x\")");
  EXPECT_EQ(form.GridRow(), 2);
}

TEST_F(ScriptManager, AnErrorOpensTheEditorOnItsBlockOrItsHelp) {
  threeBlocks();
  // The first entry names block 3, which exists; the second names block 9, which a model of three
  // blocks cannot have.
  writeLog(model + "\r\n3,1,266,ApplyTemplate\r\n9,1,262,Gone\r\n");
  frmScriptManager& form = open();
  ASSERT_EQ(form.lvErrors->ListItems().Count(), 2);
  std::vector<std::string> help;
  frmScriptManager::SetErrorHelp([&](int32_t command, int32_t context, const std::string& window) {
    help.push_back(std::to_string(command) + "," + std::to_string(context) + "," + window);
  });
  user_->formActions.push_back([](QDialog& editor) {
    auto& script = dynamic_cast<frmScriptEditor&>(editor);
    EXPECT_EQ(script.staStatus->Panels()(1).Text(), "The argument must be enclosed in double quotes.");
    // The range covers the command word the error is about: "ApplyTemplate" has 13 characters,
    // starting at 0.
    EXPECT_EQ(script.Highlight(), (frmScriptEditorState::Range{0, 13}));
    script.rtfScript->setText("ApplyTemplate(\"fixed\")\r\n");
    script.cmdDone[0]->click();
  });
  form.lvErrors->setSelectedItem(&form.lvErrors->ListItems()(1));
  form.mnuShowError->trigger();
  EXPECT_EQ(scripts()[2], "ApplyTemplate(\"fixed\")\r\n");
  // The item is looked up again instead of being kept. The error is still listed although its
  // block has just been changed.
  form.lvErrors->setSelectedItem(&form.lvErrors->ListItems()(1));
  form.mnuShowHelp->trigger();
  // The middle number is the error's number from the log line, passed on as the help context.
  EXPECT_EQ(help, Texts{"1,266,err"});

  // The second error names a block the model does not have: reported, nothing changes.
  form.lvErrors->setSelectedItem(&form.lvErrors->ListItems()(2));
  form.mnuShowError->trigger();
  // One script editor from the first error, then only the error box: the missing block opens no
  // editor.
  EXPECT_EQ(user_->forms, (Texts{"Script Editor", "Fieldgate Error"}));
  EXPECT_EQ(scripts().size(), 3u);
}

// As the shell installs the editors: the condition cell opens the script condition dialog on the
// block's own condition, and an error's help opens the help file at the error's number.
TEST_F(ScriptManager, TheInstalledEditorsOpenTheScriptConditionDialogAndTheErrorsHelp) {
  threeBlocks();
  writeLog(model + "\r\n3,1,266,ApplyTemplate\r\n");
  // The empty deleter lets the editors share a pointer to the shell object while the fixture's
  // unique_ptr stays its only owner.
  clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(shell.get(), [](IEditorsApplication*) {}));
  const std::string helpFile = (root_ / "help.html").string();
  std::ofstream(helpFile) << "<html></html>";
  modAutomation::Check(modGlobal::gComDlg().put_HelpFile(modeltest::Bstr(helpFile)));
  Texts urls;
  // Catches the address instead of starting a browser; true reports it as opened.
  platform::Help::setUrlOpener([&](const std::string& url) {
    urls.push_back(url);
    return true;
  });
  frmScriptManager& form = open();

  user_->formActions.push_back([](QDialog& dialog) {
    auto& condition = dynamic_cast<frmScriptBlockCondition&>(dialog);
    QTest::mouseClick(condition.ctlEditor->cmdScriptActions[0], Qt::LeftButton);
    QTest::mouseClick(condition.cmdDone[0], Qt::LeftButton);
  });
  form.BeginCellEdit(2);
  form.cmdEditCell[0]->click();
  EXPECT_EQ(user_->forms, Texts{"Script Condition"});
  EXPECT_EQ(column(form, 0)[1], "Name = Value");
  // The stored block is read too, since the grid text alone would not prove that the condition
  // reached the model.
  ComPtr<IFAScriptBlock> block;
  modAutomation::Check(blocks()->Item(2, block.put()));
  ComPtr<IFAExpression> stored;
  modAutomation::Check(block->get_Condition(stored.put()));
  EXPECT_EQ(modAutomation::ReadText(stored.get(), &IFAExpression::get_Text), "Name = Value");

  form.lvErrors->setSelectedItem(&form.lvErrors->ListItems()(1));
  form.mnuShowHelp->trigger();
  // The opener captures the local urls, so it is removed before that goes out of scope.
  platform::Help::setUrlOpener({});
  ASSERT_EQ(urls.size(), 1u);
  // Only the part from '#' is compared, because what comes before it depends on the test's folder.
  EXPECT_EQ(urls[0].substr(urls[0].find('#')), "#266");
  // Install left the shell in global state without owning it. These are cleared here, as the
  // fixture destroys the shell in its tear-down.
  SetDesignerEditors(nullptr);
  SetEditorsApplication(nullptr);
}

TEST_F(ScriptManager, ClearResetsOnlyTheModelsLogAndActivationReloads) {
  writeLog(model + "\r\n1,1,262,A\r\n");
  frmScriptManager& form = open();
  ASSERT_EQ(form.lvErrors->ListItems().Count(), 1);
  form.mnuClear->trigger();
  EXPECT_EQ(form.lvErrors->ListItems().Count(), 0);
  // Clear takes the entries away but keeps the line that names the model.
  EXPECT_EQ(fileText(log), model + "\r\n");

  // The report server appends while the designer is away; switching back reloads the list.
  writeLog(model + "\r\n1,1,262,A\r\n1,2,262,B\r\n");
  // The message goes straight to the window, so the reload does not depend on a real change of the
  // active application.
  platform::sendMessage(platform::windowHandle(&form), 0x001C, 1, 0);
  EXPECT_EQ(errorItems(form), (Texts{"Unknown report command. 'A'", "Unknown report command. 'B'"}));

  // A log that begins with another model's path belongs to that model: its entries are not listed
  // here, and Clear has to leave it byte for byte as it was.
  const std::string other = "/home/dev/Other.fgm\r\n1,1,262,A\r\n";
  writeLog(other);
  form.mnuReload->trigger();
  EXPECT_EQ(form.lvErrors->ListItems().Count(), 0);
  form.mnuClear->trigger();
  EXPECT_EQ(fileText(log), other);
}

// A press on the list selects the item under the pointer (or none) and enables the two Show
// items by it; the right button opens the menu, whose Clear needs items.
TEST_F(ScriptManager, PressingTheErrorListSelectsAndOpensItsMenu) {
  writeLog(model + "\r\n1,1,262,A\r\n");
  frmScriptManager& form = open();
  // Qt delivers an item view's mouse events to its viewport, and visualItemRect is measured in the
  // viewport's coordinates as well.
  QWidget* list = form.lvErrors->viewport();
  const QPoint onItem = form.lvErrors->visualItemRect(&form.lvErrors->ListItems()(1)).center();
  // Three pixels above the bottom edge, which is empty space as long as the list holds a single
  // short entry.
  const QPoint below(onItem.x(), list->height() - 3);

  // A press without its release, because selecting and opening the menu already belong to the
  // press.
  QTest::mousePress(list, Qt::RightButton, Qt::NoModifier, onItem);
  EXPECT_EQ(form.lvErrors->SelectedItem(), &form.lvErrors->ListItems()(1));
  EXPECT_TRUE(form.mnuShowError->isEnabled());
  EXPECT_TRUE(platform::test::waitUntil([&] { return form.mnuErrors->isVisible(); }));
  EXPECT_TRUE(form.mnuClear->isEnabled());
  form.mnuErrors->hide();
  QTest::mouseRelease(list, Qt::RightButton, Qt::NoModifier, onItem);

  QTest::mousePress(list, Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(form.lvErrors->SelectedItem(), nullptr);
  EXPECT_FALSE(form.mnuShowError->isEnabled());
  EXPECT_FALSE(form.mnuShowHelp->isEnabled());
  EXPECT_FALSE(form.mnuErrors->isVisible());
  QTest::mouseRelease(list, Qt::LeftButton, Qt::NoModifier, below);

  // The list is emptied so that the next right press meets no item: the menu still opens, but with
  // Clear disabled.
  form.mnuClear->trigger();
  QTest::mousePress(list, Qt::RightButton, Qt::NoModifier, below);
  EXPECT_TRUE(platform::test::waitUntil([&] { return form.mnuErrors->isVisible(); }));
  EXPECT_FALSE(form.mnuClear->isEnabled());
  form.mnuErrors->hide();
}

// A press on the selected row opens it for editing, a press elsewhere moves the selection there;
// a double click opens a row; scrolling ends the editing.
TEST_F(ScriptManager, TheMouseOnTheGridSelectsAndOpensRows) {
  for (int i = 1; i <= 30; ++i) app->script({}, "Block" + std::to_string(i));
  frmScriptManager& form = open();
  QWidget* grid = form.flxScripts->viewport();
  // Takes a row counted from 1, as the form does. The position is worked out anew at each call, so
  // it stays right after the grid has scrolled.
  const auto rowPoint = [&](int row) {
    return QPoint(10, form.flxScripts->rowViewportPosition(row - 1) + form.flxScripts->rowHeight(row - 1) / 2);
  };
  // Row 1 is selected when the window opens, so this press only moves the selection. The same
  // press repeated below finds its row selected and opens it.
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, rowPoint(3));
  EXPECT_EQ(form.CurrentRow(), 3);
  EXPECT_EQ(form.GridRow(), 3);
  EXPECT_FALSE(form.cmdEditCell[0]->isVisible());
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, rowPoint(3));
  EXPECT_TRUE(form.cmdEditCell[0]->isVisible());
  EXPECT_TRUE(form.cmdEditCell[1]->isVisible());

  form.flxScripts->verticalScrollBar()->setValue(2);
  EXPECT_FALSE(form.cmdEditCell[0]->isVisible());

  // The first press of a double click selects; the double click itself opens the row.
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, rowPoint(5));
  EXPECT_FALSE(form.cmdEditCell[1]->isVisible());
  QTest::mouseDClick(grid, Qt::LeftButton, Qt::NoModifier, rowPoint(5));
  EXPECT_TRUE(form.cmdEditCell[1]->isVisible());
  EXPECT_EQ(form.CurrentRow(), 5);
}

TEST_F(ScriptManager, TheShellsEditorsOpenAndCloseTheWindow) {
  int closed = 0;
  frmScriptManager::SetClosedHandler([&] { ++closed; });
  // The shell keeps its application object; the editors only borrow it.
  clsDesignerEditors editors(std::shared_ptr<IEditorsApplication>(shell.get(), [](IEditorsApplication*) {}));
  editors.ScriptManagerDisplay(&owner_);
  EXPECT_TRUE(editors.ScriptManagerIsLoaded());
  editors.ScriptManagerUnload();
  // The window closes through the event loop, so its end is waited for before the closed handler's
  // calls are counted.
  EXPECT_TRUE(platform::test::waitUntil([&] { return !editors.ScriptManagerIsLoaded(); }));
  EXPECT_EQ(closed, 1);

  // Without the shell's application object the window says it is missing.
  clsDesignerEditors without;
  without.ScriptManagerDisplay(&owner_);
  EXPECT_FALSE(without.ScriptManagerIsLoaded());
  EXPECT_EQ(user_->forms, Texts{"Fieldgate Error"});
}

}  // namespace
