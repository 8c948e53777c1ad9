#pragma once
// The date constant picker: a month calendar; Esc cancels.
#include "editors/scripts/frmConstantPicker.h"

class QCalendarWidget;

class frmInsertDate final : public frmConstantPicker {
 public:
  // 1 for OK, 2 for Cancel or the close box, 0 after a reported failure; rNewConstant gets the
  // date text whatever the result.
  static int32_t Display(QWidget* rParent, std::string& rNewConstant);

  explicit frmInsertDate(QWidget* owner);
  std::string ConstantText() const override;

  QCalendarWidget* mvDateChooser = nullptr;
};
