#pragma once
// What the four constant pickers share: a fixed modal dialog with OK (the default button) and
// Cancel, a result that stays 2 until OK passes, and the one display sequence: shown over the
// owner, the owner repainted, the constant read from the controls whatever the result, the form
// unloaded.
#include <QDialog>
#include <cstdint>
#include <exception>
#include <string>

#include "editors/scripts/frmInsertConstantState.h"

class QBoxLayout;
class QPushButton;

class frmConstantPicker : public QDialog {
 public:
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  int32_t Result() const { return result_; }
  // The constant the controls stand for now.
  virtual std::string ConstantText() const = 0;

 protected:
  // escCancels: whether Esc presses Cancel.
  frmConstantPicker(QWidget* owner, const char* caption, bool escCancels);
  // The controls above the buttons go into Body(); the buttons are added by Finish().
  QBoxLayout* Body() const { return body_; }
  void Finish();
  // OK's check; false keeps the dialog open.
  virtual bool Accepts() { return true; }
  void keyPressEvent(QKeyEvent* event) override;

  template <class Form>
  static int32_t Run(QWidget* rParent, std::string& rNewConstant) {
    try {
      Form form(rParent);
      RunModal(form, rParent, rNewConstant);
      return form.Result();
    } catch (const std::exception& failure) {
      ReportFailure(failure);
      return 0;
    }
  }

 private:
  static void RunModal(frmConstantPicker& form, QWidget* rParent, std::string& rNewConstant);
  static void ReportFailure(const std::exception& failure);
  void cmdOK_Click();
  void cmdCancel_Click();

  QBoxLayout* body_ = nullptr;
  bool escCancels_;
  int32_t result_ = frmInsertConstantState::kCancel;
};
