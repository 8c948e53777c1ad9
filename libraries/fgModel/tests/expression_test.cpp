/*
 * Checks how a condition stores its parts and turns them into text, and how a page keeps its
 * position and file name. The table test adds the parts of a case to the condition of a new link,
 * then compares getText with the expected text or expects an exception from CFGExpression.
 * Operators are judged when the text is made, not when a part is added, so a case can add bad ones
 * without failing early.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"

using fgtest::expectLogicException;
using fgtest::newModel;

namespace {

// The arguments of one addRelationalExpr call, in the order of that call.
struct Part {
  const char* variable;
  int32_t relationalOp;
  const char* value;
  int32_t logicalOp;
};

// One row of the table; line counts only when text is null, and is 0 otherwise.
struct TextCase {
  const char* title;
  std::vector<Part> parts;
  const char* text;  // null: getText throws
  int line;
};

class ExpressionText : public ::testing::TestWithParam<TextCase> {};

TEST_P(ExpressionText, Table) {
  const TextCase& c = GetParam();
  auto model = newModel();
  // Link ends need not name pages, so A and B are not added as pages first.
  IFGExpression* condition = model->addLink("A", "B")->getCondition();
  for (const Part& p : c.parts) {
    condition->addRelationalExpr(p.variable, p.relationalOp, p.value, p.logicalOp);
  }
  if (c.text == nullptr) {
    expectLogicException([&] { (void)condition->getText(); }, "CFGExpression", c.line);
    return;
  }
  EXPECT_EQ(c.text, condition->getText());
}

// Relational operators 1 to 6 read =, <>, >, >=, <, <=; logical 1 is AND and 2 is OR. A logical
// operator joins its part to the next one, so x 1 5 1 followed by y 4 10 2 gives "x = 5 AND y >=
// 10" and the final OR is not written. It is checked all the same, as LastLogical0 shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressionText,
    ::testing::Values(
        TextCase{"Empty", {}, "", 0},
        TextCase{"AndThenTrailingOr", {{"x", 1, "5", 1}, {"y", 4, "10", 2}}, "x = 5 AND y >= 10", 0},
        TextCase{"Single", {{"x", 2, "5", 1}}, "x <> 5", 0},
        TextCase{"AllOperators",
                 {{"a", 1, "1", 2}, {"b", 2, "2", 1}, {"c", 3, "3", 2}, {"d", 4, "4", 1},
                  {"e", 5, "5", 2}, {"f", 6, "6", 1}},
                 "a = 1 OR b <> 2 AND c > 3 OR d >= 4 AND e < 5 OR f <= 6", 0},
        TextCase{"CopiedWithoutQuotes", {{"Name Field", 1, "O'Neil \"x\"", 1}},
                 "Name Field = O'Neil \"x\"", 0},
        TextCase{"EmptyVariableAndValue", {{"", 1, "", 1}}, " = ", 0},
        TextCase{"Relational7", {{"x", 7, "5", 1}}, nullptr, 58},
        TextCase{"Relational0", {{"x", 0, "5", 1}}, nullptr, 58},
        TextCase{"RelationalInSecondPart", {{"x", 1, "5", 1}, {"y", -1, "5", 1}}, nullptr, 58},
        TextCase{"LastLogical0", {{"x", 1, "5", 0}}, nullptr, 68},
        TextCase{"Logical3", {{"x", 1, "5", 3}, {"y", 1, "5", 1}}, nullptr, 68},
        // The relational operator of a part is checked before its logical operator.
        TextCase{"BothBad", {{"x", 9, "5", 9}}, nullptr, 58}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Expression, PartsKeepTheirValuesAndOrder) {
  auto model = newModel();
  IFGExpression* condition = model->addLink("A", "B")->getCondition();
  condition->addRelationalExpr("x", 7, "5", 65535);  // not validated when added
  // 65535 must come back unchanged; a signed 16-bit field would return -1.
  condition->addRelationalExpr("y", 4, "10", 2);
  const IFGExpressionPart* first = condition->getPart(0);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("x", first->getVariable());
  EXPECT_EQ(7, first->getRelationalOp());
  EXPECT_EQ("5", first->getValue());
  EXPECT_EQ(65535, first->getLogicalOp());
  // The null already in the vector shows that getParts appends instead of replacing the contents.
  std::vector<IFGExpressionPart*> parts{nullptr};
  condition->getParts(parts);
  ASSERT_EQ(3u, parts.size());
  EXPECT_EQ(nullptr, parts[0]);
  EXPECT_EQ(first, parts[1]);
  EXPECT_EQ(condition->getPart(1), parts[2]);
}

// With one part, index 0 is the sole valid one; indexes on both sides of it give null, not an
// exception.
TEST(Expression, GetPartOutOfRangeIsNull) {
  auto model = newModel();
  IFGExpression* condition = model->addLink("A", "B")->getCondition();
  EXPECT_EQ(nullptr, condition->getPart(0));
  condition->addRelationalExpr("x", 1, "5", 1);
  EXPECT_EQ(nullptr, condition->getPart(-1));
  EXPECT_NE(nullptr, condition->getPart(0));
  EXPECT_EQ(nullptr, condition->getPart(1));
}

TEST(Expression, ClearRemovesAllParts) {
  auto model = newModel();
  IFGExpression* condition = model->getScriptMgr()->addBlock(0)->getCondition();
  condition->clear();  // nothing to clear
  EXPECT_EQ("", condition->getText());
  condition->addRelationalExpr("x", 1, "5", 1);
  condition->addRelationalExpr("y", 1, "6", 1);
  condition->clear();
  EXPECT_EQ(nullptr, condition->getPart(0));
  EXPECT_EQ("", condition->getText());
  // A leftover part would show up in front of this one, joined by an operator.
  condition->addRelationalExpr("z", 3, "0", 2);
  EXPECT_EQ("z > 0", condition->getText());
}

TEST(Page, HtmlFileKeepsTheNamesCase) {
  auto model = newModel();
  EXPECT_EQ("Order Form.htm", model->addPage("Order Form")->getHtmlFile());
}

TEST(Page, PositionsAreSigned16Bit) {
  auto model = newModel();
  IFGPage* page = model->addPage("P");
  page->setLeft(-5);
  // The two limits of the range are tried, as a narrower or unsigned type would change them.
  page->setTop(INT16_MIN);
  page->setDescription("about P");
  EXPECT_EQ(-5, page->getLeft());
  EXPECT_EQ(INT16_MIN, page->getTop());
  EXPECT_EQ("about P", page->getDescription());
  page->setTop(INT16_MAX);
  EXPECT_EQ(INT16_MAX, page->getTop());
}

}  // namespace
