// The condition dialogs' preparation and write-back over the real servers, with a stand-in of
// the shell's application object.
#include "editors/conditions/frmConditionState.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "designer_fixture.h"
#include "editors/conditions/clsLink.h"
#include "editors_application_fixture.h"
#include "modelservers_fixture.h"

namespace {

using modeltest::App;
using platform::ComPtr;
using State = ctlExpressionEditorState;
using Texts = std::vector<std::string>;

using ShellStandIn = modeltest::EditorsApplicationStandIn;

// The tests share one link from Order to Thanks whose condition reads "Total > 10". Prepare fills
// an editor state from that condition and the shell, the test drives the state as the dialog's
// controls would, and WriteBack turns its rows into the condition again. Reading the condition
// between these steps shows when a change arrives.
class ConditionDialog : public modeltest::ModelServers {
 protected:
  ConditionDialog() : ModelServers("fg_conditiondialog") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOHTMLDOCMODEL_SERVER, ""), 0);
    app = std::make_unique<App>(root_ / "app");
    app->page("Order", false).page("Thanks");
    // The temporary stream closes at the end of the statement, so the page is complete on disk
    // before a dialog looks for its fields.
    std::ofstream(app->folder() / "Order.htm")
        << "<form><select name=\"colour\"><option value=\"red\">R</option></select></form>\r\n";
    // These three values are the single comparison that the tests read back as "Total > 10".
    link = app->addLink("Order", "Thanks", {{"Total", 3, "10"}});
    ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
    // A folder with its separator already.
    shell = std::make_unique<ShellStandIn>(app->model(), app->folder().string() + "/");
  }
  void releaseObjects() override {
    shell.reset();
    condition.reset();
    link.reset();
    app.reset();
  }
  std::string text(IFAExpression* expression) const {
    BSTR value = nullptr;
    EXPECT_EQ(expression->get_Text(&value), S_OK);
    return platform::comtest::take(value);
  }

  std::unique_ptr<App> app;
  ComPtr<IFALink> link;
  ComPtr<IFAExpression> condition;
  std::unique_ptr<ShellStandIn> shell;
};

TEST_F(ConditionDialog, TheSelectedPagesFieldsAreOffered) {
  // The second row selects no page: it must offer no names and give an empty file path, while the
  // condition's own rows still show.
  const std::pair<const char*, Texts> rows[] = {{"Order", {"colour"}}, {"", {}}};
  for (const auto& [selected, names] : rows) {
    shell->selected = selected;
    State editor;
    frmConditionState::Prepare(editor, *condition.get(), *shell);
    editor.Show();
    EXPECT_EQ(editor.EditBox(State::kName).items, names) << selected;
    EXPECT_EQ(editor.HTMLFile(), std::string(*selected ? (app->folder() / "Order.htm").string() : ""));
    EXPECT_EQ(editor.Rows(), (Texts{"Total > 10"}));
  }
}

TEST_F(ConditionDialog, OnlyOKWritesTheConditionBack) {
  State editor;
  frmConditionState::Prepare(editor, *condition.get(), *shell);
  editor.Show();
  editor.SelectRow(0);
  editor.ChangeText(State::kValue, "20");
  // New adds a row from what the fields hold: with the value changed to 20, row 0 becomes "Total >
  // 20" and the new row "Total = 20", joined by AND.
  editor.RunAction(State::kNew);
  EXPECT_EQ(text(condition.get()), "Total > 10") << "nothing reaches the condition before OK";

  frmConditionState::WriteBack(editor, *condition.get());
  EXPECT_EQ(text(condition.get()), "Total > 20 AND Total = 20");

  // One delete for each of the two rows. The second needs no SelectRow between, so a row must
  // still be selected after the first.
  editor.RunAction(State::kDelete);
  editor.RunAction(State::kDelete);
  frmConditionState::WriteBack(editor, *condition.get());
  EXPECT_EQ(text(condition.get()), "") << "an empty list makes the default condition";
}

// The page properties dialog hands over its link copy's condition: the copy changes, the model not.
TEST_F(ConditionDialog, ALinkCopysConditionIsWrittenAndTheModelKeepsItsOwn) {
  ComPtr<clsLink> copy = clsLink::Create();
  // The copy takes the condition's content from the model's link. The model's own condition is
  // read at the end to prove that the two are separate objects.
  copy->Clone(*link.get());
  State editor;
  frmConditionState::Prepare(editor, *copy->Condition().get(), *shell);
  editor.Show();
  editor.SelectRow(0);
  // Item 5 of the operator list is the one written as "<=", which turns "Total > 10" into "Total
  // <= 10".
  editor.ChooseItem(State::kOperator, 5);
  frmConditionState::WriteBack(editor, *copy->Condition().get());
  // The two trailing blanks belong to the text that the copy's condition gives, so the comparison
  // has to include them.
  EXPECT_EQ(copy->Condition()->Text(), "Total <= 10  ");
  EXPECT_EQ(text(condition.get()), "Total > 10");
  EXPECT_EQ(frmConditionState::ResultOf(0), frmConditionState::kOK);
  EXPECT_EQ(frmConditionState::ResultOf(1), frmConditionState::kCancel);
}

}  // namespace
