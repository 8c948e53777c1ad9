#pragma once
// The time constant picker: a time-of-day picker set to now; Esc does nothing.
#include "editors/scripts/frmConstantPicker.h"

class QTimeEdit;

class frmInsertTime final : public frmConstantPicker {
 public:
  // As frmInsertDate::Display, with the time text.
  static int32_t Display(QWidget* rParent, std::string& rNewConstant);

  explicit frmInsertTime(QWidget* owner);
  std::string ConstantText() const override;

  QTimeEdit* dtTimeChooser = nullptr;
};
