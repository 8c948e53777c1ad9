/*
 * Offers a calendar whose selected day becomes the constant; Run builds the form, shows it and
 * reads ConstantText() after it is hidden.
 */
#include "editors/scripts/frmInsertDate.h"

#include <QBoxLayout>
#include <QCalendarWidget>

int32_t frmInsertDate::Display(QWidget* rParent, std::string& rNewConstant) {
  return Run<frmInsertDate>(rParent, rNewConstant);
}

frmInsertDate::frmInsertDate(QWidget* owner) : frmConstantPicker(owner, "Insert Date Constant", true) {
  mvDateChooser = new QCalendarWidget(this);
  mvDateChooser->setObjectName(QStringLiteral("mvDateChooser"));
  Body()->addWidget(mvDateChooser);
  // Must follow the calendar's insertion, because Finish() fixes the dialog's size.
  Finish();
}

std::string frmInsertDate::ConstantText() const {
  const QDate date = mvDateChooser->selectedDate();
  return frmInsertConstantState::DateText(date.year(), date.month(), date.day());
}
