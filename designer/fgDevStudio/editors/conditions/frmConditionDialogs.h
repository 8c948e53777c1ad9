#pragma once
// The two small modal dialogs that host the condition editor: the condition of one outgoing link
// (opened by the page properties dialog on its link copy) and the condition of a report script
// block (opened by the script manager on the model's own condition). The given condition changes
// only on "OK".
#include <QDialog>
#include <cstdint>

#include "FGAUTOMODELLib.h"

class IEditorsApplication;
class QPushButton;
class ctlExpressionEditor;

class frmConditionDialog : public QDialog {
 public:
  ctlExpressionEditor* ctlEditor = nullptr;
  QPushButton* cmdDone[2] = {};

 protected:
  frmConditionDialog(QWidget* parent, const char* name, const char* caption);
  // 1 after "OK", 2 otherwise; a failure shows the error dialog and answers 2.
  int32_t Run(QWidget* rParent, IFAExpression* rExpression, IEditorsApplication& application);

 private:
  void cmdDone_Click(int32_t index);
  int32_t result_ = 2;
};

class frmLinkCondition final : public frmConditionDialog {
 public:
  static int32_t Display(QWidget* rParent, IFAExpression* rExpression, IEditorsApplication& application);

 private:
  explicit frmLinkCondition(QWidget* parent) : frmConditionDialog(parent, "frmLinkCondition", "Link Condition") {}
};

class frmScriptBlockCondition final : public frmConditionDialog {
 public:
  static int32_t Display(QWidget* rParent, IFAExpression* rExpression, IEditorsApplication& application);

 private:
  explicit frmScriptBlockCondition(QWidget* parent)
      : frmConditionDialog(parent, "frmScriptBlockCondition", "Script Condition") {}
};
