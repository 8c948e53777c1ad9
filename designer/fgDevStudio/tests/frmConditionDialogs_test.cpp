// The condition editor control in its two dialogs, driven as the user does, over the real model
// and HTML form model servers: only "OK" writes the condition, the page's fields and values are
// offered and stored with their quotes, an empty list makes the default condition.
#include "editors/conditions/frmConditionDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "editors/conditions/ctlExpressionEditor.h"
#include "editors_fixture.h"

namespace {

using editorstest::ShellStandIn;
using modeltest::App;
using platform::ComPtr;
using State = ctlExpressionEditorState;
using Texts = std::vector<std::string>;

class ConditionDialogs : public editorstest::EditorsTest {
 protected:
  ConditionDialogs() : EditorsTest("fg_conditiondialogs") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(EditorsTest::SetUp());
    app = std::make_unique<App>(root_ / "app");
    app->page("Order", false).page("Thanks");
    std::ofstream(app->folder() / "Order.htm")
        << "<form><select name=\"colour\"><option value=\"red\">R</option><option value=\"&quot;green&quot;\">G</option>"
           "</select><input name=\"Total\"></form><form><input name=\"COLOUR\" value=\"blue\"></form>\r\n";
    ComPtr<IFALink> link = app->addLink("Order", "Thanks", {{"Total", 3, "10"}});
    ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
    shell = std::make_unique<ShellStandIn>(app->model(), app->folder().string());
  }
  void releaseObjects() override {
    shell.reset();
    condition.reset();
    app.reset();
  }
  std::string text() const {
    BSTR value = nullptr;
    EXPECT_EQ(condition->get_Text(&value), S_OK);
    return platform::comtest::take(value);
  }
  // The editor of the dialog the action runs on.
  static ctlExpressionEditor& editorOf(QDialog& form) { return *dynamic_cast<frmConditionDialog&>(form).ctlEditor; }
  static Texts rows(ctlExpressionEditor& editor) {
    Texts out;
    for (int i = 0; i < editor.lstExprParts->count(); ++i) out.push_back(editor.lstExprParts->item(i)->text().toStdString());
    return out;
  }
  static Texts items(QComboBox* box) {
    Texts out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
  }
  static void clickRow(ctlExpressionEditor& editor, int row) {
    QListWidget* list = editor.lstExprParts;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row)).center());
  }
  static void typeInto(QComboBox* box, const QString& typed) {
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
  }

  std::unique_ptr<App> app;
  ComPtr<IFAExpression> condition;
  std::unique_ptr<ShellStandIn> shell;
};

TEST_F(ConditionDialogs, OKWritesWhatWasEditedWithThePagesFieldsAndValues) {
  shell->selected = "Order";
  designertest::TraceCapture trace;
  Texts names, values, shownRows, caption;
  bool boxesEnabledAtFirst = true;
  user_->formActions.push_back([&](QDialog& form) {
    ctlExpressionEditor& editor = editorOf(form);
    caption = {form.windowTitle().toStdString()};
    boxesEnabledAtFirst = editor.cboEdit[State::kName]->isEnabled();
    names = items(editor.cboEdit[State::kName]);
    // The one part: the operator chosen by key, the value typed.
    clickRow(editor, 0);
    QTest::keyClick(editor.cboEdit[State::kOperator], Qt::Key_Down);
    typeInto(editor.cboEdit[State::kValue], "20");
    // A new part takes the page's first field and its first value.
    QTest::mouseClick(editor.cmdScriptActions[State::kNew], Qt::LeftButton);
    values = items(editor.cboEdit[State::kValue]);
    // The last row shows no logical operator and its box is disabled.
    EXPECT_FALSE(editor.cboEdit[State::kLogical]->isEnabled());
    // Moved up, it shows the operator it holds.
    QTest::mouseClick(editor.cmdScriptActions[State::kMoveUp], Qt::LeftButton);
    EXPECT_TRUE(editor.cboEdit[State::kLogical]->isEnabled());
    QTest::keyClick(editor.cboEdit[State::kLogical], Qt::Key_Down);
    shownRows = rows(editor);
    saveScreenshot(form, "link_condition");
    QTest::mouseClick(dynamic_cast<frmConditionDialog&>(form).cmdDone[0], Qt::LeftButton);
  });
  EXPECT_EQ(frmLinkCondition::Display(nullptr, condition.get(), *shell), 1);
  EXPECT_EQ(caption, Texts{"Link Condition"});
  EXPECT_FALSE(boxesEnabledAtFirst) << "the dialog opens with no row selected";
  EXPECT_EQ(names, (Texts{"colour", "Total"})) << "a name in another form and letter case is offered once";
  EXPECT_EQ(values, (Texts{"\"red\"", "\"\"green\"\""})) << "decoded, in quotes";
  EXPECT_EQ(shownRows, (Texts{"colour = \"red\"  OR", "Total >= 20"}));
  EXPECT_EQ(text(), "colour = \"red\" OR Total >= 20");
  for (const char* line : {"<ExpressionEditor UserControl_Initialize>", "<ExpressionEditor UserControl_Show>",
                           "<ExpressionEditor UserControl_Hide>", "<ExpressionEditor UserControl_Terminate>"})
    EXPECT_NE(std::find(trace.texts.begin(), trace.texts.end(), line), trace.texts.end()) << line;
}

TEST_F(ConditionDialogs, CancelEscAndTheCloseBoxLeaveTheConditionAsItWas) {
  const std::pair<const char*, std::function<void(QDialog&)>> ways[] = {
      {"Cancel", [](QDialog& form) { QTest::mouseClick(dynamic_cast<frmConditionDialog&>(form).cmdDone[1], Qt::LeftButton); }},
      {"Esc", [](QDialog& form) { QTest::keyClick(&form, Qt::Key_Escape); }},
      {"close box", [](QDialog& form) { form.close(); }},
  };
  for (const auto& [what, close] : ways) {
    user_->formActions.push_back([&, close = close](QDialog& form) {
      ctlExpressionEditor& editor = editorOf(form);
      clickRow(editor, 0);
      QTest::mouseClick(editor.cmdScriptActions[State::kDelete], Qt::LeftButton);
      EXPECT_TRUE(rows(editor).empty());
      close(form);
    });
    EXPECT_EQ(frmLinkCondition::Display(nullptr, condition.get(), *shell), 2) << what;
    EXPECT_EQ(text(), "Total > 10") << what;
  }
}

// The script manager's dialog: without a selected page the boxes offer no names, "New" adds the
// placeholder part, and OK on an empty list clears the condition.
TEST_F(ConditionDialogs, TheScriptConditionWithoutAPage) {
  Texts names, added;
  user_->formActions.push_back([&](QDialog& form) {
    ctlExpressionEditor& editor = editorOf(form);
    EXPECT_EQ(form.windowTitle(), "Script Condition");
    names = items(editor.cboEdit[State::kName]);
    QTest::mouseClick(editor.cmdScriptActions[State::kNew], Qt::LeftButton);
    added = rows(editor);
    for (int i = 0; i < 2; ++i) QTest::mouseClick(editor.cmdScriptActions[State::kDelete], Qt::LeftButton);
    QTest::mouseClick(dynamic_cast<frmConditionDialog&>(form).cmdDone[0], Qt::LeftButton);
  });
  EXPECT_EQ(frmScriptBlockCondition::Display(nullptr, condition.get(), *shell), 1);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(added, (Texts{"Total > 10  AND", "Name = Value"}));
  EXPECT_EQ(text(), "") << "the default condition";
}

}  // namespace
