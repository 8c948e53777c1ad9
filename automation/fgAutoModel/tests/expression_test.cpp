// Conditions and their detached parts.
#include <climits>
#include <string>

#include "AutoModelTestSupport.h"

namespace fgautomodel {
namespace {

// Gives each test the empty condition of a new link from A to B, with the model's modified flag
// clear. Tests change the condition through its own interface, read the joined text back and watch
// the flag on the model, which shows whether a call reached the model or just a detached part.
class ExpressionTest : public AutoModelTest {
 protected:
  void SetUp() override {
    AutoModelTest::SetUp();
    ComPtr<IFALink> link = addLink("A", "B");
    ASSERT_EQ(link->get_Condition(condition.put()), S_OK);
    // Adding the link changed the model. Storing it here means that a flag seen later comes from
    // the test's own calls.
    clearModified();
  }
  void TearDown() override {
    // Released before the base class tears down, because the base expects each server object to be
    // gone by then.
    condition.reset();
    AutoModelTest::TearDown();
  }
  // Indexes start at 1. An index out of range also returns S_OK, with a null pointer, so callers
  // have to test the pointer as well.
  ComPtr<IFAExpressionPart> part(int32_t index) {
    ComPtr<IFAExpressionPart> out;
    EXPECT_EQ(condition->get_Parts(index, out.put()), S_OK) << index;
    return out;
  }
  static ComPtr<IFAExpressionPart> newPart() {
    ComPtr<IFAExpressionPart> out;
    EXPECT_EQ(CoCreateInstance(CLSID_FAExpressionPart, nullptr, CLSCTX_INPROC_SERVER, IID_IFAExpressionPart,
                               reinterpret_cast<void**>(out.put())),
              S_OK);
    return out;
  }

  ComPtr<IFAExpression> condition;
};

// Each part keeps the operator that links it to the part after it: x brings AND before y, and y
// brings OR before z. The AND given with z shows nowhere, as no part follows.
TEST_F(ExpressionTest, PartsJoinByTheOperatorOfThePartBefore) {
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("x"), efaEqual, Bstr("5"), efaAnd), S_OK);
  EXPECT_TRUE(modified());
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("y"), efaGreaterThanEqual, Bstr("10"), efaOr), S_OK);
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("z"), efaNotEqual, Bstr("no"), efaAnd), S_OK);
  EXPECT_EQ(read(condition.get(), &IFAExpression::get_Text), "x = 5 AND y >= 10 OR z <> no");
}

// The code 9 is accepted and stored when the part is added. It is refused when the text is built,
// where it would need a symbol, and reading the part still returns 9.
TEST_F(ExpressionTest, UnknownCodesAreStoredAndOnlyTheTextFails) {
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("x"), static_cast<FARelationalOp>(9), Bstr("5"), efaAnd), S_OK);
  EXPECT_TRUE(modified());
  clearModified();
  BSTR text = nullptr;
  EXPECT_EQ(condition->get_Text(&text), E_FAIL);
  // The call failed and may have left the pointer null, which SysFreeString accepts.
  SysFreeString(text);
  const ErrorRecord error = takeError();
  EXPECT_TRUE(startsWith(error.description, "CCOLogicException: CFGExpression line: ")) << error.description;
  EXPECT_EQ(error.guid, IID_IFAExpression);
  EXPECT_FALSE(modified());
  FARelationalOp stored = efaEqual;
  EXPECT_EQ(part(1)->get_relationalOp(&stored), S_OK);
  EXPECT_EQ(stored, 9);
}

