// The Dynamo Manager over a real model: its list, in-place rename, delete, sorting, the item
// menu and copy, cut and paste through the real clipboard; and the drag handler's drop-effect
// table and its drags out of and onto the list, with the password kept only for a move or a
// cut within this designer.
#include "editors/dynamos/frmDynamoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include "dynamos_fixture.h"
#include "editors/clsDesignerEditors.h"
#include "editors/dynamos/clsDynamoDragHandler.h"
#include "editors/dynamos/frmDynamoDefinition.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "platform/clipboard.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/modGlobal.h"

namespace {

using dynamotest::Bstr;
using dynamotest::ComPtr;
using Lines = std::vector<std::string>;
using modAutomation::ReadText;

uint16_t fgw() { return static_cast<uint16_t>(modGlobal::gCF_FGW()); }

std::unique_ptr<clsCFDocument> document(const std::u16string& text) {
  auto made = std::make_unique<clsCFDocument>();
  made->XML(text);
  return made;
}

// Each test fills app_ with dynamos, opens the manager over it and compares two views: rows and
// selected for what the window shows, app_ for what the model holds. Message boxes and modal
// dialogs are answered through user_, menus through choose. The helpers that use the list need
// open to have been called.
class DynamoManager : public dynamotest::DynamoEditorsTest {
 protected:
  void TearDown() override {
    // The window was built over *app_, so it goes before the base class takes its things down.
    // Deleting a null pointer is harmless for tests that never open it or have already closed it.
    delete form_;
    dynamotest::DynamoEditorsTest::TearDown();
  }
  frmDynamoManager& open() {
    // An existing window is reused, so a second open tests showing again, while a test that clears
    // form_ gets a new window.
    if (form_ == nullptr) form_ = new frmDynamoManager(*app_);
    form_->Display(nullptr);
    return *form_;
  }
  ListView& list() { return *form_->lvDynamos; }
  // Each item as "name | data source | description".
  Lines rows() {
    Lines out;
    // The list's items count from 1, and so do its column headers; sub-item 1 is the second
    // column.
    for (int32_t i = 1; i <= list().ListItems().Count(); ++i) {
      ListItem& item = list().ListItems().Item(i);
      out.push_back(item.Text() + " | " + item.SubItems(1) + " | " + item.SubItems(2));
    }
    return out;
  }
  std::string selected() {
    ListItem* item = list().SelectedItem();
    return item != nullptr ? item->Text() : "<none>";
  }
  void select(const std::string& name) { list().setSelectedItem(list().FindItem(name)); }
  // Ends an in-place edit that is running with the text typed.
  void finishEdit(const std::string& text) {
    QLineEdit* editor = nullptr;
    // The edit box appears as a child of the viewport, possibly after further events, so it is
    // waited for. A failed ASSERT leaves just this helper, not the calling test.
    ASSERT_TRUE(platform::test::waitUntil([&] { return (editor = list().viewport()->findChild<QLineEdit*>()) != nullptr; }));
    editor->setText(QString::fromStdString(text));
    QTest::keyClick(editor, Qt::Key_Return);
    // Waiting until the edit box has gone lets the rename, and a message about a refused name,
    // finish before the caller checks them.
    EXPECT_TRUE(platform::test::waitUntil([&] { return list().viewport()->findChild<QLineEdit*>() == nullptr; }));
  }
  // The next item menu chooses the item with that caption; "" closes it without a choice.
  void choose(const std::string& caption) {
    // The states add up over several menus, so a test that reads a later menu clears them first. A
    // separator has no text and enters the list as an empty string.
    modPopupMenu::SetBackend([this, caption](QMenu& menu, const QPoint&) {
      for (QAction* action : menu.actions()) {
        menuStates_.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
        if (!caption.empty() && action->text().toStdString() == caption) action->trigger();
      }
    });
  }
  bool buttonsEnabled(int32_t index) { return form_->cmdAction[index]->isEnabled(); }

