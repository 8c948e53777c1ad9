/*
 * Runs the condition editor as a modal dialog and reports which button closed it. Display builds
 * the dialog on the stack; Run prepares the editor, blocks in the modal loop and writes the parts
 * back after OK. cmdDone_Click passes the answer to Run through result_, which Run resets to
 * Cancel beforehand. A standard exception from these steps ends in Run as an error dialog and a
 * Cancel result.
 */
#include "editors/conditions/frmConditionDialogs.h"

#include <QPushButton>
#include <exception>

#include "editors/IEditorsApplication.h"
#include "editors/conditions/ctlExpressionEditor.h"
#include "editors/conditions/frmConditionState.h"
#include "editors/modEditorErrors.h"
#include "platform/cursor.h"
#include "platform/msgbox.h"
#include "shell/clsWaitCursor.h"
#include "shell/modDebug.h"

frmConditionDialog::frmConditionDialog(QWidget* parent, const char* name, const char* caption) : QDialog(parent) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(QString::fromLatin1(caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  setFixedSize(448, 276);
  ctlEditor = new ctlExpressionEditor(this);
  ctlEditor->move(4, 4);
  const char* const captions[2] = {"OK", "Cancel"};
  for (int32_t index = 0; index < 2; ++index) {
    QPushButton* button = new QPushButton(QString::fromLatin1(captions[index]), this);
    button->setObjectName(QStringLiteral("cmdDone%1").arg(index));
    // Puts the buttons at x 276 and 362, 6 pixels apart, with 6 left to the right edge at 448.
    button->setGeometry(276 + index * 86, 242, 80, 26);
    button->setDefault(index == 0);
    // Keeps OK the default even when Cancel has the focus, so Enter still means OK.
    button->setAutoDefault(false);
    cmdDone[index] = button;
    connect(button, &QPushButton::clicked, this, [this, index] { cmdDone_Click(index); });
  }
}

void frmConditionDialog::cmdDone_Click(int32_t index) {
  result_ = frmConditionState::ResultOf(index);
  if (result_ == frmConditionState::kOK)
    accept();
  else
    reject();
}

int32_t frmConditionDialog::Run(QWidget* rParent, IFAExpression* rExpression, IEditorsApplication& application) {
  modDebug::DebugAssert(rExpression);
  result_ = frmConditionState::kCancel;
  try {
    // A null condition is answered as Cancel without opening the dialog.
    if (rExpression == nullptr) return result_;
    {
      // The inner block ends the wait cursor's life before the dialog appears.
      clsWaitCursor pointer;
      pointer.SetCursor(platform::mousepointer::kHourglass);
      frmConditionState::Prepare(ctlEditor->State(), *rExpression, application);
    }
    // Only "OK" sets the result: Esc and the close box leave it at Cancel.
    platform::msgbox::runModal(*this);
    if (rParent != nullptr) rParent->update();
    if (result_ == frmConditionState::kOK) frmConditionState::WriteBack(ctlEditor->State(), *rExpression);
    return result_;
  } catch (const std::exception& failure) {
    modEditorErrors::ShowUnknownError(failure);
    // Cancel is answered even when OK was pressed and the write-back then failed.
    return frmConditionState::kCancel;
  }
}

int32_t frmLinkCondition::Display(QWidget* rParent, IFAExpression* rExpression, IEditorsApplication& application) {
  frmLinkCondition form(rParent);
  return form.Run(rParent, rExpression, application);
}

int32_t frmScriptBlockCondition::Display(QWidget* rParent, IFAExpression* rExpression,
                                         IEditorsApplication& application) {
  frmScriptBlockCondition form(rParent);
  return form.Run(rParent, rExpression, application);
}
