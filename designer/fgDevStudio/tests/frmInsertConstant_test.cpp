// The four constant pickers: the texts they build and the interval's checks without a display,
// then the dialogs offscreen with a scripted user.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "designer_fixture.h"
#include "editors/scripts/frmInsertConstantState.h"
#include "editors/scripts/frmInsertDate.h"
#include "editors/scripts/frmInsertDateTime.h"
#include "editors/scripts/frmInsertInterval.h"
#include "editors/scripts/frmInsertTime.h"
#include "forms/frmError.h"
#include "platform/qtapplication.h"

namespace {

using State = frmInsertConstantState;
using Boxes = State::IntervalTexts;

// ---- without a display

TEST(frmInsertConstantState, DateAndTimeTexts) {
  // Month and day are padded to two digits but the year is written as it is: 3 becomes 03, while
  // year 987 in the third check stays three characters long.
  EXPECT_EQ(State::DateText(2001, 3, 7), "2001-03-07");
  EXPECT_EQ(State::DateText(2000, 1, 1), "2000-01-01");
  EXPECT_EQ(State::DateText(987, 12, 31), "987-12-31");
  // TimeText receives no milliseconds, so its last group is the fixed .000 that gives the text the
  // same shape as an interval's.
  EXPECT_EQ(State::TimeText(21, 5, 30), "21:05:30.000");
  EXPECT_EQ(State::TimeText(0, 0, 0), "00:00:00.000");
  EXPECT_EQ(State::DateTimeText(State::DateText(2001, 3, 7), State::TimeText(21, 5, 30)), "2001-03-07;21:05:30.000");
}

// The boxes stand in the order days, hours, minutes, seconds, milliseconds. Days are copied as
// typed, so 007 stays 007. The next three are padded to two digits and milliseconds to three, so 7
// becomes 07 and 09 becomes 009.
TEST(frmInsertConstantState, IntervalTexts) {
  const std::pair<Boxes, std::string> cases[] = {
      {{"2", "3", "4", "5", "6"}, "2;03:04:05.006"},
      {{"0", "0", "0", "0", "0"}, "0;00:00:00.000"},
      {{"007", "7", "08", "0", "09"}, "007;07:08:00.009"},
      {{"999", "23", "59", "59", "999"}, "999;23:59:59.999"},
  };
  for (const auto& [boxes, text] : cases) EXPECT_EQ(State::IntervalText(boxes), text) << text;
}

// The result is the index of one box, or -1 when all five pass. The limits are inclusive: 999
// days, 23 hours, 59 minutes, 59 seconds and 999 milliseconds pass, and one more in a box fails
// it. Empty text and text such as 1x fail as well.
TEST(frmInsertConstantState, TheFirstFailingIntervalBoxInCheckingOrder) {
  const std::pair<Boxes, int> cases[] = {
      {{"999", "23", "59", "59", "999"}, -1},
      {{"0", "24", "0", "0", "0"}, State::kHours},
      {{"0", "0", "60", "0", "0"}, State::kMinutes},
      {{"0", "0", "0", "60", "0"}, State::kSeconds},
      {{"0", "0", "0", "0", "1000"}, State::kMilliseconds},
      {{"1000", "0", "0", "0", "0"}, State::kDays},
      {{"0", "", "0", "0", "0"}, State::kHours},
      {{"", "0", "0", "0", "0"}, State::kDays},
      {{"0", "1x", "0", "0", "0"}, State::kHours},
      // Several fail: hours before minutes before seconds before milliseconds before days.
      {{"", "24", "60", "60", ""}, State::kHours},
      {{"", "0", "60", "60", ""}, State::kMinutes},
      {{"", "0", "0", "0", ""}, State::kMilliseconds},
  };
  // The five texts are printed with bars between them so that an empty box can still be seen in a
  // failure message.
  for (const auto& [boxes, failing] : cases)
    EXPECT_EQ(State::FirstInvalidIntervalBox(boxes), failing)
        << boxes[0] << "|" << boxes[1] << "|" << boxes[2] << "|" << boxes[3] << "|" << boxes[4];
}

// ---- the dialogs, offscreen

class Pickers : public designertest::ScriptedUser {
 protected:
  static void shoot(QWidget& form, const char* name) {
    form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name));
  }
  // The cast doubles as a check that the dialog on screen is the expected picker. It uses EXPECT
  // because ASSERT can only leave a function that returns void.
  template <class Form>
  static Form& as(QDialog& form) {
    auto* picker = dynamic_cast<Form*>(&form);
    EXPECT_NE(picker, nullptr);
    return *picker;
  }
  // Actions are queued before Display is called, because Display does not return until its dialog
  // has closed. Each dialog shown takes the next action, so the queue must follow the order in
  // which dialogs open.
  void then(std::function<void(QDialog&)> action) { user_->formActions.push_back(std::move(action)); }
  QWidget owner_;
};

TEST_F(Pickers, DateOkGivesTheChosenDate) {
  then([](QDialog& form) {
    auto& date = as<frmInsertDate>(form);
    EXPECT_EQ(form.windowTitle(), "Insert Date Constant");
    date.mvDateChooser->setSelectedDate(QDate(2000, 1, 1));
    shoot(form, "frmInsertDate.png");
    date.cmdOK->click();
  });
  std::string constant;
  // Display returns 1 for OK and 2 for the other ways out, and hands the text back through its
  // second argument.
  EXPECT_EQ(frmInsertDate::Display(&owner_, constant), 1);
  EXPECT_EQ(constant, "2000-01-01");
}

