// The page properties dialog driven as the user does, over the real model: the page roles, the
// link grid with its cell editors and order, what OK and Apply write, and what they refuse with
// the model left as it was.
#include "editors/pages/frmPageProperties.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

#include "editors/clsDesignerEditors.h"
#include "editors/modPopupMenu.h"
#include "editors/conditions/ctlExpressionEditor.h"
#include "editors/conditions/frmConditionDialogs.h"
#include "editors/verifier/clsModelVerifier.h"
#include "editors_fixture.h"
#include "forms/controls/RichTextBox.h"
#include "forms/controls/TabStrip.h"

namespace {

using editorstest::ShellStandIn;
using modeltest::App;
using modeltest::Bstr;
using platform::ComPtr;
using Texts = std::vector<std::string>;
using Form = frmPageProperties;

// Runs the dialog over a real model with a small application: Entry leads to Middle under a
// condition and to Exit by default, and Middle leads to Exit. Helpers read the model and the grid
// separately, so a test can tell what is shown from what is stored.
class PageProperties : public editorstest::EditorsTest {
 protected:
  PageProperties() : EditorsTest("fg_pageproperties") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditorsTest::SetUp());
    // The application comes first because the shell is built on its model and folder.
    app = std::make_unique<App>(root_ / "app");
    // The 1 in the condition stands for equality: the link is read back as "size = big". The two
    // links without a condition are default links. The order of the calls is the stored order that
    // the tests start from.
    app->frame().page("Middle").link("Entry", "Middle", {{"size", 1, "big"}}).link("Entry", "Exit").link("Middle", "Exit");
    shell = std::make_unique<ShellStandIn>(app->model(), app->folder().string());
  }
  // The shell goes before the application whose model it was given.
  void releaseObjects() override {
    shell.reset();
    app.reset();
  }

  // The stored links from a page, in the stored order: target and condition text.
  Texts stored(const std::string& from) const {
    Texts out;
    modAutomation::ForEachItem<IFALink>(app->links(), IID_IFALink, [&](IFALink* link) {
      // Leaves only the callback for this link; the walk goes on with the next one.
      if (modAutomation::ReadText(link, &IFALink::get_FromPage) != from) return;
      ComPtr<IFAExpression> condition;
      modAutomation::Check(link->get_Condition(condition.put()));
      // A default link has an empty condition, so it reads "Exit: " with nothing after the colon,
      // while a conditional one reads "Middle: size = big".
      out.push_back(modAutomation::ReadText(link, &IFALink::get_ToPage) + ": " +
                    modAutomation::ReadText(condition.get(), &IFAExpression::get_Text));
    });
    return out;
  }
  std::string description(const std::string& page) const {
    ComPtr<IFAPageCollection> pages;
    modAutomation::Check(app->model()->get_Pages(pages.put()));
    ComPtr<IFAPage> found;
    modAutomation::Check(pages->Item(Bstr(page), found.put()));
    // The marker tells a page that is not there from a page whose description is empty. Several
    // tests compare with the empty text and would otherwise pass for a missing page.
    return found ? modAutomation::ReadText(found.get(), &IFAPage::get_Description) : "<no page>";
  }
  // The user's doing on the dialog; the result of Display.
  int32_t open(const std::string& page, std::function<void(Form&)> act) {
    // The action is queued first because Display returns only when the dialog closes. It is copied
    // into the queue, and the cast to a reference throws if some other dialog appears first.
    user_->formActions.push_back([act](QDialog& dialog) { act(dynamic_cast<Form&>(dialog)); });
    return Form::Display(nullptr, page, *shell);
  }
  // The details and message of the next error dialog.
  void expectErrorDialog(std::string& message, std::string& details) {
    // Must be called before the step that raises the error, since that step runs the error dialog
    // to its end. The strings are captured by reference and have to outlive it.
    user_->formActions.push_back([&](QDialog& form) {
      message = form.findChild<QLabel*>("lblError")->text().toStdString();
      details = form.findChild<QTextEdit*>("rtfDetails")->toPlainText().toStdString();
    });
  }

  // Rows are counted from 1, as CurrentRow counts them, while the table's model counts from 0;
  // hence the row - 1.
  static QPoint cellCentre(Form& form, int32_t row, int column = 0) {
    return form.flxLinks->visualRect(form.flxLinks->model()->index(row - 1, column)).center();
  }
  static void click(Form& form, int32_t row) {
    // The mouse events go to the viewport, because the cells are drawn there and visualRect gives
    // its coordinates.
    QTest::mouseClick(form.flxLinks->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(form, row));
  }
  // A real mouse click rather than a call of click(), so the button gets the events a user would
  // cause.
  static void press(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The user turns to the links tab: its controls are enabled only while it shows.
  static void linksTab(Form& form) {
    // The controls are checked at once, since clicks on disabled ones would be lost and the test
    // would fail later in a less obvious place.
    form.tabMain->setTab(1);
    ASSERT_TRUE(form.fraLinks->isEnabled());
  }
  // One text for each row, condition first and target page second, as in "<DEFAULT> | Exit". A
  // cell without an item counts as empty.
  static Texts grid(Form& form) {
    Texts out;
    for (int row = 0; row < form.flxLinks->rowCount(); ++row) {
      std::string line;
      for (int column = 0; column < 2; ++column) {
        const QTableWidgetItem* cell = form.flxLinks->item(row, column);
        line += (column ? " | " : "") + (cell ? cell->text().toStdString() : std::string());
      }
      out.push_back(line);
    }
    return out;
  }
  // Chooses a page in the open page box as a click on its list does.
  static void choosePage(Form& form, const std::string& page) {
    const int index = form.cboPages->findText(QString::fromStdString(page));
    ASSERT_GE(index, 0) << page;
    form.cboPages->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which Qt sends only for a choice by the
    // user, so it is emitted here.
    Q_EMIT form.cboPages->activated(index);
  }

  std::unique_ptr<App> app;
  // Declared after the application, so it is destroyed before it even without releaseObjects.
  std::unique_ptr<ShellStandIn> shell;
};

