/*
 * Carries the course of a picker dialog that its derived forms share. A derived constructor fills
 * Body() and then calls Finish(), which sets the buttons below and fixes the size. RunModal shows
 * the form and reads the constant afterwards; this works because both button handlers only set the
 * result and hide the form, leaving its controls alive.
 */
#include "editors/scripts/frmConstantPicker.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/frmError.h"
#include "platform/msgbox.h"

frmConstantPicker::frmConstantPicker(QWidget* owner, const char* caption, bool escCancels)
    : QDialog(owner), escCancels_(escCancels) {
  setWindowTitle(QString::fromUtf8(caption));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  body_ = new QVBoxLayout;
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  cmdCancel->setAutoDefault(false);
  connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

void frmConstantPicker::Finish() {
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  layout->addLayout(buttons);
  layout->activate();
  // The size is fixed from the hint here, so controls added to Body() later would not enlarge the
  // dialog.
  setFixedSize(sizeHint());
}

void frmConstantPicker::keyPressEvent(QKeyEvent* event) {
  // Plain Esc is consumed even when it must not cancel; otherwise QDialog would reject and close
  // the dialog.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    if (escCancels_) cmdCancel->click();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void frmConstantPicker::cmdOK_Click() {
  if (!Accepts()) return;
  result_ = frmInsertConstantState::kOK;
  hide();
}

void frmConstantPicker::cmdCancel_Click() {
  result_ = frmInsertConstantState::kCancel;
  hide();
}

void frmConstantPicker::RunModal(frmConstantPicker& form, QWidget* rParent, std::string& rNewConstant) {
  platform::msgbox::runModal(form);
  if (rParent != nullptr) rParent->update();
  // Cancel overwrites the caller's string too, so callers must test the result before using it.
  rNewConstant = form.ConstantText();
}

void frmConstantPicker::ReportFailure(const std::exception& failure) { frmError::Display(1, 1024, failure.what()); }