// Two dialogs share one queue here: the first action belongs to the time picker and the second to
// the date and time picker, so the two Display calls below must keep that order.
TEST_F(Pickers, TimeAndDateTimeOkGiveTheChosenTexts) {
  then([](QDialog& form) {
    auto& time = as<frmInsertTime>(form);
    // The picker opens at the time of day.
    EXPECT_LE(std::abs(time.dtTimeChooser->time().secsTo(QTime::currentTime())), 5);
    time.dtTimeChooser->setTime(QTime(0, 0, 0));
    shoot(form, "frmInsertTime.png");
    time.cmdOK->click();
  });
  then([](QDialog& form) {
    auto& both = as<frmInsertDateTime>(form);
    both.mvDateChooser->setSelectedDate(QDate(2001, 3, 7));
    both.dtTimeChooser->setTime(QTime(21, 5, 30));
    shoot(form, "frmInsertDateTime.png");
    both.cmdOK->click();
  });
  std::string time;
  std::string both;
  EXPECT_EQ(frmInsertTime::Display(&owner_, time), 1);
  EXPECT_EQ(time, "00:00:00.000");
  EXPECT_EQ(frmInsertDateTime::Display(&owner_, both), 1);
  EXPECT_EQ(both, "2001-03-07;21:05:30.000");
  EXPECT_EQ(user_->forms, (std::vector<std::string>{"Insert Time Constant", "Insert Date / Time Constant"}));
}

// Cancel, the close box and Esc where it cancels give 2; Esc leaves the time pickers open.
TEST_F(Pickers, CancelCloseAndEscape) {
  using Display = int32_t (*)(QWidget*, std::string&);
  // The Display functions share one signature, so a plain function pointer lets the same three
  // rounds run over the four pickers.
  struct Case {
    const char* name;
    Display display;
    bool escCancels;
  };
  const Case cases[] = {{"date", &frmInsertDate::Display, true},
                        {"time", &frmInsertTime::Display, false},
                        {"date-time", &frmInsertDateTime::Display, false},
                        {"interval", &frmInsertInterval::Display, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // cmdCancel is reached through frmConstantPicker, the type the four dialogs have in common, so
    // this action needs no knowledge of which picker is open.
    then([](QDialog& form) { dynamic_cast<frmConstantPicker&>(form).cmdCancel->click(); });
    then([](QDialog& form) { form.close(); });
    // Capturing c by reference works because the action runs inside this pass of the loop, during
    // the third Display call. A time picker is still visible when the action ends, yet its round
    // must also give 2.
    then([&](QDialog& form) {
      QTest::keyClick(&form, Qt::Key_Escape);
      EXPECT_EQ(form.isVisible(), !c.escCancels);
    });
    // One round for each queued action: 0 presses Cancel, 1 closes the window, 2 presses Esc.
    for (int round = 0; round < 3; ++round) {
      // The starting text is a marker. Display must write to the string even when nothing was
      // chosen, so a caller cannot count on its old value surviving a cancel.
      std::string constant = "untouched";
      EXPECT_EQ(c.display(&owner_, constant), 2) << round;
      EXPECT_NE(constant, "untouched");
    }
  }
}

TEST_F(Pickers, IntervalBoxesTakeDigitsOnly) {
  then([](QDialog& form) {
    auto& interval = as<frmInsertInterval>(form);
    EXPECT_EQ(interval.ConstantText(), "0;00:00:00.000");
    // With the old 0 selected, the first accepted key replaces it. Of a0-07x the letters and the
    // minus sign are dropped, which leaves 0, 0 and 7.
    interval.txtDays->selectAll();
    QTest::keyClicks(interval.txtDays, "a0-07x");
    EXPECT_EQ(interval.txtDays->text(), "007");
    interval.txtHours->selectAll();
    QTest::keyClicks(interval.txtHours, "7");
    shoot(form, "frmInsertInterval.png");
    interval.cmdOK->click();
  });
  std::string constant;
  EXPECT_EQ(frmInsertInterval::Display(&owner_, constant), 1);
  EXPECT_EQ(constant, "007;07:00:00.000");
}

// Two dialogs are nested here. The first action presses OK, which opens the error dialog, and the
// second action runs inside that click and closes it. Only then does the first action go on, with
// the picker still open.
TEST_F(Pickers, AnInvalidIntervalIsRefusedWithTheFailingBoxSelected) {
  std::string message;
  then([&](QDialog& form) {
    auto& interval = as<frmInsertInterval>(form);
    // Minutes and seconds are both out of range. Minutes are checked first, so that is the box
    // which must get the focus and have its text selected, ready to be typed over.
    interval.txtMinutes->setText("60");
    interval.txtSeconds->setText("60");
    interval.cmdOK->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), interval.txtMinutes);
    EXPECT_EQ(interval.txtMinutes->selectedText(), "60");
    interval.txtMinutes->setText("59");
    interval.txtSeconds->setText("59");
    interval.cmdOK->click();
  });
  then([&](QDialog& form) {
    message = dynamic_cast<frmError&>(form).lblError->text().toStdString();
    shoot(form, "frmInsertInterval_refused.png");
    // Accepting the error dialog lets the click on the picker's OK button return.
    form.accept();
  });
  std::string constant;
  EXPECT_EQ(frmInsertInterval::Display(&owner_, constant), 1);
  EXPECT_EQ(constant, "0;00:59:59.000");
  EXPECT_EQ(message, "The interval is not valid. ");
  // The titles are recorded in opening order. Two entries show that the second OK, with 59 and 59,
  // was accepted without another error.
  EXPECT_EQ(user_->forms, (std::vector<std::string>{"Insert Interval", "Fieldgate Error"}));
}

}  // namespace
