// The detached link over the real model server.
#include "editors/conditions/clsLink.h"

#include <gtest/gtest.h>

#include "designer_fixture.h"
#include "modelservers_fixture.h"

namespace {

using modeltest::App;
using platform::ComPtr;
using platform::comtest::Late;

class Link : public modeltest::ModelServers {
 protected:
  Link() : ModelServers("fg_link") {}
};

std::string textOf(IFAExpression* expression) {
  // A failing call is reported as a test failure here, so callers compare only the text.
  BSTR text = nullptr;
  EXPECT_EQ(expression->get_Text(&text), S_OK);
  return platform::comtest::take(text);
}

TEST_F(Link, ANewLinkHoldsNothing) {
  ComPtr<clsLink> link = clsLink::Create();
  EXPECT_EQ(link->FromPage, "");
  // The condition is null, not an empty expression, until one is set or cloned. The COM getter
  // still returns S_OK, so callers must test the pointer.
  EXPECT_FALSE(link->Condition());
  ComPtr<IFAExpression> condition;
  EXPECT_EQ(link->get_Condition(condition.put()), S_OK);
  EXPECT_FALSE(condition);
}

TEST_F(Link, ACloneOfAModelLinkIsIndependentOfTheModel) {
  App app(root_ / "app");
  app.page("Orders").page("Thanks");
  ComPtr<IFALink> model = app.addLink("Orders", "Thanks", {{"Total", 3, "100"}});
  ComPtr<clsLink> copy = clsLink::Create();
  copy->Clone(*model.get());
  EXPECT_EQ(copy->FromPage, "Orders");
  EXPECT_EQ(copy->ToPage, "Thanks");
  // The copy's text ends with two blanks, which the model's own text further down does not have.
  EXPECT_EQ(copy->Condition()->Text(), "Total > 100  ");

  ComPtr<IFAExpression> modelCondition;
  ASSERT_EQ(model->get_Condition(modelCondition.put()), S_OK);
  // Adding to the copy must leave the model's text alone, and clearing the model must leave the
  // copy's two parts. Together they show independence in both directions.
  copy->Condition()->AddRelationalExpr("Items", 1, "2", 1);
  EXPECT_EQ(textOf(modelCondition.get()), "Total > 100");
  ASSERT_EQ(modelCondition->Clear(), S_OK);
  EXPECT_EQ(copy->Condition()->Text(), "Total > 100 AND Items = 2  ");
}

TEST_F(Link, TheConditionSetterMakesANewListOfTheSameParts) {
  ComPtr<clsExpression> source = clsExpression::Create();
  source->AddRelationalExpr("a", 1, "1", 1);
  ComPtr<clsLink> link = clsLink::Create();
  link->Condition(*source.get());
  // The link makes an expression of its own, so the pointer given in is not the one handed out.
  EXPECT_NE(link->Condition().get(), source.get());

  source->AddRelationalExpr("b", 1, "2", 1);
  // The part added to the source after the setter ran does not reach the link: the list was taken
  // over at that moment.
  EXPECT_EQ(link->Condition()->Count(), 1);
  // The part objects themselves are shared, so a new value set through the source shows in the
  // link's text.
  ASSERT_EQ(source->Parts(1)->put_value(platform::comtest::Bstr("9")), S_OK);
  EXPECT_EQ(link->Condition()->Text(), "a = 9  ") << "a shared part";
  EXPECT_EQ(source->Clear(), S_OK);
  EXPECT_EQ(link->Condition()->Count(), 1);
}

// A copy stands where a model link does: cloned from another copy and read late-bound.
TEST_F(Link, ACopyIsALink) {
  ComPtr<clsLink> first = clsLink::Create();
  first->FromPage = "Entry";
  first->ToPage = "Exit";
  ComPtr<clsExpression> condition = clsExpression::Create();
  condition->AddRelationalExpr("x", 2, "1", 1);
  first->Condition(*condition.get());

  ComPtr<clsLink> second = clsLink::Create();
  // Clone takes a copy as readily as a model link, and the condition becomes a new object here
  // too.
  second->Clone(*first.get());
  EXPECT_EQ(second->ToPage, "Exit");
  EXPECT_EQ(second->Condition()->Text(), "x <> 1  ");
  EXPECT_NE(second->Condition().get(), first->Condition().get());

  // FromPage, ToPage and Condition answer to the DISPIDs 1, 2 and 3 as well as to their names.
  for (const bool byName : {true, false}) {
    const Late late(second.get(), byName);
    EXPECT_EQ(late.getText("FromPage", 1), "Entry");
    EXPECT_EQ(late.getText("ToPage", 2), "Exit");
    platform::comtest::LateResult out;
    late.get(out, "Condition", 3);
    ASSERT_EQ(out.value->vt, VT_DISPATCH);
    // The condition comes back as a dispatch object, so a late-bound caller can go on to its Text
    // in the same way.
    EXPECT_EQ(Late(out.value->pdispVal, byName).getText("Text", 3), "x <> 1  ");
  }
}

}  // namespace
