// The condition editor's logic over the real model, utility and HTML form model servers, with
// the field names and values of two small pages.
#include "editors/conditions/ctlExpressionEditorState.h"
#include "editors/conditions/frmConditionState.h"

#include <gtest/gtest.h>

#include <fstream>

#include "designer_fixture.h"
#include "modelservers_fixture.h"

namespace {

using modeltest::App;
using platform::ComPtr;
using State = ctlExpressionEditorState;
using Texts = std::vector<std::string>;

// Two forms: a name in two forms and twice in one form in other letter case, a select field
// with options, values with entities, fields without a usable name.
const char kOrderPage[] =
    "<html><body>\r\n"
    "<form action=\"a\">\r\n"
    "  <input type=\"text\" name=\"Country\" value=\"UK\">\r\n"
    "  <select name=\"colour\"><option value=\"red\">Red</option>"
    "<option value=\"\">none</option><option value=\"green\">Green</option><option value=\"RED\">again</option></select>\r\n"
    "  <input type=\"hidden\" NAME=\"Terms\" VALUE=\"&lt;b&gt; &amp;quot; &QUOT;x&#34; &Quot;\">\r\n"
    "  <input type=\"submit\" value=\"Send\">\r\n"
    "  <input type=\"text\" name=\"\" value=\"unnamed\">\r\n"
    "</form>\r\n"
    "<form action=\"b\">\r\n"
    "  <input name=\"country\" value=\"Spain\">\r\n"
    "  <input name=\"Country\" value=\"France\">\r\n"
    "  <input name=\"Country\" value=\"uk\">\r\n"
    "  <textarea name=\"Notes\"></textarea>\r\n"
    "</form></body></html>\r\n";
const char kPlainPage[] = "<html><body><p>No forms here.</p></body></html>\r\n";

// Gives each test two pages on disk and a fresh editor. A test first calls edit to hand over a
// condition, then showPage, or Show alone when no page is wanted. The editor works on its own
// parts, so modelText and the editor's rows can differ until something writes them back.
class ExpressionEditor : public modeltest::ModelServers {
 protected:
  ExpressionEditor() : ModelServers("fg_expreditor") {}
  void SetUp() override {
    // Stops here if the base setup failed, since the lines below need its folder and its model
    // servers.
    ASSERT_NO_FATAL_FAILURE(ModelServers::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOHTMLDOCMODEL_SERVER, ""), 0);
    std::ofstream(root_ / "Order.htm") << kOrderPage;
    std::ofstream(root_ / "Plain.htm") << kPlainPage;
    editor = std::make_unique<State>();
  }
  void releaseObjects() override {
    // The editor and the condition go before the application model that the condition was taken
    // from.
    editor.reset();
    condition.reset();
    app.reset();
  }
  // A model link's condition given to the editor.
  void edit(const modeltest::Condition& parts) {
    app = std::make_unique<App>(root_ / "app");
    app->page("A").page("B");
    ComPtr<IFALink> link = app->addLink("A", "B", parts);
    ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
    editor->SetExpression(*condition.get());
  }
  void showPage(const std::string& file) {
    // Setting the file only names it. ParseHTMLFile reads it and Show fills the boxes, so the
    // three calls must keep this order.
    editor->HTMLFile((root_ / file).string());
    EXPECT_TRUE(editor->ParseHTMLFile());
    editor->Show();
  }
  std::string modelText() const {
    BSTR text = nullptr;
    EXPECT_EQ(condition->get_Text(&text), S_OK);
    return platform::comtest::take(text);
  }
  const State::ComboBox& box(State::Box which) const { return editor->EditBox(which); }
  // One character for each button, with a dash for a disabled one: "Dv-" means that delete and
  // move down are offered and move up is not.
  std::string buttons() const {
    return std::string(editor->DeleteEnabled() ? "D" : "-") + (editor->MoveDownEnabled() ? "v" : "-") +
           (editor->MoveUpEnabled() ? "^" : "-");
  }
  // A missing item is recorded as a failure, but the result is then the item count, one past the
  // last valid index.
  int32_t indexOf(State::Box which, const std::string& item) const {
    const Texts& items = box(which).items;
    const auto found = std::find(items.begin(), items.end(), item);
    EXPECT_NE(found, items.end()) << item;
    return static_cast<int32_t>(found - items.begin());
  }

  std::unique_ptr<State> editor;
  std::unique_ptr<App> app;
  ComPtr<IFAExpression> condition;
};

