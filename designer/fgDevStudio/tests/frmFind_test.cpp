// The find dialog: the page-name pattern as a table, the search that moves on and wraps round,
// and the dialog offscreen beside an application over the real model server: the page scrolled
// into view at once and selected 300 ms later, what it says when nothing or a bad pattern is
// found, and what it keeps when it closes.
#include "forms/frmFind.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "dialogs_fixture.h"
#include "forms/clsFind.h"
#include "forms/frmError.h"
#include "model_fixture.h"

#include <QLabel>
#include <QTextEdit>

namespace {

using Names = std::vector<std::string>;

// The star stands for any run of characters, even none, the question mark for one character, # for
// one digit, and brackets for one of a set, negated by a leading exclamation mark. A mark inside
// brackets is taken literally, and so is a hyphen at the end of the set. The umlaut case shows
// that a character of two bytes counts as one. "*ss*ss*ssi" fails on "mississippi" because the
// name has only two pairs of s.
TEST(FindPattern, MarksMatchTheWholeName) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  };
  const Case cases[] = {
      {"orders", "orders", true},   {"orders", "order", false},  {"orders", "*ers", true},
      {"", "*", true},              {"ers", "*ers", true},       {"orders", "o*d*s", true},
      {"orders", "*x*", false},     {"page1", "page?", true},    {"page", "page?", false},
      {"page12", "page##", true},   {"pagex", "page#", false},   {"b", "[abc]", true},
      {"d", "[a-c]", false},        {"d", "[!a-c]", true},       {"b", "[!a-c]", false},
      {"-", "[a-]", true},          {"a*b", "a[*]b", true},      {"a?b", "a[?]b", true},
      {"Page", "page", false},      {"aXb", "a?b", true},        {"mississippi", "*ss*ss*pi", true},
      {"mississippi", "*ss*ss*ssi", false},                      {"page", "", false},
      {"", "", true},               {"äb", "?b", true},          {"page", "*[e]", true},
  };
  for (const Case& c : cases) EXPECT_EQ(clsFind::Like(c.text, c.pattern), c.matches) << c.text << " ~ " << c.pattern;
}

// With "x*[!" the text already differs at the x, and the empty text has nothing to compare, yet
// both must throw. The pattern is therefore judged as a whole, not just up to the first mismatch.
TEST(FindPattern, AMalformedPatternFailsWhateverTheText) {
  for (const char* pattern : {"[abc", "a[", "[z-a]", "x*[!"}) {
    EXPECT_THROW(clsFind::Like("anything", pattern), FindPatternError) << pattern;
    EXPECT_THROW(clsFind::Like("", pattern), FindPatternError) << pattern;
  }
}

TEST(FindSearch, TheFindCycleOverThreeMatches) {
  clsFind::FindState state;
  state.searchText = "*page";
  state.regularExpression = true;
  const Names pages = {"APage", "BPage", "Exit", "CPage"};
  Names found;
  // The state carries the last page found from call to call, which is what moves the search on.
  // After CPage, the last match, it wraps round to APage; Exit is passed over.
  for (int i = 0; i < 5; ++i) found.push_back(clsFind::FindNext(state, pages));
  EXPECT_EQ(found, (Names{"APage", "BPage", "CPage", "APage", "BPage"}));
}

TEST(FindSearch, AnOnlyMatchIsFoundAgainAndCaseCountsWhenAsked) {
  clsFind::FindState state;
  state.searchText = "orders";
  const Names pages = {"Entry", "Orders"};
  EXPECT_EQ(clsFind::FindNext(state, pages), "Orders");
  // The search goes on behind the last find, wraps round and ends at the same page, so a single
  // match is never reported as missing.
  EXPECT_EQ(clsFind::FindNext(state, pages), "Orders");
  state.matchCase = true;
  // An empty name means that nothing was found; here the case of the first letter differs.
  EXPECT_EQ(clsFind::FindNext(state, pages), "");
  state.searchText = "Orders";
  EXPECT_EQ(clsFind::FindNext(state, pages), "Orders");
  state.searchText = "";
  EXPECT_EQ(clsFind::FindNext(state, pages), "");
  // A page found before that is gone: the search starts at the first match.
  state.searchText = "*s";
  state.regularExpression = true;
  state.previousFound = "Removed";
  EXPECT_EQ(clsFind::FindNext(state, {"Bills", "Orders"}), "Bills");
  // A bad pattern fails even with no page to try it on.
  state.searchText = "[x";
  EXPECT_THROW(clsFind::FindNext(state, {}), FindPatternError);
}

