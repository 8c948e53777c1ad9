#pragma once
// The date-time constant picker: a month calendar and a time-of-day picker set to now; Esc does
// nothing.
#include "editors/scripts/frmConstantPicker.h"

class QCalendarWidget;
class QTimeEdit;

class frmInsertDateTime final : public frmConstantPicker {
 public:
  // As frmInsertDate::Display, with the date text, ";" and the time text.
  static int32_t Display(QWidget* rParent, std::string& rNewConstant);

  explicit frmInsertDateTime(QWidget* owner);
  std::string ConstantText() const override;
  std::string DateText() const;
  std::string TimeText() const;

  QCalendarWidget* mvDateChooser = nullptr;
  QTimeEdit* dtTimeChooser = nullptr;
};
