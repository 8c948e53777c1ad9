/*
 * Checks the debug helpers by catching both of their outputs: trace lines go to a sink that stores
 * them, and message boxes go to a scripted user that records them and gives the answers. The Trace
 * fixture installs the sink for each test and removes it afterwards. Expected lines are mostly
 * built with modDebug::TraceLine itself, so the exact layout is pinned down only in the TraceLine
 * test, and a change of format should fail there first.
 */
#include "shell/modDebug.h"

#include <gtest/gtest.h>

#include "designer_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/com.h"

namespace {

namespace mb = platform::msgbox;

class Trace : public designertest::ScriptedUser {
 protected:
  void SetUp() override {
    ScriptedUser::SetUp();
    // The sink captures this fixture, so TearDown must replace it with an empty one before lines_
    // is destroyed; a later trace would otherwise write into a dead object.
    modDebug::SetTraceSink([this](const std::string& line) { lines_.push_back(line); });
  }
  void TearDown() override {
    modDebug::SetTraceSink({});
    ScriptedUser::TearDown();
  }
  std::vector<std::string> lines_;
};

TEST(TraceLine, NameInTwelveColumnsThenArrowTextAndCrLf) {
  // Three letters are padded with nine spaces to reach twelve columns. A name of exactly twelve
  // gets no space before the arrow, and the longer one of seventeen is kept whole, not cut.
  EXPECT_EQ(modDebug::TraceLine("abc", "abc"), "abc         -->  abc\r\n");
  EXPECT_EQ(modDebug::TraceLine("fgwDevStudio", "x"), "fgwDevStudio-->  x\r\n");
  EXPECT_EQ(modDebug::TraceLine("aVeryLongFileName", ""), "aVeryLongFileName-->  \r\n");
}

TEST_F(Trace, LinesNameTheProgramsOwnFile) {
  modDebug::DebugTrace("Creating gUtility...");
  ASSERT_EQ(lines_.size(), 1u);
  // The first column is the name of the running test program, so renaming the test executable
  // changes this expectation.
  EXPECT_EQ(lines_[0], modDebug::TraceLine("fgwDevStudio_modDebug_test", "Creating gUtility..."));
}

TEST_F(Trace, BannerWithAGivenNameAndWithTheProgramsOwn) {
  const std::string dashes(53, '-');
  // A given name appears only in the middle line, after a space. The first column still shows the
  // program's own name.
  modDebug::DebugStart("Designer");
  modDebug::DebugStart();
  const std::string name = modDebug::ProgramName();
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        modDebug::TraceLine(name, dashes), modDebug::TraceLine(name, " Designer Debug Mode Started"),
                        modDebug::TraceLine(name, dashes), modDebug::TraceLine(name, dashes),
                        modDebug::TraceLine(name, " " + name + " Debug Mode Started"), modDebug::TraceLine(name, dashes)}));
}