// The application object as the find dialog sees it, over a real model; it notes each call and
// when it came.
class RecordingApplication final : public IFindApplication {
 public:
  explicit RecordingApplication(IFAModel* model) : model_(model) { clock.start(); }
  // The reference added here is the one the returned pointer gives up later; model_ itself holds
  // none, so the model must outlive this object.
  platform::ComPtr<IFAModel> Model() override {
    model_->AddRef();
    return platform::ComPtr<IFAModel>(model_);
  }
  void DeselectAllPages() override { note("deselect"); }
  void EnsurePageIsVisible(const std::string& page) override { note("visible " + page); }
  void SelectPage(const std::string& page) override { note("select " + page); }

  struct Call {
    std::string what;
    qint64 at;
  };
  std::vector<Call> calls;
  QElapsedTimer clock;
  // Leaves out the times so that a test can compare the order of calls alone.
  Names what() const {
    Names names;
    for (const Call& call : calls) names.push_back(call.what);
    return names;
  }

 private:
  void note(const std::string& what) { calls.push_back({what, clock.elapsed()}); }
  IFAModel* model_;
};

class FindDialog : public dialogtest::DialogTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
    ASSERT_NO_FATAL_FAILURE(registerModelServer());
    // The kept search is static and outlives each dialog, so without this a test would start with
    // the text and options of the one before.
    clsFind::KeptState() = {};
    // The model server was registered above because the app creates its model through it.
    // RecordingApplication comes last, as it borrows that model.
    app = std::make_unique<modeltest::App>(scratch_ / "app");
    app->page("Entry").page("Orders").page("OldOrders").page("Customers").page("Exit");
    application = std::make_unique<RecordingApplication>(app->model());
  }
  void TearDown() override {
    // The dialog works on *application, so it is closed and its events are handled while that
    // object still exists. The pointer is already null if a test closed the dialog itself.
    if (form) form->close();
    platform::test::processEvents();
    DialogTest::TearDown();
  }
  frmFind& open() {
    form = frmFind::Show(nullptr, *application);
    return *form;
  }
  void find(const QString& text) {
    form->txtFind->setText(text);
    QTest::mouseClick(form->cmdDone[0], Qt::LeftButton);
  }
  // Waits until the selection is the latest call, handling events meanwhile so that the dialog's
  // timer can fire.
  bool selected(const std::string& page) {
    return platform::test::waitUntil([&] {
      const Names calls = application->what();
      return !calls.empty() && calls.back() == "select " + page;
    });
  }

  std::unique_ptr<modeltest::App> app;
  std::unique_ptr<RecordingApplication> application;
  // A QPointer turns null when the dialog is deleted, which lets the tests see that it is really
  // gone.
  QPointer<frmFind> form;
};

TEST_F(FindDialog, TheFoundPageIsShownAtOnceAndSelectedLater) {
  open();
  EXPECT_FALSE(form->isModal()) << "the main window stays usable";
  find("ORDERS");
  ASSERT_GE(application->calls.size(), 2u);
  // Read straight after the click, before the timer had its turn, so the selection must still be
  // missing. "ORDERS" finds Orders because case is ignored by default, but not OldOrders, as the
  // whole name has to match.
  EXPECT_EQ(application->what(), (Names{"deselect", "visible Orders"}));
  ASSERT_TRUE(selected("Orders"));
  // Call 0 is the deselect, 1 the scrolling into view and 2 the selection, so this is the time
  // between the last two.
  const qint64 delay = application->calls[2].at - application->calls[1].at;
  EXPECT_GE(delay, frmFind::kSelectDelayMs);
  EXPECT_FALSE(form->rWaitTimer.isActive()) << "disarmed once it fired";
  shoot(*form, "frmFind.png");
}

