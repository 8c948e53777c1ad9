// The detached condition over the real model server's parts and the utility server's vector.
#include "editors/conditions/clsExpression.h"

#include <gtest/gtest.h>

#include "designer_fixture.h"
#include "modelservers_fixture.h"

namespace {

using modeltest::App;
using modeltest::Condition;
using platform::ComPtr;
using platform::comtest::Late;
using platform::comtest::LateResult;

class Expression : public modeltest::ModelServers {
 protected:
  Expression() : ModelServers("fg_expression") {}
};

ComPtr<clsExpression> copyOf(const Condition& condition) {
  // Parts are added in the order of the list, which matters because each part's logical operator
  // joins it to the one after it.
  ComPtr<clsExpression> copy = clsExpression::Create();
  for (const auto& part : condition) copy->AddRelationalExpr(part.variable, part.relationalOp, part.value, part.logicalOp);
  return copy;
}

// The result goes back to the caller instead of being checked here, because one row expects the
// model to refuse its text. The pointer starts as null so that it is defined in that case too.
std::string modelText(IFAExpression* expression, HRESULT* result) {
  BSTR text = nullptr;
  *result = expression->get_Text(&text);
  return platform::comtest::take(text);
}

TEST_F(Expression, TextOfTheCopyBesideTheModelsOwn) {
  struct Row {
    const char* what;
    Condition condition;
    std::string copyText;
    std::string modelText;  // empty with modelFails
    bool modelFails = false;
  };
  // Operator codes 1 to 6 read =, <>, >, >=, <, <= and logical codes 1 and 2 read AND and OR. The
  // copy ends every nonempty text with two blanks where the model has none, so an empty value
  // gives "name = " plus two, three blanks in all. In the last row 9 and 0 fall back to = and 7 to
  // AND in the copy, while the model's get_Text fails.
  const Row rows[] = {
      {"the default condition", {}, "", ""},
      {"one part ends with two blanks", {{"x", 1, "1"}}, "x = 1  ", "x = 1"},
      {"every operator, joined by the operator of the part before",
       {{"a", 1, "1", 1}, {"b", 2, "2", 2}, {"c", 3, "3", 1}, {"d", 4, "4", 2}, {"e", 5, "5", 1}, {"f", 6, "6", 2}},
       "a = 1 AND b <> 2 OR c > 3 AND d >= 4 OR e < 5 AND f <= 6  ",
       "a = 1 AND b <> 2 OR c > 3 AND d >= 4 OR e < 5 AND f <= 6"},
      {"the last part's logical operator is not shown", {{"x", 1, "1", 2}}, "x = 1  ", "x = 1"},
      {"an empty value", {{"name", 1, ""}}, "name =   ", "name = "},
      {"a value with its double quotes", {{"colour", 1, "\"red\""}}, "colour = \"red\"  ", "colour = \"red\""},
      {"codes out of range read = and AND", {{"x", 9, "1", 7}, {"y", 0, "2"}}, "x = 1 AND y = 2  ", "", true},
  };
  // Gives each row a folder of its own, so no row meets the application of an earlier one.
  int number = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ComPtr<clsExpression> copy = copyOf(row.condition);
    EXPECT_EQ(copy->Text(), row.copyText);
    // The late-bound route must give the same text as the direct call, trailing blanks included.
    EXPECT_EQ(Late(copy.get(), true).getText("Text", 3), row.copyText) << "late-bound by name";

    App app(root_ / ("app" + std::to_string(++number)));
    app.page("A").page("B");
    ComPtr<IFALink> link = app.addLink("A", "B", row.condition);
    ComPtr<IFAExpression> condition;
    ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
    HRESULT result = S_OK;
    const std::string text = modelText(condition.get(), &result);
    EXPECT_EQ(FAILED(result), row.modelFails);
    if (!row.modelFails) {
      EXPECT_EQ(text, row.modelText);
    }

    // The clone is made from the model's condition but must read like the copy built by hand. The
    // last row shows that this works even where the model cannot give its own text.
    ComPtr<clsExpression> clone = clsExpression::Create();
    clone->Clone(*condition.get());
    EXPECT_EQ(clone->Text(), row.copyText) << "a clone of the model's condition";
  }
}

TEST_F(Expression, PartsAreTheHeldObjectsAndNothingOutsideTheList) {
  ComPtr<clsExpression> copy = copyOf({{"a", 1, "1"}, {"b", 2, "2"}});
  // Positions start at 1, so with two parts both 0 and 3 lie outside and give a null pointer.
  EXPECT_FALSE(copy->Parts(0));
  EXPECT_FALSE(copy->Parts(3));
  ComPtr<IFAExpressionPart> outside;
  // The COM getter reports success outside the list as well; a caller has to test the pointer, not
  // the result.
  EXPECT_EQ(copy->get_Parts(-1, outside.put()), S_OK);
  EXPECT_FALSE(outside);

  ComPtr<IUnknown> held;
  ASSERT_EQ(copy->PartsVector()->Item(2, held.put()), S_OK);
  ComPtr<IFAExpressionPart> second;
  ASSERT_EQ(copy->get_Parts(2, second.put()), S_OK);
  // COM guarantees one IUnknown per object, while other interface pointers to it may differ.
  // Comparing these proves that the part handed out is the one in the vector and not a duplicate.
  EXPECT_EQ(platform::comtest::queryAs<IUnknown>(second.get(), IID_IUnknown).get(),
            platform::comtest::queryAs<IUnknown>(held.get(), IID_IUnknown).get());
  EXPECT_EQ(platform::comtest::queryAs<IUnknown>(copy->Parts(2).get(), IID_IUnknown).get(),
            platform::comtest::queryAs<IUnknown>(held.get(), IID_IUnknown).get());

  EXPECT_EQ(copy->Clear(), S_OK);
  EXPECT_EQ(copy->Count(), 0);
  EXPECT_EQ(copy->Text(), "");
}

