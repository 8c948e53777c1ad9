/*
 * Runs a small dialog around a 24-hour time edit and turns the chosen time into constant text
 * through frmInsertConstantState::TimeText.
 */
#include "editors/scripts/frmInsertTime.h"

#include <QBoxLayout>
#include <QDateTimeEdit>

int32_t frmInsertTime::Display(QWidget* rParent, std::string& rNewConstant) {
  return Run<frmInsertTime>(rParent, rNewConstant);
}

frmInsertTime::frmInsertTime(QWidget* owner) : frmConstantPicker(owner, "Insert Time Constant", false) {
  dtTimeChooser = new QTimeEdit(QTime::currentTime(), this);
  dtTimeChooser->setObjectName(QStringLiteral("dtTimeChooser"));
  // The current time also carries milliseconds; neither the display nor ConstantText uses them.
  dtTimeChooser->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  Body()->addWidget(dtTimeChooser);
  Finish();
}

std::string frmInsertTime::ConstantText() const {
  const QTime time = dtTimeChooser->time();
  return frmInsertConstantState::TimeText(time.hour(), time.minute(), time.second());
}