TEST_F(FindDialog, APatternEndingFindsEachMatchInTurn) {
  open();
  form->chkRegularExpression->setChecked(true);
  Names shown;
  for (int i = 0; i < 3; ++i) {
    find("*ORDERS");
    ASSERT_FALSE(application->calls.empty());
    // The last call right after a search is the scrolling into view, since the selection waits for
    // its timer.
    shown.push_back(application->calls.back().what);
  }
  // The collection's order; the third search wraps round.
  const Names names = clsFind::PageNames(*app->model());
  Names matches;
  for (const std::string& name : names)
    if (name.ends_with("Orders")) matches.push_back("visible " + name);
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(shown, (Names{matches[0], matches[1], matches[0]}));
}

TEST_F(FindDialog, NothingFoundIsSaidWithTheSearchText) {
  open();
  find("");
  ASSERT_EQ(user_->boxes.size(), 1u);
  EXPECT_EQ(user_->boxes[0].text, "Page not found: []");
  EXPECT_EQ(user_->boxes[0].caption, "Fieldgate Developer Studio");
  // The style also holds the buttons, so the icon bits are masked out before comparing.
  EXPECT_EQ(user_->boxes[0].style & platform::msgbox::MB_ICONMASK, platform::msgbox::MB_ICONINFORMATION);
  form->chkMatchCase->setChecked(true);
  find("orders");
  ASSERT_EQ(user_->boxes.size(), 2u);
  EXPECT_EQ(user_->boxes[1].text, "Page not found: [orders]");
  // Each search clears the selection before it looks, and a failed one adds no further call.
  EXPECT_EQ(application->what(), (Names{"deselect", "deselect"})) << "the selection stays cleared";
}

TEST_F(FindDialog, AMalformedPatternShowsTheFindError) {
  std::string message, details;
  user_->formActions.push_back([&](QDialog& shown) {
    frmError& error = dialogtest::as<frmError>(shown);
    message = error.lblError->text().toStdString();
    details = error.rtfDetails->toPlainText().toStdString();
  });
  open();
  form->chkRegularExpression->setChecked(true);
  find("[Orders");
  EXPECT_EQ(user_->forms, Names{"Fieldgate Error"});
  EXPECT_EQ(message, "Find error");
  EXPECT_EQ(details, "Invalid pattern string");
  // A bad pattern is reported by the error dialog alone, without a "Page not found" box on top.
  EXPECT_TRUE(user_->boxes.empty());
}

TEST_F(FindDialog, ClosingKeepsTheSearchDropsThePendingSelectionAndStartsOver) {
  open();
  form->chkMatchCase->setChecked(true);
  form->chkRegularExpression->setChecked(true);
  find("*Orders");
  const std::string first = application->calls.back().what;
  // Makes sure a selection is really waiting; otherwise the cancel below would prove nothing.
  ASSERT_TRUE(form->rWaitTimer.isActive());
  QTest::mouseClick(form->cmdDone[1], Qt::LeftButton);  // Cancel while the selection is pending
  ASSERT_TRUE(platform::test::waitUntil([&] { return form.isNull(); }));
  // A selection that never comes has no condition to wait on: wait out twice the delay.
  QElapsedTimer waited;
  waited.start();
  // The wait handles events all the while, so a timer that survived the closing would fire and be
  // recorded.
  platform::test::waitUntil([&] { return waited.elapsed() > 2 * frmFind::kSelectDelayMs; });
  for (const auto& call : application->calls) EXPECT_FALSE(call.what.starts_with("select")) << call.what;

  open();
  EXPECT_EQ(form->txtFind->text(), "*Orders");
  // The whole text is selected, so typing replaces the old search at once.
  EXPECT_EQ(form->txtFind->selectedText(), "*Orders");
  EXPECT_TRUE(form->chkMatchCase->isChecked());
  EXPECT_TRUE(form->chkRegularExpression->isChecked());
  QTest::mouseClick(form->cmdDone[0], Qt::LeftButton);
  // The text and options are kept but not the last page found; otherwise this search would move on
  // to the second match.
  EXPECT_EQ(application->calls.back().what, first) << "the first match again";
  // Shown again while open: the same dialog.
  EXPECT_EQ(frmFind::Show(nullptr, *application), form.data());
}

}  // namespace
