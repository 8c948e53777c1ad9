// Conditions decide the next page and which script blocks take part; their comparisons read the
// user variables of the request.
#include <gtest/gtest.h>

#include "CFSRequest.h"
#include "CWBHttpRequest.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFGExpression.h"
#include "IFGLink.h"
#include "IFGModel.h"
#include "UFGModelFactory.h"

namespace {

struct PartCase {
  std::vector<std::pair<std::string, std::string>> parameters;
  std::string variable;
  int32_t op;
  std::string literal;
  bool expected;
};

class ConditionsTest : public ::testing::TestWithParam<PartCase> {
 protected:
  FSTestRecorder recorder;
};

}  // namespace

TEST_P(ConditionsTest, ComparePart) {
  const PartCase& c = GetParam();
  FSTestContext context;
  context.parameters = c.parameters;
  CWBHttpRequest http(context);
  CFSRequest request(http);
  EXPECT_EQ(request.comparePart(c.variable, c.op, c.literal), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConditionsTest,
    ::testing::Values(
        // integers: every operator
        PartCase{{{"Age", "20"}}, "Age", 3, "17", true}, PartCase{{{"Age", "12"}}, "age", 3, "17", false},
        PartCase{{{"Age", "17"}}, "Age", 4, "17", true}, PartCase{{{"Age", "17"}}, "Age", 5, "17", false},
        PartCase{{{"Age", "16"}}, "Age", 6, "17", true}, PartCase{{{"Age", "17"}}, "Age", 1, "17", true},
        PartCase{{{"Age", "17"}}, "Age", 2, "17", false}, PartCase{{{"Age", "-3"}}, "Age", 5, "0", true},
        // 5.0 does not read as an integer: skipped, so not equal to 5
        PartCase{{{"n", "5.0"}}, "n", 1, "5", false}, PartCase{{{"n", "5.0"}}, "n", 2, "5", false},
        // numbers, exact equality
        PartCase{{{"w", "80.5"}}, "w", 4, "80.5", true}, PartCase{{{"w", "80.4"}}, "w", 4, "80.5", false},
        PartCase{{{"w", "5"}}, "w", 1, "5.0", true}, PartCase{{{"w", "abc"}}, "w", 2, "5.0", false},
        // strings: a quoted literal never reads as a number; case counts; bytes unsigned
        PartCase{{{"z", "05"}}, "z", 1, "\"5\"", false}, PartCase{{{"z", "5"}}, "z", 1, "\"5\"", true},
        PartCase{{{"r", "North"}}, "r", 1, "\"North\"", true}, PartCase{{{"r", "north"}}, "r", 1, "\"North\"", false},
        PartCase{{{"r", "ab"}}, "r", 5, "abc", true}, PartCase{{{"r", "\xc3\xa9"}}, "r", 3, "z", true},
        // absent variables: numbers never hold, strings compare the empty text
        PartCase{{}, "x", 2, "5", false}, PartCase{{}, "x", 1, "5.5", false}, PartCase{{}, "x", 2, "\"a\"", true},
        PartCase{{}, "x", 1, "\"\"", true},
        // a carried value counts when there is no fresh one, a fresh one hides it
        PartCase{{{"fgus_Age", "30"}}, "Age", 3, "17", true},
        PartCase{{{"fgus_Age", "30"}, {"Age", "3"}}, "Age", 3, "17", false},
        // any of several values
        PartCase{{{"L", "a"}, {"L", "b"}}, "L", 1, "b", true},
        // unknown operator
        PartCase{{{"Age", "20"}}, "Age", 7, "17", false}, PartCase{{{"r", "x"}}, "r", 0, "x", false}));

TEST(Conditions, PartsCombineLeftToRight) {
  FSTestRecorder recorder;
  IFGModel& model = UFGModelFactory::createModel();
  std::unique_ptr<IFGModel> owner(&model);
  IFGExpression& aOrBAndC = *model.addLink("P", "Q")->getCondition();
  aOrBAndC.addRelationalExpr("A", 1, "1", 2);
  aOrBAndC.addRelationalExpr("B", 1, "1", 1);
  aOrBAndC.addRelationalExpr("C", 1, "1", 1);
  IFGExpression& aAndBOrC = *model.addLink("P", "R")->getCondition();
  aAndBOrC.addRelationalExpr("A", 1, "1", 1);
  aAndBOrC.addRelationalExpr("B", 1, "1", 2);
  aAndBOrC.addRelationalExpr("C", 1, "1", 1);
  const IFGExpression& empty = *model.addLink("P", "S")->getCondition();

  struct Case {
    const char *a, *b, *c;
    bool orAnd, andOr;
  };
  for (const Case& k : {Case{"1", "1", "0", false, true}, Case{"1", "0", "0", false, false},
                        Case{"0", "1", "1", true, true}, Case{"0", "0", "1", false, true},
                        Case{"1", "0", "1", true, true}}) {
    FSTestContext context{{"A", k.a}, {"B", k.b}, {"C", k.c}};
    CWBHttpRequest http(context);
    CFSRequest request(http);
    EXPECT_EQ(request.evaluateCondition(aOrBAndC), k.orAnd) << k.a << k.b << k.c;
    EXPECT_EQ(request.evaluateCondition(aAndBOrC), k.andOr) << k.a << k.b << k.c;
    EXPECT_TRUE(request.evaluateCondition(empty));
  }
}