TEST_F(ExpressionEditor, FieldNamesOnceAndTheirValuesInQuotes) {
  edit({});
  showPage("Order.htm");
  // Names are gathered over both forms without regard to letter case, in the order and spelling of
  // their first appearance. Fields with no name or an empty one are left out.
  EXPECT_EQ(box(State::kName).items, (Texts{"Country", "colour", "Terms", "Notes"}));
  EXPECT_EQ(box(State::kName).text, "") << "the boxes open disabled and empty";
  EXPECT_FALSE(box(State::kName).enabled);
  EXPECT_EQ(box(State::kOperator).items, (Texts{"=", "<>", ">", ">=", "<", "<="}));
  EXPECT_EQ(box(State::kLogical).items, (Texts{"AND", "OR"}));
  // "uk" is dropped as a repeat of "UK". "Spain" is not offered either; its field spells the name
  // "country".
  EXPECT_EQ(box(State::kValue).items, (Texts{"\"UK\"", "\"France\""})) << "the values of the first name";

  struct Choice {
    const char* name;
    Texts values;
  };
  // Of the options of colour, the empty one and "RED", a repeat of "red", fall away. Terms shows
  // that quotes inside a value are not escaped, and Notes that an empty field offers no value at
  // all. Country comes last to show that its list is built anew.
  const Choice choices[] = {
      {"colour", {"\"red\"", "\"green\""}},
      {"Terms", {"\"<b> &quot; \"x\" &Quot;\""}},
      {"Notes", {}},
      {"Country", {"\"UK\"", "\"France\""}},
  };
  for (const Choice& choice : choices) {
    editor->ChooseItem(State::kName, indexOf(State::kName, choice.name));
    EXPECT_EQ(box(State::kValue).items, choice.values) << choice.name;
  }
}