  frmDynamoManager* form_ = nullptr;
  Lines menuStates_;
};

TEST_F(DynamoManager, ListsNamesDataSourcesAndFirstDescriptionLines) {
  app_->add("Orders", "DMS:Sales", "First line\r\nsecond line");
  app_->add("Alpha", "", "One line");
  app_->add("Stock", "ShopODBC", "");
  open();
  // The dynamos were added as Orders, Alpha, Stock, so the order here comes from sorting.
  // "DMS:Sales" is shown as Sales, an empty source as None, and a description stops at its first
  // line break.
  EXPECT_EQ(rows(), (Lines{"Alpha | None | One line", "Orders | Sales | First line", "Stock | ShopODBC | "}))
      << "sorted by name at first; a DMS name without its prefix, no data source as None";
  EXPECT_EQ(list().FindItem("Orders")->ListSubItems(2).ToolTipText(), "First line");
  EXPECT_EQ(selected(), "Alpha") << "the first item is selected when nothing was";
  EXPECT_TRUE(buttonsEnabled(frmDynamoManager::kDeleteButton));
  form_->grab().save(QString::fromStdString(platform::test::artifactFolder()) + "/dynamo_manager_window.png");
}

TEST_F(DynamoManager, WithoutAModelTheListIsEmptyAndDisabled) {
  app_->add("Orders");
  // Clearing the file path is what counts as having no model: the dynamo added above still exists,
  // yet it must not be listed.
  app_->filePath.clear();
  open();
  EXPECT_EQ(list().ListItems().Count(), 0);
  EXPECT_FALSE(list().isEnabled());
  for (int32_t button : {frmDynamoManager::kNew, frmDynamoManager::kWizard, frmDynamoManager::kDeleteButton,
                         frmDynamoManager::kEdit})
    EXPECT_FALSE(buttonsEnabled(button)) << button;
}

TEST_F(DynamoManager, ShowingAgainKeepsTheSelectedPosition) {
  for (const char* name : {"A", "B", "C"}) app_->add(name);
  open();
  select("C");
  // D sorts after C, so the third place still holds C after the rebuild and the selection can be
  // checked by name.
  app_->add("D");
  open();
  EXPECT_EQ(selected(), "C") << "the third position stays selected after the rebuild";
  EXPECT_EQ(list().ListItems().Count(), 4);
}

TEST_F(DynamoManager, NewStartsEditingAndAnUnchangedNameIsRefusedAsTaken) {
  open();
  form_->cmdAction[frmDynamoManager::kNew]->click();
  EXPECT_EQ(app_->names(), Lines{"NewDynamo1"});
  EXPECT_EQ(selected(), "NewDynamo1");
  // The typed name equals the one the new dynamo already has. It is refused because the check for
  // taken names does not leave out the dynamo being renamed.
  finishEdit("NewDynamo1");
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, "Name must be unique.");
  EXPECT_EQ(user_->boxes[0].caption, "Error");
  EXPECT_EQ(platform::msgbox::iconOf(user_->boxes[0].style), platform::msgbox::Icon::error);
  EXPECT_EQ(app_->names(), Lines{"NewDynamo1"});
}

TEST_F(DynamoManager, RenameChecksEmptyAndTakenNamesWithoutRegardToCase) {
  app_->add("Orders");
  app_->add("Stock");
  struct Case {
    std::string typed;
    std::string message;
    Lines names;
  };
  // The cases share one model and run in this order. The two refused names leave Orders first in
  // the model, and the last case then renames it. "STOCK" collides with Stock, which shows that
  // case is ignored.
  const Case cases[] = {
      {"", "Name cannot be empty.", {"Orders", "Stock"}},
      {"STOCK", "Name must be unique.", {"Orders", "Stock"}},
      {"Customers", "", {"Customers", "Stock"}},
  };
  open();
  for (const Case& c : cases) {
    user_->boxes.clear();
    select(app_->names()[0]);
    form_->RenameSelected();
    finishEdit(c.typed);
    EXPECT_EQ(user_->boxes.empty() ? "" : user_->boxes[0].text, c.message) << c.typed;
    EXPECT_EQ(app_->names(), c.names) << c.typed;
    // After a refusal the list must show the old name again and not the text that was typed.
    EXPECT_EQ(list().FindItem(c.names[0]) != nullptr, true) << "the item shows the model's name after " << c.typed;
  }
}

TEST_F(DynamoManager, DeleteAsksWithTheNameAndSelectsTheNextOrLastItem) {
  for (const char* name : {"A", "B", "C"}) app_->add(name);
  open();
  // C is third of three. When it goes two items are left, so the selection falls back to the last,
  // B. Deleting A at place 1 later moves B to that place, and B is selected again.
  select("C");
  // The answer has to be set before the call, since the question is asked and answered inside
  // DeleteSelected.
  user_->answers = {platform::msgbox::IDNO};
  form_->DeleteSelected();
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, "Are you sure you want to delete \"C\"?");
  EXPECT_EQ(user_->boxes[0].caption, "Confirm Dynamo Delete");
  EXPECT_EQ(app_->names().size(), 3u) << "No changes nothing";
  user_->answers = {platform::msgbox::IDYES};
  form_->DeleteSelected();
  EXPECT_EQ(app_->names(), (Lines{"A", "B"}));
  EXPECT_EQ(selected(), "B") << "the new last item";
  select("A");
  user_->answers = {platform::msgbox::IDYES};
  form_->DeleteSelected();
  EXPECT_EQ(selected(), "B") << "the item now at the deleted one's place";
  user_->answers = {platform::msgbox::IDYES};
  form_->DeleteSelected();
  // With the last item gone there is nothing to select, so the buttons that act on a dynamo must
  // switch off.
  EXPECT_EQ(selected(), "<none>");
  EXPECT_FALSE(buttonsEnabled(frmDynamoManager::kDeleteButton));
  EXPECT_FALSE(buttonsEnabled(frmDynamoManager::kEdit));
}