TEST_F(ExpressionTest, PartsAreDetachedCopiesAndNothingOutOfRange) {
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("x"), efaLessThan, Bstr("5"), efaOr), S_OK);
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("y"), efaEqual, Bstr("1"), efaAnd), S_OK);
  clearModified();
  // With two parts the valid indexes are 1 and 2. The list takes the neighbours 0 and 3, a
  // negative index, and both ends of the 32-bit range, where careless index arithmetic would
  // overflow.
  for (int32_t outside : {0, 3, -1, INT32_MIN, INT32_MAX}) {
    // A non-null start value proves that get_Parts itself writes the null and doesn't just leave
    // the output alone.
    IFAExpressionPart* none = reinterpret_cast<IFAExpressionPart*>(0x1);
    EXPECT_EQ(condition->get_Parts(outside, &none), S_OK) << outside;
    EXPECT_EQ(none, nullptr) << outside;
  }
  ComPtr<IFAExpressionPart> first = part(1);
  ASSERT_TRUE(first);
  EXPECT_EQ(read(first.get(), &IFAExpressionPart::get_variable), "x");
  EXPECT_EQ(read(first.get(), &IFAExpressionPart::get_value), "5");
  FARelationalOp relational = efaEqual;
  FALogicalOp logical = efaAnd;
  EXPECT_EQ(first->get_relationalOp(&relational), S_OK);
  EXPECT_EQ(first->get_logicalOp(&logical), S_OK);
  EXPECT_EQ(relational, efaLessThan);
  EXPECT_EQ(logical, efaOr);
  // Writing to the copy must change neither the condition's text nor the model's flag.
  ASSERT_EQ(first->put_value(Bstr("99")), S_OK);
  EXPECT_EQ(read(condition.get(), &IFAExpression::get_Text), "x < 5 OR y = 1");
  EXPECT_FALSE(modified());
}

TEST_F(ExpressionTest, LogicalOperatorDefaultsToAndWhenLeftOut) {
  LateResult out;
  Late(condition.get(), true).call(out, "AddRelationalExpr", 1, {str("x"), i4(efaEqual), str("5")});
  ASSERT_EQ(out.hr, S_OK) << out.description;
  // An operator becomes visible in the text once another part follows, so y is added to reveal the
  // one that x received by default.
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("y"), efaEqual, Bstr("6"), efaAnd), S_OK);
  EXPECT_EQ(read(condition.get(), &IFAExpression::get_Text), "x = 5 AND y = 6");
}

TEST_F(ExpressionTest, ClearEmptiesAndMarksAlsoWhenEmpty) {
  // The condition is already empty, and Clear marks the model all the same.
  EXPECT_EQ(condition->Clear(), S_OK);
  EXPECT_TRUE(modified());
  ASSERT_EQ(condition->AddRelationalExpr(Bstr("x"), efaEqual, Bstr("5"), efaAnd), S_OK);
  clearModified();
  EXPECT_EQ(condition->Clear(), S_OK);
  EXPECT_TRUE(modified());
  EXPECT_EQ(read(condition.get(), &IFAExpression::get_Text), "");
}

TEST_F(ExpressionTest, NewPartHoldsEmptyStringsAndZeroCodes) {
  ComPtr<IFAExpressionPart> fresh = newPart();
  ASSERT_TRUE(fresh);
  BSTR text = nullptr;
  ASSERT_EQ(fresh->get_variable(&text), S_OK);
  // An empty value is returned as a real zero-length string, not as a null BSTR.
  EXPECT_NE(text, nullptr);
  EXPECT_EQ(take(text), "");
  EXPECT_EQ(read(fresh.get(), &IFAExpressionPart::get_value), "");
  FARelationalOp relational = efaEqual;
  FALogicalOp logical = efaOr;
  EXPECT_EQ(fresh->get_relationalOp(&relational), S_OK);
  EXPECT_EQ(fresh->get_logicalOp(&logical), S_OK);
  EXPECT_EQ(relational, 0);
  // Zero differs from the default of AddRelationalExpr, whose logicalOp is 1 when left out. A part
  // created on its own gets no such default.
  EXPECT_EQ(logical, 0);
  // The setter checks no range: zero, a large code and a negative one all come back as written.
  for (int32_t code : {0, 99, -7}) {
    EXPECT_EQ(fresh->put_relationalOp(static_cast<FARelationalOp>(code)), S_OK);
    EXPECT_EQ(fresh->get_relationalOp(&relational), S_OK);
    EXPECT_EQ(relational, code);
  }
  // A string is cut at its first NUL; a null one is stored as null and reads as empty.
  ASSERT_EQ(fresh->put_variable(Bstr(std::u16string(u"ab\0cd", 5))), S_OK);
  ASSERT_EQ(fresh->get_variable(&text), S_OK);
  // Five units went in, "ab", a NUL and "cd"; two are left.
  EXPECT_EQ(SysStringLen(text), 2u);
  SysFreeString(text);
  ASSERT_EQ(fresh->put_variable(nullptr), S_OK);
  EXPECT_EQ(read(fresh.get(), &IFAExpressionPart::get_variable), "");
  EXPECT_FALSE(modified()) << "a part is tied to no model";
}

}  // namespace
}  // namespace fgautomodel