TEST_F(Expression, ACloneOfACopySharesItsPartsButNotItsList) {
  ComPtr<clsExpression> source = copyOf({{"a", 1, "1"}, {"b", 2, "2"}});
  ComPtr<clsExpression> clone = clsExpression::Create();
  // A part from before the cloning, which Clone must drop instead of adding behind it.
  clone->AddRelationalExpr("old", 1, "part", 1);
  clone->Clone(*source.get());
  EXPECT_EQ(clone->Text(), "a = 1 AND b <> 2  ");

  // Changing the part through the source shows in the clone, because both lists hold the same
  // object.
  ASSERT_EQ(source->Parts(1)->put_variable(platform::comtest::Bstr("z")), S_OK);
  EXPECT_EQ(clone->Text(), "z = 1 AND b <> 2  ") << "a shared part";
  // Adding to the source or clearing it touches only the source's list; the clone keeps its two
  // parts and the changed z.
  source->AddRelationalExpr("c", 3, "3", 1);
  EXPECT_EQ(clone->Count(), 2);
  EXPECT_EQ(source->Clear(), S_OK);
  EXPECT_EQ(clone->Text(), "z = 1 AND b <> 2  ");

  ComPtr<clsExpression> empty = clsExpression::Create();
  clone->Clone(*empty.get());
  EXPECT_EQ(clone->Count(), 0) << "a clone of the empty condition";
}

TEST_F(Expression, ACloneOfAModelConditionIsIndependentOfTheModel) {
  App app(root_ / "app");
  app.page("A").page("B");
  ComPtr<IFALink> link = app.addLink("A", "B", {{"x", 1, "1"}});
  ComPtr<IFAExpression> condition;
  ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
  ComPtr<clsExpression> clone = clsExpression::Create();
  clone->Clone(*condition.get());

  // Unlike a clone of another copy, this one has parts of its own: the new value 2 must not reach
  // the model, whose text still reads x = 1.
  ASSERT_EQ(clone->Parts(1)->put_value(platform::comtest::Bstr("2")), S_OK);
  clone->AddRelationalExpr("y", 1, "3", 1);
  HRESULT result = S_OK;
  EXPECT_EQ(modelText(condition.get(), &result), "x = 1");
  // Clearing the model afterwards checks the other direction. The clone keeps its changed part and
  // the added one.
  ASSERT_EQ(condition->Clear(), S_OK);
  EXPECT_EQ(clone->Text(), "x = 2 AND y = 3  ");
}

TEST_F(Expression, AGivenVectorIsUsedItself) {
  ComPtr<clsExpression> copy = copyOf({{"a", 1, "1"}});
  ComPtr<clsExpression> other = copyOf({{"b", 2, "2"}});
  // The setter takes over the vector object and not its contents, in contrast to Clone. A part
  // added later through the other expression therefore counts here too, making two.
  copy->PartsVector(other->PartsVector());
  EXPECT_EQ(copy->Text(), "b <> 2  ");
  other->AddRelationalExpr("c", 1, "3", 1);
  EXPECT_EQ(copy->Count(), 2);
}

// Code written against a model's condition, late-bound by name or by the interface's DISPIDs.
TEST_F(Expression, LateBoundCallsReachTheCopy) {
  // The numbers passed with the names are the DISPIDs used in the second round: 1
  // AddRelationalExpr, 2 Clear, 3 Text, 4 Parts. Callers bound to them break if they change.
  for (const bool byName : {true, false}) {
    SCOPED_TRACE(byName ? "by name" : "by DISPID");
    ComPtr<clsExpression> copy = clsExpression::Create();
    const Late late(copy.get(), byName);
    LateResult out;
    // The fourth argument is left out here, in the first part, because only a part with another
    // after it shows its logical operator. The OR given to the second part stays invisible.
    late.call(out, "AddRelationalExpr", 1,
              {platform::comtest::str("Age"), platform::comtest::i4(4), platform::comtest::str("18")});
    EXPECT_EQ(out.hr, S_OK);
    late.call(out, "AddRelationalExpr", 1,
              {platform::comtest::str("Country"), platform::comtest::i4(2), platform::comtest::str("UK"),
               platform::comtest::i4(2)});
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(late.getText("Text", 3), "Age >= 18 AND Country <> UK  ") << "logicalOp defaults to AND";
    late.get(out, "Parts", 4, {platform::comtest::i4(2)});
    ASSERT_EQ(out.hr, S_OK);
    ASSERT_EQ(out.value->vt, VT_DISPATCH);
    late.call(out, "Clear", 2);
    EXPECT_EQ(out.hr, S_OK);
    EXPECT_EQ(late.getText("Text", 3), "");
  }
}

}  // namespace