TEST_F(DynamoManager, HeaderClicksSortAndTheSortComesBackAfterReopening) {
  app_->add("A", "Zed");
  app_->add("B", "Able");
  open();
  QHeaderView* header = list().headerWindow();
  // The header counts sections from 0, so section 1 is the data source column, which ColumnHeaders
  // numbers 2. The click lands five pixels inside its left edge.
  const int x = header->sectionViewportPosition(1) + 5;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  // The first click on a column sorts upwards, putting Able before Zed, and a second click on the
  // same column turns the order round.
  EXPECT_EQ(rows().front(), "B | Able | ");
  EXPECT_EQ(list().ColumnHeaders().Item(2).Icon(), 2) << "the ascending mark";
  EXPECT_EQ(list().ColumnHeaders().Item(1).Icon(), 0);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  EXPECT_EQ(rows().front(), "A | Zed | ");
  EXPECT_EQ(list().ColumnHeaders().Item(2).Icon(), 1) << "the descending mark";
  form_->close();
  platform::test::processEvents();
  // The pointer is dropped without a delete once the close has been processed, so open builds a
  // new window. The sort it shows must therefore have been kept outside the old one.
  form_ = nullptr;
  open();
  EXPECT_EQ(form_->SortColumn(), 2);
  EXPECT_EQ(list().SortOrder(), lvwDescending);
  EXPECT_EQ(rows().front(), "A | Zed | ");
}

TEST_F(DynamoManager, CopyAndPasteAddANumberedCopyWithoutThePassword) {
  // The original has a password, so its absence from the copy means that it was left out.
  ComPtr<IFADynamo> orders = app_->add("Orders", "Shop", "Sales", "secret");
  modAutomation::WriteText(orders.get(), &IFADynamo::put_SQL, "SELECT 1");
  open();
  select("Orders");
  form_->CopySelected();
  EXPECT_TRUE(platform::clipboard::available(fgw()));
  // Format 1 is the plain text form, which carries the tag that runs the dynamo and can be pasted
  // into a page.
  const std::optional<platform::clipboard::Bytes> text = platform::clipboard::read(1);
  ASSERT_TRUE(text);
  // Going through c_str ends the comparison at the first zero, so a terminator stored with the
  // clipboard text does not count.
  EXPECT_EQ(std::string(text->begin(), text->end()).c_str(), std::string("<%RunDynamo(\"Orders\")%>"));
  choose("&Paste");
  select("Orders");
  // The menu call returns the command chosen by the backend, and RunEditCommand carries it out.
  // The name Orders is taken, so the pasted dynamo gets the number 1.
  form_->RunEditCommand(form_->ShowEditMenuAt(QPoint(), false));
  EXPECT_EQ(app_->names(), (Lines{"Orders", "Orders1"}));
  EXPECT_EQ(selected(), "Orders1");
  ComPtr<IFADynamo> copy = app_->dynamo("Orders1");
  EXPECT_EQ(ReadText(copy.get(), &IFADynamo::get_SQL), "SELECT 1");
  EXPECT_EQ(ReadText(copy.get(), &IFADynamo::get_DSN), "Shop");
  EXPECT_EQ(ReadText(copy.get(), &IFADynamo::get_Password), "") << "a copy never takes the password along";
}

TEST_F(DynamoManager, CutAndPasteInThisDesignerKeepsThePasswordOnce) {
  app_->add("Orders", "Shop", "", "secret");
  app_->add("Stock");
  open();
  select("Orders");
  form_->CutSelected();
  // The cut removes the dynamo at once, without waiting for a paste. That frees its name, so the
  // first paste can be Orders again and the second becomes Orders1.
  EXPECT_EQ(app_->names(), Lines{"Stock"});
  EXPECT_EQ(selected(), "Stock");
  // The block is read before any paste to show that the password tag is empty. The password that
  // the first paste restores must then come from within the designer and not from the clipboard.
  const std::optional<platform::clipboard::Bytes> block = platform::clipboard::read(fgw());
  ASSERT_TRUE(block);
  EXPECT_NE(clsCFDocument::TextOfBytes(*block).find(u"<PASSWORD></PASSWORD>"), std::u16string::npos)
      << "the clipboard never holds the password";
  form_->PasteFromClipboard();
  EXPECT_EQ(ReadText(app_->dynamo("Orders").get(), &IFADynamo::get_Password), "secret");
  form_->PasteFromClipboard();
  EXPECT_EQ(ReadText(app_->dynamo("Orders1").get(), &IFADynamo::get_Password), "")
      << "a second paste of the same cut is a copy";
}