TEST_F(ExpressionEditor, EntitiesAreDecodedInTheirOrder) {
  // The ampersand must be decoded last. Were it first, "&amp;lt;" would turn into "&lt;" and then
  // into "<", decoding twice what the page encoded once. Names count only in all lower or all
  // upper case, so "&Quot;" stays, as do entities other than the quote, the angle brackets and the
  // ampersand.
  const std::pair<std::string, std::string> rows[] = {
      {"&#34;&quot;&QUOT;&Quot;", "\"\"\"&Quot;"},
      {"&#60;&lt;&LT;&#62;&gt;&GT;", "<<<>>>"},
      {"&#38;&amp;&AMP;&Amp;", "&&&&Amp;"},
      {"&amp;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"&nbsp;&#39;", "&nbsp;&#39;"},
      {"", ""},
  };
  for (const auto& [text, decoded] : rows) EXPECT_EQ(State::DecodeEntities(text), decoded) << text;
}

TEST_F(ExpressionEditor, APageWithoutFormsOrNoPageOffersNothing) {
  edit({});
  showPage("Plain.htm");
  EXPECT_TRUE(box(State::kName).items.empty());
  for (const std::string& file : {std::string("Missing.htm"), std::string()}) {
    // The empty name is passed on as it is, because joined to the folder it would name the folder
    // itself.
    editor->HTMLFile(file.empty() ? file : (root_ / file).string());
    EXPECT_FALSE(editor->ParseHTMLFile()) << file;
    editor->Show();
    EXPECT_TRUE(box(State::kName).items.empty());
    EXPECT_TRUE(box(State::kValue).items.empty());
  }
}

TEST_F(ExpressionEditor, RowsSelectionAndButtons) {
  // A part is its name, operator number, value and logical number. Both numbers count from 1 in
  // the order of the boxes, so 4 is ">=", 2 is "<>" and 5 is "<", while logical 1 is AND and 2 is
  // OR.
  edit({{"Age", 4, "18", 2}, {"Country", 2, "", 1}, {"Total", 5, "100", 2}});
  editor->Show();
  // The last part holds OR, but its row leaves it out because nothing follows. An empty value is
  // shown as a pair of quotes.
  EXPECT_EQ(editor->Rows(), (Texts{"Age >= 18  OR", "Country <> \"\"  AND", "Total < 100"}));
  EXPECT_EQ(editor->SelectedRow(), -1);
  EXPECT_EQ(buttons(), "---");

  // The first row cannot move up, nor the last one down.
  const std::pair<int32_t, std::string> selections[] = {{0, "Dv-"}, {1, "Dv^"}, {2, "D-^"}};
  for (const auto& [row, expected] : selections) {
    editor->SelectRow(row);
    EXPECT_EQ(buttons(), expected) << row;
    EXPECT_TRUE(box(State::kName).enabled);
    EXPECT_EQ(box(State::kLogical).enabled, row != 2) << row;
  }
  EXPECT_EQ(box(State::kName).text, "Total");
  EXPECT_EQ(box(State::kOperator).text, "<");
  EXPECT_EQ(box(State::kValue).text, "100");
  EXPECT_EQ(box(State::kLogical).listIndex, -1) << "the last row's logical operator is not offered";

  editor->RunAction(State::kMoveUp);
  EXPECT_EQ(editor->SelectedRow(), 1);
  // Each part takes its logical operator along. Total now shows the OR that was hidden while it
  // was last, and Country, now last, hides its AND.
  EXPECT_EQ(editor->Rows(), (Texts{"Age >= 18  OR", "Total < 100  OR", "Country <> \"\""}))
      << "the moved part shows the operator it held";
  EXPECT_EQ(box(State::kLogical).text, "OR");
  editor->RunAction(State::kMoveDown);
  EXPECT_EQ(editor->SelectedRow(), 2);
  EXPECT_EQ(editor->Rows()[2], "Total < 100");

  editor->RunAction(State::kDelete);
  EXPECT_EQ(editor->SelectedRow(), 1) << "the row before the deleted last one";
  // Deleting goes on with the selection each delete leaves: row 1, then row 0, then none.
  editor->RunAction(State::kDelete);
  editor->RunAction(State::kDelete);
  EXPECT_TRUE(editor->Rows().empty());
  EXPECT_EQ(editor->SelectedRow(), -1);
  EXPECT_EQ(buttons(), "---");
  EXPECT_FALSE(box(State::kValue).enabled);
  EXPECT_EQ(modelText(), "Age >= 18 OR Country <>  AND Total < 100") << "the model's condition is not touched";
}

TEST_F(ExpressionEditor, EditsReachTheSelectedPartAndItsRow) {
  edit({{"Age", 1, "18", 1}, {"Total", 1, "1", 1}});
  showPage("Order.htm");
  // With no row selected there is no part to change, so the text is dropped.
  editor->ChangeText(State::kName, "ignored");
  EXPECT_EQ(editor->Rows()[0], "Age = 18  AND") << "no row selected";

  editor->SelectRow(0);
  editor->ChangeText(State::kName, "Height");
  // The box index counts from 0, so 3 is ">=", which a part stores as operator 4.
  editor->ChooseItem(State::kOperator, 3);
  editor->ChangeText(State::kValue, "2");
  editor->ChooseItem(State::kLogical, 1);
  EXPECT_EQ(editor->Rows()[0], "Height >= 2  OR");

  editor->ChooseItem(State::kName, indexOf(State::kName, "colour"));
  // Choosing a name from the list also replaces the value 2 typed above.
  EXPECT_EQ(box(State::kValue).text, "\"red\"");
  EXPECT_EQ(editor->Rows()[0], "colour >= \"red\"  OR") << "the field's first value goes into the part";
  EXPECT_EQ(editor->Expression()->Text(), "colour >= \"red\" OR Total = 1  ");
}

TEST_F(ExpressionEditor, NewPartsTakeWhatTheBoxesOffer) {
  edit({});
  editor->Show();
  editor->RunAction(State::kNew);
  // With nothing to copy, the new part falls back on the words Name and Value and the operator
  // "=".
  EXPECT_EQ(editor->Rows(), (Texts{"Name = Value"})) << "no page and no selection";
  EXPECT_EQ(editor->SelectedRow(), 0);
  EXPECT_TRUE(editor->EditReady());

  // Typed into the selected row's boxes, then copied by the next new part.
  editor->ChangeText(State::kName, "Age");
  editor->ChangeText(State::kValue, "21");
  editor->RunAction(State::kNew);
  // The first part shows its AND only now, since another part follows it.
  EXPECT_EQ(editor->Rows(), (Texts{"Age = 21  AND", "Age = 21"}));

  // The dialog writes the editor's parts back only on OK, in their order.
  EXPECT_EQ(modelText(), "");
  frmConditionState::WriteBack(*editor, *condition.get());
  EXPECT_EQ(modelText(), "Age = 21 AND Age = 21");

  // A fresh editor has no selected row to copy from, so the new part must take its name and value
  // from the page.
  editor = std::make_unique<State>();
  editor->SetExpression(*condition.get());
  showPage("Order.htm");
  editor->RunAction(State::kNew);
  EXPECT_EQ(editor->Rows().back(), "Country = \"UK\"") << "the page's first name and value";
  // The two parts written back above are rows 0 and 1.
  EXPECT_EQ(editor->SelectedRow(), 2);
}

}  // namespace