// The role comes from where the page stands in the application. The exit and error pages show no
// links tab; the other two do.
TEST_F(PageProperties, ThePageRoleAndTheLinksTab) {
  const struct {
    const char* page;
    int32_t role;
    bool linksTab;
  } cases[] = {{"Entry", 2, true}, {"Middle", 1, true}, {"Exit", 3, false}, {"Error", 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    Texts shown;
    EXPECT_EQ(open(c.page,
                   [&](Form& form) {
                     EXPECT_EQ(form.PageRole(), c.role);
                     EXPECT_EQ(form.tabMain->TabVisible(1), c.linksTab);
                     EXPECT_EQ(form.txtName->text().toStdString(), c.page);
                     // Read although the general tab is in front: the grid is already filled when
                     // the dialog opens.
                     shown = grid(form);
                     if (c.role == 2) saveScreenshot(form, "page_properties_general");
                     press(form.cmdDone[Form::kCancel]);
                   }),
              2);
    if (c.role == 2) {
      // The condition cell holds "size = big" and two blanks; the third blank belongs to the
      // separator that grid() adds. The stored condition has no blanks at its end.
      EXPECT_EQ(shown, (Texts{"size = big   | Middle", "<DEFAULT> | Exit"}));
    }
  }
}

// The stored order is the grid's: the default link moved above the conditional one is stored
// first, and the verifier then reports it.
TEST_F(PageProperties, MovingTheDefaultLinkUpStoresTheNewOrder) {
  // The deleter does nothing because the fixture's unique_ptr owns the shell; an ordinary
  // shared_ptr would delete it a second time.
  clsDesignerEditors::Install(std::shared_ptr<IEditorsApplication>(shell.get(), [](IEditorsApplication*) {}));
  // This test opens the dialog through the installed editors instead of Form::Display, so it
  // queues its action itself.
  user_->formActions.push_back([&](QDialog& dialog) {
    Form& form = dynamic_cast<Form&>(dialog);
    EXPECT_EQ(form.CurrentRow(), 1);
    EXPECT_FALSE(form.cmdTools[Form::kMoveUp]->isEnabled());
    EXPECT_FALSE(form.fraLinks->isEnabled()) << "the general tab shows first";
    linksTab(form);
    // Row 2 is the last of the two links, so from here it can move up but not down.
    click(form, 2);
    EXPECT_EQ(form.CurrentRow(), 2);
    EXPECT_FALSE(form.cmdTools[Form::kMoveDown]->isEnabled());
    press(form.cmdTools[Form::kMoveUp]);
    EXPECT_EQ(form.CurrentRow(), 1);
    EXPECT_EQ(grid(form), (Texts{"<DEFAULT> | Exit", "size = big   | Middle"}));
    EXPECT_EQ(stored("Entry"), (Texts{"Middle: size = big", "Exit: "})) << "nothing before OK";
    saveScreenshot(form, "page_properties_links");
    press(form.cmdDone[Form::kOK]);
  });
  EXPECT_EQ(DesignerEditors().PagePropertiesDisplay(nullptr, "Entry"), 1);
  // Uninstalled before the fixture releases the shell, which the installed editors only point to.
  SetDesignerEditors(nullptr);
  EXPECT_EQ(stored("Entry"), (Texts{"Exit: ", "Middle: size = big"}));

  clsModelVerifier verifier;
  verifier.Verify(app->model(), app->folder().string());
  bool reported = false;
  // One finding with this number for Entry is enough; the verifier may report others as well.
  for (const auto& finding : verifier.ModelErrors()) reported |= finding->HelpID == 3011 && finding->Context == "Entry";
  EXPECT_TRUE(reported);
}

// A link moved down all the way keeps itself and the row after it in view; deleting a row
// selects the same row again, or the one before when the last went.
TEST_F(PageProperties, MovingDownAndDeletingKeepTheRowsInView) {
  // Entry starts without links, so the rows are exactly the fourteen added below.
  ASSERT_EQ(app->model()->RemoveLinksFrom(Bstr("Entry")), S_OK);
  Texts expected;
  for (int i = 1; i <= 14; ++i) {
    const std::string page = "P" + std::to_string(i);
    app->page(page).link("Entry", page, {{"n", 1, std::to_string(i)}});
    // The first link is left out here and added after the loop: moved down thirteen times it ends
    // last, behind P2 to P14, which keep their order.
    if (i > 1) expected.push_back(page + ": n = " + std::to_string(i));
  }
  expected.push_back("P1: n = 1");
  EXPECT_EQ(open("Entry",
                 [&](Form& form) {
                   linksTab(form);
                   const auto inView = [&](int32_t row) {
                     return form.flxLinks->viewport()->rect().contains(
                         form.flxLinks->visualRect(form.flxLinks->model()->index(row - 1, 0)));
                   };
                   // The test means something only if the last row is out of view at first;
                   // otherwise no scrolling would be needed.
                   ASSERT_FALSE(inView(14)) << "more links than the grid shows";
                   // Thirteen moves take the link from row 1 to row 14. After move r it stands in
                   // row r + 1.
                   for (int32_t r = 1; r < 14; ++r) {
                     press(form.cmdTools[Form::kMoveDown]);
                     ASSERT_EQ(form.CurrentRow(), r + 1);
                     EXPECT_TRUE(inView(r + 1)) << r;
                     // At the last move, r = 13, there is no row 15 to be seen, so the condition
                     // lets that one pass.
                     EXPECT_TRUE(r + 2 > 14 || inView(r + 2)) << r;
                   }
                   EXPECT_FALSE(form.cmdTools[Form::kMoveDown]->isEnabled());
                   press(form.cmdDone[Form::kOK]);
                 }),
            1);
  EXPECT_EQ(stored("Entry"), expected);

  Texts afterDeletes;
  std::vector<int32_t> rows;
  open("Entry", [&](Form& form) {
    linksTab(form);
    // The stored order is now P2, P3, P4, P5 and so on. Row 3 is P4, and once it is deleted P5
    // takes its place.
    click(form, 3);
    press(form.cmdTools[Form::kDelete]);
    rows.push_back(form.CurrentRow());
    // Row 13, the last one left after the first deletion, has to be in view for the mouse click to
    // reach it.
    form.flxLinks->scrollToBottom();
    click(form, 13);
    press(form.cmdTools[Form::kDelete]);
    rows.push_back(form.CurrentRow());
    afterDeletes = grid(form);
    press(form.cmdDone[Form::kCancel]);
  });
  // After the first deletion row 3 still exists and stays current; after the second there is no
  // row 13, so row 12 is chosen.
  EXPECT_EQ(rows, (std::vector<int32_t>{3, 12}));
  EXPECT_EQ(afterDeletes.size(), 12u);
  EXPECT_EQ(afterDeletes[2], "n = 5   | P5") << "the row after the deleted one";
  EXPECT_EQ(stored("Entry"), expected) << "Cancel";
}

// The right button on a link row selects it and opens the grid's menu: the tool buttons' actions,
// enabled as the buttons are for that row.
TEST_F(PageProperties, TheGridsMenuOffersTheToolActionsOfTheRowUnderThePointer) {
  Texts shown;
  // The handler takes the place of showing the menu, so the test can read and trigger its actions
  // without a popup waiting for the user.
  modPopupMenu::SetBackend([&](QMenu& menu, const QPoint&) {
    // Qt emits this when a menu really pops up. As that does not happen here, it is sent by hand
    // so that anything prepared at that moment is done before the actions are read.
    Q_EMIT menu.aboutToShow();
    shown.clear();
    for (QAction* action : menu.actions())
      shown.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    // The actions stand in the order of the tool buttons, so a button's index also picks its menu
    // entry.
    menu.actions()[Form::kMoveUp]->trigger();
  });
  Texts order;
  open("Entry", [&](Form& form) {
    linksTab(form);
    // The current row is 1 when the click lands on row 2. "Move Up" being enabled and "Move Down"
    // off shows that the selection went over before the menu was built.
    QTest::mouseClick(form.flxLinks->viewport(), Qt::RightButton, Qt::NoModifier, cellCentre(form, 2));
    order = grid(form);
    EXPECT_EQ(form.CurrentRow(), 1);
    press(form.cmdDone[Form::kOK]);
  });
  // The handler refers to local variables of this test, so it must be gone before they are.
  modPopupMenu::SetBackend({});
  EXPECT_EQ(shown, (Texts{"&New", "&Delete", "&Edit", "Move &Down (off)", "Move &Up"}));
  EXPECT_EQ(order, (Texts{"<DEFAULT> | Exit", "size = big   | Middle"}));
  EXPECT_EQ(stored("Entry"), (Texts{"Exit: ", "Middle: size = big"}));
}

// The description and a link are both changed, so the refusal can be seen to hold back the whole
// of OK and not just the links.
TEST_F(PageProperties, TwoLinksToOnePageAreRefusedAndNothingIsWritten) {
  std::string message, details;
  Texts offered;
  bool openAfterOK = false;
  EXPECT_EQ(open("Entry",
                 [&](Form& form) {
                   form.txtDescription->setText("changed");
                   linksTab(form);
                   // A double click on the last row opens its cell editors.
                   QTest::mouseDClick(form.flxLinks->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(form, 2));
                   EXPECT_TRUE(form.cboPages->isVisible());
                   EXPECT_TRUE(form.cmdEditCondition->isVisible());
                   for (int i = 0; i < form.cboPages->count(); ++i) offered.push_back(form.cboPages->itemText(i).toStdString());
                   EXPECT_EQ(form.cboPages->currentText(), "Exit");
                   choosePage(form, "Middle");
                   saveScreenshot(form, "page_properties_cell_editors");
                   EXPECT_EQ(grid(form)[1], "<DEFAULT> | Middle");
                   // Queued only now, so that the next dialog to appear is the error raised by OK.
                   expectErrorDialog(message, details);
                   press(form.cmdDone[Form::kOK]);
                   // Read after the error dialog has ended, when the page dialog must still be
                   // there for a correction.
                   openAfterOK = form.isVisible();
                   press(form.cmdDone[Form::kCancel]);
                 }),
            2);
  EXPECT_EQ(offered, (Texts{"Entry", "Exit", "Middle"})) << "never the error page";
  EXPECT_TRUE(openAfterOK);
  EXPECT_EQ(message, "It is not possible to define more than one link to the same page.");
  EXPECT_EQ(details, "Middle");
  EXPECT_EQ(stored("Entry"), (Texts{"Middle: size = big", "Exit: "}));
  EXPECT_EQ(description("Entry"), "") << "the description waits for links the model takes";
}

// The two cell editors stay open while the focus goes from one to the other and close when it
// goes anywhere else.
TEST_F(PageProperties, TheCellEditorsCloseWhenTheFocusGoesElsewhere) {
  Texts seen;
  open("Entry", [&](Form& form) {
    form.activateWindow();
    // Qt gives a widget the focus only in the active window, so the checks below need this wait
    // first.
    ASSERT_TRUE(platform::test::waitUntil([&] { return QApplication::activeWindow() == &form; }));
    linksTab(form);
    // A click on the row that is already current opens its cell editors and puts the focus on the
    // condition button.
    click(form, 1);
    ASSERT_TRUE(form.cmdEditCondition->hasFocus());
    form.cboPages->setFocus();
    platform::test::processEvents();
    // Both editors must show to count as open here, while further down a single one still showing
    // counts as open. Either way a half-closed pair fails the test.
    seen.push_back(form.cboPages->isVisible() && form.cmdEditCondition->isVisible() ? "open" : "closed");
    form.cmdTools[Form::kNew]->setFocus();
    platform::test::processEvents();
    seen.push_back(form.cboPages->isVisible() || form.cmdEditCondition->isVisible() ? "open" : "closed");
    // Model row 0 is the grid's row 1: closing the editors must leave the row selected.
    seen.push_back(form.flxLinks->selectionModel()->isRowSelected(0, {}) ? "row selected" : "no row");
    press(form.cmdDone[Form::kCancel]);
  });
  EXPECT_EQ(seen, (Texts{"open", "closed", "row selected"}));
}

TEST_F(PageProperties, APageWithoutLinksGetsANewDefaultLinkToTheExitPage) {
  ASSERT_EQ(app->model()->RemoveLinksFrom(Bstr("Middle")), S_OK);
  EXPECT_EQ(open("Middle",
                 [&](Form& form) {
                   linksTab(form);
                   EXPECT_FALSE(form.flxLinks->isEnabled());
                   // An empty grid still has one row, but it is not a link: the grid is disabled
                   // and CurrentRow gives 0.
                   EXPECT_EQ(form.flxLinks->rowCount(), 1);
                   EXPECT_EQ(form.CurrentRow(), 0);
                   for (int tool : {Form::kDelete, Form::kEdit, Form::kMoveDown, Form::kMoveUp})
                     EXPECT_FALSE(form.cmdTools[tool]->isEnabled()) << tool;
                   // New is the one tool left in this state. It turns the empty row into the first
                   // link instead of adding a second row.
                   press(form.cmdTools[Form::kNew]);
                   EXPECT_TRUE(form.flxLinks->isEnabled());
                   EXPECT_EQ(grid(form), Texts{"<DEFAULT> | Exit"});
                   EXPECT_EQ(form.CurrentRow(), 1);
                   press(form.cmdDone[Form::kOK]);
                 }),
            1);
  EXPECT_EQ(stored("Middle"), Texts{"Exit: "});
}

// Without an exit page a new link leads nowhere: OK says so and stores nothing.
TEST_F(PageProperties, ALinkWithoutATargetPageIsRefused) {
  // With no exit page set, a new link has no target to start with.
  app->exit("");
  bool openAfterOK = false;
  EXPECT_EQ(open("Middle",
                 [&](Form& form) {
                   linksTab(form);
                   press(form.cmdTools[Form::kNew]);
                   press(form.cmdDone[Form::kOK]);
                   openAfterOK = form.isVisible();
                   press(form.cmdDone[Form::kCancel]);
                 }),
            2);
  EXPECT_TRUE(openAfterOK);
  // Middle already has one link, so the new one is row 2, and the message counts as the grid does.
  EXPECT_EQ(boxTexts(), Texts{"The link in row 2 leads to no page. Choose its page."});
  EXPECT_EQ(stored("Middle"), Texts{"Exit: "});
}

// A link the model does not take: the error names it, the dialog stays open, and the page keeps
// the links it had, conditions and order.
TEST_F(PageProperties, ALinkTheModelRefusesLeavesThePagesLinksAsTheyWere) {
  std::string message, details;
  bool openAfterOK = false;
  EXPECT_EQ(open("Entry",
                 [&](Form& form) {
                   linksTab(form);
                   click(form, 2);
                   // The order is changed as well, so a partly written page would show in the
                   // stored links even if no link were lost.
                   press(form.cmdTools[Form::kMoveUp]);
                   form.txtDescription->setText("changed");
                   // Refused a single time only, so that the same link can be accepted again when
                   // the page gets its old links back.
                   shell->refuseOnce = {"Middle"};
                   expectErrorDialog(message, details);
                   press(form.cmdDone[Form::kOK]);
                   openAfterOK = form.isVisible();
                   EXPECT_EQ(grid(form), (Texts{"<DEFAULT> | Exit", "size = big   | Middle"})) << "the copies stay";
                   press(form.cmdDone[Form::kCancel]);
                 }),
            2);
  EXPECT_TRUE(openAfterOK);
  EXPECT_EQ(message, "The link from [Entry] to [Middle] could not be added. The page keeps the links it had.");
  EXPECT_EQ(stored("Entry"), (Texts{"Middle: size = big", "Exit: "}));
  // The description was edited too, but it is not written when the links fail.
  EXPECT_EQ(description("Entry"), "");
}

// Apply renames the page and loads its links under the new name, so a later OK keeps them.
TEST_F(PageProperties, ApplyWithARenameThenOKKeepsTheLinks) {
  EXPECT_EQ(open("Entry",
                 [&](Form& form) {
                   form.txtName->setText("Start");
                   form.txtDescription->setText("first");
                   // From here on the page is called Start in the model. The following OK has to
                   // work with the new name, or it would not find the page and its links.
                   press(form.cmdDone[Form::kApply]);
                   EXPECT_TRUE(form.isVisible());
                   form.txtDescription->setText("second");
                   press(form.cmdDone[Form::kOK]);
                 }),
            1);
  EXPECT_EQ(stored("Start"), (Texts{"Middle: size = big", "Exit: "}));
  EXPECT_EQ(description("Start"), "second");
  // The rename reaches the page's file on disk, not just the model.
  EXPECT_TRUE(std::filesystem::exists(app->folder() / "Start.htm"));
  EXPECT_TRUE(boxTexts().empty());
}

// The shell's rename says why it failed; the dialog adds nothing, keeps what it wrote and closes.
TEST_F(PageProperties, AFailedRenameShowsOneMessage) {
  EXPECT_EQ(open("Entry",
                 [&](Form& form) {
                   // Middle is taken by another page, so the name is well formed but the rename
                   // must fail.
                   form.txtName->setText("Middle");
                   form.txtDescription->setText("kept");
                   // OK still closes with 1: the links and the description are written, and only
                   // the rename is left undone.
                   press(form.cmdDone[Form::kOK]);
                 }),
            1);
  // Comparing the whole list shows that exactly one message appeared.
  EXPECT_EQ(boxTexts(), Texts{"A page with the name [Middle] exists in the application."});
  EXPECT_EQ(description("Entry"), "kept");
  EXPECT_EQ(stored("Entry"), (Texts{"Middle: size = big", "Exit: "}));
}

TEST_F(PageProperties, AnInvalidNameIsRefusedBeforeAnythingIsWritten) {
  bool okEnabledWithBlank = true;
  EXPECT_EQ(open("Entry",
                 [&](Form& form) {
                   form.txtName->setText("two words");
                   // A blank in the name already disables OK, so there is nothing to press. The
                   // slash in the next name is caught only when a button is pressed.
                   okEnabledWithBlank = form.cmdDone[Form::kOK]->isEnabled();
                   form.txtName->setText("bad/name");
                   form.txtDescription->setText("changed");
                   press(form.cmdDone[Form::kApply]);
                   press(form.cmdDone[Form::kOK]);
                   EXPECT_TRUE(form.isVisible());
                   press(form.cmdDone[Form::kCancel]);
                 }),
            2);
  EXPECT_FALSE(okEnabledWithBlank);
  // One message for Apply and one for OK, both refused in the same way.
  ASSERT_EQ(user_->boxes.size(), 2u);
  EXPECT_EQ(user_->boxes[0].text, "[bad/name] is not a valid page name.");
  EXPECT_EQ(user_->boxes[0].caption, "Rename failed.");
  // The style also holds the buttons, so the mask leaves only the icon to compare.
  EXPECT_EQ(user_->boxes[0].style & platform::msgbox::MB_ICONMASK, platform::msgbox::MB_ICONERROR);
  EXPECT_EQ(description("Entry"), "");
  // The shell was not called at all: the name is checked before any work is handed on.
  EXPECT_TRUE(shell->calls.empty());
}

// "..." edits the link copy's condition; only OK of the page properties stores it.
TEST_F(PageProperties, TheConditionDialogChangesTheCopyOnly) {
  // Cancel runs first because it leaves the model as it was; after OK the second round would start
  // from the changed condition.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    Texts shown;
    EXPECT_EQ(open("Entry",
                   [&](Form& form) {
                     linksTab(form);
                     click(form, 1);  // the current row: its cell editors open
                     ASSERT_TRUE(form.cmdEditCondition->isVisible());
                     // Queued inside the page dialog's own action, since the condition dialog
                     // opens on top of it when the button below is pressed.
                     user_->formActions.push_back([](QDialog& dialog) {
                       ctlExpressionEditor& editor = *dynamic_cast<frmConditionDialog&>(dialog).ctlEditor;
                       QListWidget* list = editor.lstExprParts;
                       QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                                         list->visualItemRect(list->item(0)).center());
                       // One step down in the operator box turns "=" into "<>", which is the
                       // change looked for in the grid and in the model.
                       QTest::keyClick(editor.cboEdit[ctlExpressionEditorState::kOperator], Qt::Key_Down);
                       QTest::mouseClick(dynamic_cast<frmConditionDialog&>(dialog).cmdDone[0], Qt::LeftButton);
                     });
                     press(form.cmdEditCondition);
                     shown = grid(form);
                     press(form.cmdDone[ok ? Form::kOK : Form::kCancel]);
                   }),
              ok ? 1 : 2);
    // The grid shows the edited condition in both rounds, because it displays the dialog's copy;
    // only the stored links differ.
    EXPECT_EQ(shown, (Texts{"size <> big   | Middle", "<DEFAULT> | Exit"}));
    EXPECT_EQ(stored("Entry"), (Texts{ok ? "Middle: size <> big" : "Middle: size = big", "Exit: "}));
  }
}

TEST_F(PageProperties, AMissingPageShowsTheErrorDialog) {
  std::string message, details;
  expectErrorDialog(message, details);
  // The result is 0, neither the 1 of OK nor the 2 of Cancel. The only action queued is for the
  // error dialog, so the page dialog itself does not get as far as being shown.
  EXPECT_EQ(Form::Display(nullptr, "Nowhere", *shell), 0);
  EXPECT_EQ(message, "Unknown error occurred.");
  EXPECT_EQ(details, "Page not found: [Nowhere]");
}

}  // namespace