TEST_F(DynamoManager, KeysAndTheRightButtonOnTheListRunTheCommands) {
  app_->add("Orders");
  app_->add("Stock");
  open();
  select("Orders");
  list().setFocus();
  QTest::keyClick(&list(), Qt::Key_C, Qt::ControlModifier);
  QTest::keyClick(&list(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(app_->names(), (Lines{"Orders", "Stock", "Orders1"})) << "Ctrl+C and Ctrl+V";
  user_->answers = {platform::msgbox::IDYES};
  // The paste selected the new Orders1, so Del acts on it and not on the dynamo that was copied.
  QTest::keyClick(&list(), Qt::Key_Delete);
  EXPECT_EQ(app_->names(), (Lines{"Orders", "Stock"})) << "Del deletes the pasted one";
  std::string defaultItem;
  modPopupMenu::SetBackend([&](QMenu& menu, const QPoint&) {
    defaultItem = menu.defaultAction() ? menu.defaultAction()->text().toStdString() : "";
  });
  ListItem* stock = list().FindItem("Stock");
  // The item's rectangle is in viewport coordinates, matching the widget that receives the click.
  // Orders or nothing may be selected before it, so Stock being selected shows that the right
  // button moves the selection.
  const QPoint point = list().visualItemRect(stock).center();
  QTest::mouseClick(list().viewport(), Qt::RightButton, {}, point);
  EXPECT_EQ(selected(), "Stock") << "the item under the pointer";
  EXPECT_EQ(defaultItem, "&Definition...");
  // A point three pixels above the viewport's lower edge lies below the two rows, on no item.
  QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, QPoint(5, list().viewport()->height() - 3));
  EXPECT_EQ(selected(), "<none>") << "a click on empty space clears the selection";
  EXPECT_FALSE(buttonsEnabled(frmDynamoManager::kEdit));
}

TEST_F(DynamoManager, TheWizardIsReachedThroughItsSeamAndItsDynamoIsSelected) {
  open();
  frmDynamoManager::SetWizardDisplay([&](QWidget* owner, std::string& name) {
    EXPECT_EQ(owner, form_);
    app_->add("FromWizard");
    name = "FromWizard";
    return 1;
  });
  form_->cmdAction[frmDynamoManager::kWizard]->click();
  frmDynamoManager::SetWizardDisplay({});
  EXPECT_EQ(selected(), "FromWizard");
}

TEST_F(DynamoManager, TheItemMenuEnablesByTheSelectionAndTheClipboard) {
  app_->add("Orders");
  open();
  select("Orders");
  choose("");
  form_->ShowEditMenuAt(QPoint(), false);
  EXPECT_EQ(menuStates_, (Lines{"&Rename", "Data &Source...", "&Definition...", "D&escription...", "", "Cu&t", "&Copy",
                                "&Paste (off)", "Delete"}));
  // The copy puts a dynamo document on the clipboard. With the selection then cleared, Paste is
  // the one command left on, because it needs the clipboard and not an item.
  form_->CopySelected();
  list().setSelectedItem(nullptr);
  menuStates_.clear();
  form_->ShowEditMenuAt(QPoint(), false);
  EXPECT_EQ(menuStates_, (Lines{"&Rename (off)", "Data &Source... (off)", "&Definition... (off)",
                                "D&escription... (off)", "", "Cu&t (off)", "&Copy (off)", "&Paste", "Delete (off)"}));
  // A page document on the clipboard is not for this list.
  {
    // The inner block ends the session before the menu is opened, so the menu does not find the
    // clipboard still held by the test.
    auto session = platform::clipboard::Session::open();
    ASSERT_TRUE(session);
    session->clear();
    // The document uses the same clipboard format as a dynamo but holds a page, so Paste must look
    // at the content and not just at the format.
    session->setData(fgw(), clsCFDocument::BytesOfText(u"<CF_FGW><VERSION>1.0</VERSION><PAGE><NAME>P</NAME></PAGE></CF_FGW>"));
  }
  menuStates_.clear();
  form_->ShowEditMenuAt(QPoint(), false);
  // Counting the separator as an entry, Paste is at index 7.
  EXPECT_EQ(menuStates_[7], "&Paste (off)");
}

TEST_F(DynamoManager, TheDefinitionAndDescriptionEditorsWriteBackOnOkOnly) {
  // The reference is kept to the model's own object, so the reads below see what the editors wrote
  // without looking the dynamo up again.
  ComPtr<IFADynamo> orders = app_->add("Orders", "", "Old");
  modAutomation::WriteText(orders.get(), &IFADynamo::put_DataRowFmt, "<tr><td><%GetDataCol(1)%></td></tr>\r\n");
  open();
  select("Orders");
  // The dialog's answer is queued first, then the menu choice, then the button is clicked: the
  // click opens the menu, the choice opens the editor and the queued action ends it.
  user_->formActions.push_back([](QDialog& form) {
    auto& editor = dynamic_cast<frmDynamoDefinition&>(form);
    editor.rtfSection[frmDynamoDefinition::kFooter]->setText("</table>\r\n");
    editor.cmdDone[0]->click();
  });
  choose("&Definition...");
  form_->cmdAction[frmDynamoManager::kEdit]->click();
  // OK hands back all the sections, so the row format that was not touched must come through with
  // its CR LF intact.
  EXPECT_EQ(ReadText(orders.get(), &IFADynamo::get_DataRowFmt), "<tr><td><%GetDataCol(1)%></td></tr>\r\n");
  EXPECT_EQ(ReadText(orders.get(), &IFADynamo::get_DataFooter), "</table>\r\n");
  user_->formActions.push_back([](QDialog& form) {
    auto& editor = dynamic_cast<frmDynamoDescription&>(form);
    editor.txtDescription->setText("New first\r\nmore");
    editor.cmdDone[0]->click();
  });
  choose("D&escription...");
  form_->cmdAction[frmDynamoManager::kEdit]->click();
  EXPECT_EQ(ReadText(orders.get(), &IFADynamo::get_Description), "New first\r\nmore");
  // The list is brought up to date after the editor's OK and shows the first line of the new
  // description.
  EXPECT_EQ(rows(), Lines{"Orders | None | New first"});
  user_->formActions.push_back([](QDialog& form) {
    dynamic_cast<frmDynamoDescription&>(form).txtDescription->setText("Dropped");
    dynamic_cast<frmDynamoDescription&>(form).cmdDone[1]->click();
  });
  choose("D&escription...");
  form_->cmdAction[frmDynamoManager::kEdit]->click();
  EXPECT_EQ(ReadText(orders.get(), &IFADynamo::get_Description), "New first\r\nmore") << "Cancel writes nothing";
}

TEST_F(DynamoManager, TheDataSourceDialogIsReachedThroughItsSeam) {
  ComPtr<IFADynamo> orders = app_->add("Orders", "Old", "", "pw");
  open();
  select("Orders");
  std::vector<std::string> given;
  frmDynamoManager::SetSourceDisplay([&](QWidget* owner, std::string& dsn, std::string& user, std::string& password,
                                         std::string& connect, std::string& sql) {
    EXPECT_EQ(owner, form_);
    given = {dsn, user, password, connect, sql};
    dsn = "DMS:Sales";
    sql = "SELECT 2";
    return 1;
  });
  form_->EditDataSource();
  frmDynamoManager::SetSourceDisplay({});
  // The dialog receives the stored password "pw" so that it can show or keep it; the fields never
  // set arrive empty.
  EXPECT_EQ(given, (Lines{"Old", "", "pw", "", ""}));
  EXPECT_EQ(ReadText(orders.get(), &IFADynamo::get_DSN), "DMS:Sales");
  EXPECT_EQ(ReadText(orders.get(), &IFADynamo::get_SQL), "SELECT 2");
  EXPECT_EQ(rows(), Lines{"Orders | Sales | "});
}

TEST_F(DynamoManager, TheShellOpensItOnceAndClosingReleasesTheToolbarButton) {
  clsDesignerEditors editors;
  int released = 0;
  frmDynamoManager::SetToolbarRelease([&] { ++released; });
  editors.DynamoManagerDisplay(nullptr);
  frmDynamoManager* first = editors.dynamoManager();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(editors.DynamoManagerIsLoaded());
  // A second display must reuse the window that is open. A new one would have another address.
  editors.DynamoManagerDisplay(nullptr);
  EXPECT_EQ(editors.dynamoManager(), first);
  editors.DynamoManagerUnload();
  // The window may go later than the unload call returns, so its end is waited for before the
  // releases are counted.
  EXPECT_TRUE(platform::test::waitUntil([&] { return !editors.DynamoManagerIsLoaded(); }));
  EXPECT_EQ(released, 1);
  // The release function counts in a local variable, so it is removed before that variable goes.
  frmDynamoManager::SetToolbarRelease({});
}

// ---- drag and drop

class DynamoDrag : public DynamoManager {
 protected:
  // A small document that the list accepts, with the password tag empty as it is in a document
  // that leaves the designer.
  const std::u16string dynamoDoc_ =
      u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO><NAME>Orders</NAME><PASSWORD></PASSWORD></DYNAMO></CF_FGW>";
};

TEST_F(DynamoDrag, TheDropEffectTable) {
  app_->add("Orders");
  open();
  clsDynamoDragHandler& handler = *form_->dragHandler();
  struct Case {
    const char16_t* text;  // null: no document
    bool fromThisList;
    // The bits are those of the usual key mask: 1 is Shift, 2 is Ctrl and 3 is both.
    int32_t shift;
    // The usual drop effects: 0 refuses, 1 copies and 2 moves.
    int32_t effect;
  };
  const std::u16string pages = u"<CF_FGW><VERSION>1.0</VERSION><PAGES><PAGE><NAME>P</NAME></PAGE></PAGES></CF_FGW>";
  const std::u16string page = u"<CF_FGW><VERSION>1.0</VERSION><PAGE><NAME>P</NAME></PAGE></CF_FGW>";
  // A dynamo from elsewhere is copied unless Shift is down, which moves it even together with Ctrl
  // (3 gives 2). On its own list it can be copied with Ctrl, and everything else gives 0, because
  // a move onto itself has no meaning. A document without a dynamo gives 0 whatever the keys and
  // the source.
  const Case cases[] = {
      {nullptr, false, 0, 0},          {u"no tags at all", false, 0, 0}, {pages.c_str(), false, 0, 0},
      {page.c_str(), false, 2, 0},     {page.c_str(), true, 2, 0},       {dynamoDoc_.c_str(), false, 0, 1},
      {dynamoDoc_.c_str(), false, 2, 1}, {dynamoDoc_.c_str(), false, 1, 2}, {dynamoDoc_.c_str(), false, 3, 2},
      {dynamoDoc_.c_str(), true, 0, 0},  {dynamoDoc_.c_str(), true, 1, 0},  {dynamoDoc_.c_str(), true, 2, 1},
      {dynamoDoc_.c_str(), true, 3, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    select("Orders");
    int32_t allowed = 0;
    std::unique_ptr<QMimeData> data;
    // Starting a drag is what makes the handler treat its own list as the source, so the cases
    // marked that way differ from the others by this call alone.
    if (c.fromThisList) data = handler.OLEStartDrag(allowed);
    std::unique_ptr<clsCFDocument> doc = c.text != nullptr ? document(c.text) : nullptr;
    EXPECT_EQ(handler.DropEffect(doc.get(), c.shift), c.effect) << "case " << i;
    // Completing with effect 0 ends the drag without deleting anything, so the next case does not
    // inherit the role of source.
    if (c.fromThisList) handler.OLECompleteDrag(0);
  }
}

TEST_F(DynamoDrag, ADragOutOffersBothFormatsAndAMoveRemovesTheDynamoUnlessTextWasTaken) {
  app_->add("Orders");
  app_->add("Stock");
  open();
  clsDynamoDragHandler& handler = *form_->dragHandler();
  // The capture starts after the window is open, so the rebuild counted at the end belongs to the
  // drags.
  designertest::TraceCapture trace;
  struct Case {
    uint16_t asked;  // the format the target reads; 0 none
    int32_t effect;
    bool removed;
  };
  // The case that removes the dynamo comes last, because each one drags Orders again. 0xFFFF is a
  // marker for the designer's own format, whose number is not known until run time.
  const Case cases[] = {{1, 2, false}, {0, 1, false}, {0xFFFF, 2, true}};
  for (const Case& c : cases) {
    select("Orders");
    int32_t allowed = 0;
    std::unique_ptr<QMimeData> data = handler.OLEStartDrag(allowed);
    ASSERT_TRUE(data);
    // Copy and move are both offered: 1 and 2 make 3.
    EXPECT_EQ(allowed, 3);
    // Asking whether a format is present does not count as taking it. Both checks also run in the
    // last case, which still removes the dynamo.
    EXPECT_TRUE(platform::clipboard::hasData(*data, 1));
    EXPECT_TRUE(platform::clipboard::hasData(*data, fgw()));
    const uint16_t asked = c.asked == 0xFFFF ? fgw() : c.asked;
    if (asked == 1) {
      // Reading the text is what the handler notices: a target that took the tag has no dynamo of
      // its own, so even effect 2 must leave the source's in place.
      EXPECT_EQ(data->text().toStdString().c_str(), std::string("<%RunDynamo(\"Orders\")%>"));
    } else if (asked != 0) {
      std::unique_ptr<clsCFDocument> doc = document(clsCFDocument::TextOfBytes(*platform::clipboard::takeData(*data, asked)));
      EXPECT_EQ(doc->ObjectName(), "DYNAMO");
    }
    handler.OLECompleteDrag(c.effect);
    // The lookup gives an empty reference for a name the model does not have.
    EXPECT_EQ(!app_->dynamo("Orders"), c.removed) << c.asked << " " << c.effect;
    EXPECT_FALSE(handler.isDragSource());
  }
  EXPECT_EQ(std::count(trace.texts.begin(), trace.texts.end(), "m_rDynamoDragHandler_DynamosChanged"), 1)
      << "the list is rebuilt after the move alone";
  EXPECT_EQ(rows(), Lines{"Stock | None | "});
}

TEST_F(DynamoDrag, DropsAddACopyAndOnlyAMoveInThisDesignerKeepsThePassword) {
  app_->add("Orders", "Shop", "", "secret");
  open();
  // A second designer window's list, the target, over its own model.
  ComPtr<IFAModel> otherModel = platform::comtest::create<IFAModel>(CLSID_FAModel, IID_IFAModel);
  modeltest::EditorsApplicationStandIn other(otherModel.get(), (root_ / "other").string(), (root_ / "other" / "App.fgm").string());
  // The target already has an Orders, so the two drops must become Orders1 and Orders2.
  other.add("Orders");
  ListView otherList;
  otherList.ColumnHeaders().Add("Name");
  clsDynamoDragHandler target(other);
  target.DynamoListView(&otherList);
  int changed = 0;
  target.addDynamosChanged([&] { ++changed; });
  CFView otherCF(other);
  struct Case {
    int32_t shift;
    int32_t effect;
    std::string added;
    std::string password;
  };
  // The plain drag copies and leaves the source in place for the second case, where Shift moves
  // it. The password "secret" arrives with the move alone.
  const Case cases[] = {{0, 1, "Orders1", ""}, {1, 2, "Orders2", "secret"}};
  for (const Case& c : cases) {
    select("Orders");
    int32_t allowed = 0;
    std::unique_ptr<QMimeData> data = form_->dragHandler()->OLEStartDrag(allowed);
    // The application that documents are read into is set globally, so it is switched to the
    // target for the drop. It is switched back before the source completes its drag.
    modCF::SetApplication(&otherCF);
    // The starting value is none of the real effects, so a handler that left the effect unset
    // would be noticed.
    int32_t effect = -1;
    target.OLEDragOver(*data, effect, c.shift, clsDynamoDragHandler::kEnter);
    EXPECT_EQ(effect, c.effect);
    target.OLEDragDrop(*data, effect, c.shift);
    modCF::SetApplication(cfApp_.get());
    EXPECT_EQ(effect, c.effect);
    ASSERT_TRUE(other.dynamo(c.added)) << c.added;
    EXPECT_EQ(ReadText(other.dynamo(c.added).get(), &IFADynamo::get_Password), c.password);
    // The source completes with the effect the target answered, as the drag ends.
    form_->dragHandler()->OLECompleteDrag(effect);
  }
  EXPECT_EQ(changed, 2);
  EXPECT_FALSE(app_->dynamo("Orders")) << "the move removed the source's dynamo";
}

TEST_F(DynamoDrag, ADropThatAddsNothingAnswersNoneSoTheSourceKeepsItsDynamo) {
  app_->add("Orders");
  open();
  clsDynamoDragHandler& handler = *form_->dragHandler();
  int changed = 0;
  handler.addDynamosChanged([&] { ++changed; });
  QMimeData data;
  // The document is of the right kind but its dynamo has no name or content, so it passes the
  // check on the kind and still adds nothing.
  platform::clipboard::putData(data, fgw(), clsCFDocument::BytesOfText(u"<CF_FGW><VERSION>1.0</VERSION><DYNAMO></DYNAMO></CF_FGW>"));
  int32_t effect = -1;
  // With Shift down the same kind of document would answer 2, and a source given that answer
  // deletes its dynamo. The 0 has to come from the drop's outcome.
  handler.OLEDragDrop(data, effect, 1);
  EXPECT_EQ(effect, 0) << "a moving source must not delete its dynamo for a drop that added none";
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(app_->names(), Lines{"Orders"});
}

TEST_F(DynamoDrag, DroppingOntoItsOwnListNeedsCtrlAndAPageDocumentIsRefused) {
  app_->add("Orders");
  open();
  clsDynamoDragHandler& handler = *form_->dragHandler();
  select("Orders");
  int32_t allowed = 0;
  std::unique_ptr<QMimeData> data = handler.OLEStartDrag(allowed);
  int32_t effect = -1;
  // The refused drop does not end the drag, so the same data can be dropped again below with Ctrl
  // held, and the handler still knows that it is the source.
  handler.OLEDragDrop(*data, effect, 0);
  EXPECT_EQ(effect, 0);
  EXPECT_EQ(app_->names(), Lines{"Orders"});
  handler.OLEDragDrop(*data, effect, 2);
  EXPECT_EQ(effect, 1);
  EXPECT_EQ(app_->names(), (Lines{"Orders", "Orders1"}));
  EXPECT_EQ(selected(), "Orders1") << "the dropped dynamo is selected";
  // Completing with 1 must leave the original alone, so both dynamos are counted afterwards.
  handler.OLECompleteDrag(effect);
  EXPECT_EQ(app_->names().size(), 2u);
  QMimeData page;
  platform::clipboard::putData(page, fgw(), clsCFDocument::BytesOfText(u"<CF_FGW><VERSION>1.0</VERSION><PAGE><NAME>P</NAME></PAGE></CF_FGW>"));
  // The effect still holds 1 from the copy, so the 0 checked next must have been written by this
  // call.
  handler.OLEDragOver(page, effect, 0, clsDynamoDragHandler::kEnter);
  EXPECT_EQ(effect, 0);
  handler.OLEDragDrop(page, effect, 1);
  EXPECT_EQ(effect, 0);
  // Plain text lacks the designer's own format, so there is no document at all to judge, and the
  // answer is 0 again.
  QMimeData text;
  text.setText("plain");
  handler.OLEDragOver(text, effect, 0, clsDynamoDragHandler::kEnter);
  EXPECT_EQ(effect, 0);
  EXPECT_EQ(app_->names().size(), 2u);
}

// ---- two designers

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Binary mode keeps the bytes as they were written. A file that is not there reads as an empty
// string, which then fails the comparison instead of stopping the test.
std::string fileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// The folder through which the two designers signal each other, named by a variable that the
// parent test sets for its children.
fs::path exchange() { return fs::path(std::getenv("FG_CF_EXCHANGE")); }
void note(const std::string& file, const std::string& text) {
  // The text goes to a side file that is closed before the rename. The other process waits for the
  // final name to exist, so it can never find that file half written.
  std::ofstream(exchange() / (file + ".part"), std::ios::binary) << text;
  fs::rename(exchange() / (file + ".part"), exchange() / file);
}

// The first designer cuts a dynamo with a password, waits while the second pastes it, then pastes
// it itself.
TEST_F(DynamoManager, DISABLED_CutsADynamoThenPastesItAfterTheOtherDesigner) {
  app_->add("Orders", "Shop", "", "secret");
  open();
  select("Orders");
  form_->CutSelected();
  ASSERT_FALSE(app_->dynamo("Orders"));
  // The signal is given after the cut has been checked, so the other designer starts with the
  // dynamo already on the clipboard.
  note("cut", "");
  // The wait keeps the order fixed: the other process reads the clipboard first, and its paste
  // must not use up the password kept here for this designer's own.
  ASSERT_TRUE(platform::test::waitUntil([] { return fs::exists(exchange() / "pasted"); }, 60s));
  form_->PasteFromClipboard();
  ComPtr<IFADynamo> own = app_->dynamo("Orders");
  ASSERT_TRUE(own);
  note("own", ReadText(own.get(), &IFADynamo::get_Password));
}

// Plays the second designer. Like its counterpart it carries the prefix that makes the test
// framework pass it over in normal runs, and the parent test starts it by name in a process of its
// own.
TEST_F(DynamoManager, DISABLED_PastesTheDynamoItFinds) {
  open();
  ASSERT_TRUE(platform::test::waitUntil([] { return clsCustomClipboard().IsDataAvailableForFormat(modGlobal::gCF_FGW()); }, 30s));
  form_->PasteFromClipboard();
  ComPtr<IFADynamo> pasted = app_->dynamo("Orders");
  ASSERT_TRUE(pasted);
  // Data source and password go into one file with a bar between them, so an empty password still
  // leaves a visible result.
  note("pasted", ReadText(pasted.get(), &IFADynamo::get_DSN) + "|" + ReadText(pasted.get(), &IFADynamo::get_Password));
}

// Two child processes act as two designers on one virtual display, since a single process could
// not show that the password stays behind. The files they write give both the order of the steps
// and the results: "cut", then "pasted", then "own".
TEST(DynamoProcesses, ACutDynamoKeepsItsPasswordInItsOwnDesignerOnly) {
  if (!platform::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
  platform::test::Xvfb server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  const fs::path folder = fs::path(dynamotest::kRuntime) / "dynamo-exchange";
  // Files from an earlier run would count as signals, so the folder is emptied before a child
  // starts.
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Both children use the same X display, which is what gives them a common clipboard.
  const std::vector<std::string> environment = {"DISPLAY=" + server.display(), "QT_QPA_PLATFORM=xcb",
                                                "FG_CF_EXCHANGE=" + folder.string()};
  const pid_t cutter = platform::test::startChild("DynamoManager.DISABLED_CutsADynamoThenPastesItAfterTheOtherDesigner", environment);
  ASSERT_GT(cutter, 0);
  const bool cut = platform::test::waitUntil([&] { return fs::exists(folder / "cut"); }, 60s);
  // The value stays -1 when the cut never came, so the paster is not started and the branch below
  // treats it as failed.
  int pasterStatus = -1;
  if (cut) pasterStatus = platform::test::waitChild(platform::test::startChild("DynamoManager.DISABLED_PastesTheDynamoItFinds", environment), 60s);
  if (pasterStatus != 0) {
    // The cutter waits for a paste that did not come.
    std::ofstream(folder / "pasted").flush();
  }
  // The cutter is waited for before the checks that can end the test, so a failed paste does not
  // leave it running.
  EXPECT_EQ(platform::test::waitChild(cutter, 60s), 0);
  ASSERT_TRUE(cut);
  ASSERT_EQ(pasterStatus, 0);
  // Nothing after the bar means an empty password: it did not travel with the cut to the other
  // process.
  EXPECT_EQ(fileText(folder / "pasted"), "Shop|")
      << "the other designer's copy has the data source and no password";
  EXPECT_EQ(fileText(folder / "own"), "secret")
      << "the cutting designer's own paste gives the password back";
}

}  // namespace
