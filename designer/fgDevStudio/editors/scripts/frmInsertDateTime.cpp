/*
 * Combines a calendar and a time field into one constant. Run shows the form and then calls
 * ConstantText(), which joins the two parts read from the controls, for example
 * "2001-03-07;21:05:30.000". Esc does not close this picker, as the constructor passes false.
 */
#include "editors/scripts/frmInsertDateTime.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QGroupBox>

int32_t frmInsertDateTime::Display(QWidget* rParent, std::string& rNewConstant) {
  return Run<frmInsertDateTime>(rParent, rNewConstant);
}

frmInsertDateTime::frmInsertDateTime(QWidget* owner) : frmConstantPicker(owner, "Insert Date / Time Constant", false) {
  auto* dateFrame = new QGroupBox(QStringLiteral("Date"), this);
  mvDateChooser = new QCalendarWidget(dateFrame);
  mvDateChooser->setObjectName(QStringLiteral("mvDateChooser"));
  (new QVBoxLayout(dateFrame))->addWidget(mvDateChooser);
  auto* timeFrame = new QGroupBox(QStringLiteral("Time"), this);
  // The field starts at the current time, taken once when the form is built; it does not run on
  // while the dialog is open.
  dtTimeChooser = new QTimeEdit(QTime::currentTime(), timeFrame);
  dtTimeChooser->setObjectName(QStringLiteral("dtTimeChooser"));
  dtTimeChooser->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  (new QVBoxLayout(timeFrame))->addWidget(dtTimeChooser);
  Body()->addWidget(dateFrame);
  Body()->addWidget(timeFrame);
  Finish();
}

std::string frmInsertDateTime::DateText() const {
  const QDate date = mvDateChooser->selectedDate();
  return frmInsertConstantState::DateText(date.year(), date.month(), date.day());
}

std::string frmInsertDateTime::TimeText() const {
  const QTime time = dtTimeChooser->time();
  // Milliseconds of the starting time are dropped here, so the text ends in ".000".
  return frmInsertConstantState::TimeText(time.hour(), time.minute(), time.second());
}

std::string frmInsertDateTime::ConstantText() const {
  return frmInsertConstantState::DateTimeText(DateText(), TimeText());
}