// Each value in turn: whether the check fails, which traces and asks the assertion question.
TEST_F(Trace, AssertFailsForEmptyFalseNullAndZero) {
  VARIANT empty, null, error, falseValue, trueValue, emptyText, blankText, nothing, zero, number, noBounds, bounded;
  for (VARIANT* v : {&empty, &null, &error, &falseValue, &trueValue, &emptyText, &blankText, &nothing, &zero, &number,
                     &noBounds, &bounded})
    VariantInit(v);
  null.vt = VT_NULL;
  error.vt = VT_ERROR;
  falseValue.vt = trueValue.vt = VT_BOOL;
  falseValue.boolVal = VARIANT_FALSE;
  trueValue.boolVal = VARIANT_TRUE;
  emptyText.vt = blankText.vt = VT_BSTR;
  emptyText.bstrVal = platform::toBstr("");
  blankText.bstrVal = platform::toBstr(" ");
  nothing.vt = VT_DISPATCH;
  zero.vt = number.vt = VT_R8;
  // One half would become zero if the check turned it into an integer first, so this value shows
  // that the fraction counts.
  number.dblVal = 0.5;
  noBounds.vt = VT_ARRAY | VT_VARIANT;
  bounded.vt = VT_ARRAY | VT_VARIANT;
  bounded.parray = SafeArrayCreateVector(VT_VARIANT, 0, 2);

  // What counts for a pointer is whether it is null, not what it points to, so the address of a
  // zero passes.
  const int dummy = 0;
  // Plain C++ arguments come first, then the same ideas held in a VARIANT. A single blank counts
  // as text in both, and a negative number counts as true.
  const std::pair<std::function<void()>, bool> checks[] = {
      {[] { modDebug::DebugAssert(std::string()); }, true},
      {[] { modDebug::DebugAssert(std::string(" ")); }, false},
      {[] { modDebug::DebugAssert(""); }, true},
      {[] { modDebug::DebugAssert(0); }, true},
      {[] { modDebug::DebugAssert(0.0); }, true},
      {[] { modDebug::DebugAssert(-3); }, false},
      {[] { modDebug::DebugAssert(false); }, true},
      {[] { modDebug::DebugAssert(true); }, false},
      {[] { modDebug::DebugAssert(nullptr); }, true},
      {[] { modDebug::DebugAssert(static_cast<const IUnknown*>(nullptr)); }, true},
      {[&] { modDebug::DebugAssert(&dummy); }, false},
      {[] { modDebug::DebugAssert(platform::ComPtr<IUnknown>()); }, true},
      {[&] { modDebug::DebugAssert(empty); }, true},
      {[&] { modDebug::DebugAssert(null); }, true},
      {[&] { modDebug::DebugAssert(error); }, true},
      {[&] { modDebug::DebugAssert(falseValue); }, true},
      {[&] { modDebug::DebugAssert(trueValue); }, false},
      {[&] { modDebug::DebugAssert(emptyText); }, true},
      {[&] { modDebug::DebugAssert(blankText); }, false},
      {[&] { modDebug::DebugAssert(nothing); }, true},
      {[&] { modDebug::DebugAssert(zero); }, true},
      {[&] { modDebug::DebugAssert(number); }, false},
      {[&] { modDebug::DebugAssert(noBounds); }, true},
      {[&] { modDebug::DebugAssert(bounded); }, false},
  };
  for (size_t i = 0; i < std::size(checks); ++i) {
    // Both records are emptied before each check, so what is found afterwards belongs to that
    // check alone.
    lines_.clear();
    user_->boxes.clear();
    checks[i].first();
    // A check that holds must leave no trace line and show no box.
    if (!checks[i].second) {
      EXPECT_TRUE(lines_.empty()) << "check " << i;
      EXPECT_TRUE(user_->boxes.empty()) << "check " << i;
      continue;
    }
    // Stops the test here if no line came, since the next statement reads the first element.
    ASSERT_EQ(lines_.size(), 1u) << "check " << i;
    EXPECT_EQ(lines_[0], modDebug::TraceLine(modDebug::ProgramName(), "Debug Assert Failed"));
    ASSERT_EQ(user_->boxes.size(), 1u) << "check " << i;
    EXPECT_EQ(user_->boxes[0].caption, "Debug Assert Failed");
    EXPECT_EQ(user_->boxes[0].text,
              "Press Yes to debug the application.\r\nPress No to continue running the application");
    EXPECT_EQ(user_->boxes[0].style, mb::MB_ICONERROR | mb::MB_YESNO);
  }
  // These three own memory, two strings and one array; the other values hold nothing that needs
  // freeing.
  VariantClear(&emptyText);
  VariantClear(&blankText);
  VariantClear(&bounded);
}

TEST_F(Trace, EitherAnswerToTheAssertionGoesOn) {
  user_->answers = {mb::IDYES, mb::IDNO};
  modDebug::DebugAssert(false);
  modDebug::DebugAssert(0);
  // Two boxes show that the Yes to the first assertion returned control and the second was still
  // reached.
  EXPECT_EQ(user_->boxes.size(), 2u);
  EXPECT_FALSE(modDebug::DebuggerAttached());
}

}  // namespace
