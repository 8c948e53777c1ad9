#pragma once
// The interval constant picker: days, hours, minutes, seconds and milliseconds in five
// digits-only boxes, checked on OK; Esc cancels.
#include "editors/scripts/frmConstantPicker.h"

class QLineEdit;

class frmInsertInterval final : public frmConstantPicker {
 public:
  // As frmInsertDate::Display, with the interval text.
  static int32_t Display(QWidget* rParent, std::string& rNewConstant);

  explicit frmInsertInterval(QWidget* owner);
  std::string ConstantText() const override;

  QLineEdit* txtDays = nullptr;
  QLineEdit* txtHours = nullptr;
  QLineEdit* txtMinutes = nullptr;
  QLineEdit* txtSeconds = nullptr;
  QLineEdit* txtMilliseconds = nullptr;

 protected:
  // The first failing box takes the focus with its text selected, and message 1052 is shown.
  bool Accepts() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  frmInsertConstantState::IntervalTexts Texts() const;
  QLineEdit* Box(int index) const;
};
