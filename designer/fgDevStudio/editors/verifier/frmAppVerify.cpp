/*
 * Shows a verifier's findings in one shared window, which either answers a save question or stays
 * open beside the designer. Display makes or reuses the form, gives it a copy of the verifier,
 * fills the list, and then runs it modally or just shows it. The saving_ flag decides what the
 * buttons do: they set result_ and end the modal run, or verify again and unload. Form_Load must
 * follow construction, because the icons, resizing and saved layout are set up there.
 */
#include "editors/verifier/frmAppVerify.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <any>
#include <exception>

#include "FGAUTOUTILITYLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/verifier/clsModelVerifier.h"
#include "forms/controls/ListView.h"
#include "forms/controls/ListViewState.h"
#include "forms/controls/StatusBar.h"
#include "editors/modEditorErrors.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/designerIcons.h"
#include "shell/Forms.h"
#include "shell/clsResizeHandler.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"

namespace {

// Positions in imlIcons, counted from 1 in the order Form_Load adds the images; the two must stay
// in step.
constexpr int32_t kErrorIcon = 1;
constexpr int32_t kWarningIcon = 2;
constexpr int32_t kHelpContext = 1;
constexpr int32_t kSaveCaption = 4000;
constexpr int32_t kCancelCaption = 4001;

// Returned by reference so that callers can also set or clear the pointer. It does not own the
// form.
frmAppVerify*& shared() {
  static frmAppVerify* form = nullptr;
  return form;
}

}  // namespace

frmAppVerify::frmAppVerify(QWidget* parent, IEditorsApplication& application)
    : QDialog(parent), application_(application) {
  setObjectName(QStringLiteral("frmAppVerify"));
  setWindowTitle(QStringLiteral("Verify Application"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(520, 300);

  lblNote = new QLabel(QStringLiteral("Note: Only applications with no errors can be deployed."), this);
  lblNote->setGeometry(8, 8, 504, 18);
  lblErrors = new QLabel(QStringLiteral("Errors and warnings:"), this);
  lblErrors->setGeometry(8, 30, 504, 18);

  lvErrors = new ListView(this);
  lvErrors->setObjectName(QStringLiteral("lvErrors"));
  lvErrors->setGeometry(8, 50, 504, 180);
  lvErrors->ColumnHeaders().Add("", 300);
  lvErrors->ColumnHeaders().Add("Context", 1800);
  lvErrors->ColumnHeaders().Add("Message", 5200);

  cmdVerify = new QPushButton(QStringLiteral("Verify"), this);
  cmdVerify->setObjectName(QStringLiteral("cmdVerify"));
  cmdVerify->setGeometry(344, 238, 80, 26);
  // Without this, Enter in the dialog could press the button.
  cmdVerify->setAutoDefault(false);
  cmdClose = new QPushButton(QStringLiteral("Close"), this);
  cmdClose->setObjectName(QStringLiteral("cmdClose"));
  cmdClose->setGeometry(432, 238, 80, 26);
  cmdClose->setAutoDefault(false);

  sbStatus = new StatusBar(this);
  sbStatus->setGeometry(0, 276, 520, 24);

  mnuRightClick = new QMenu(this);
  mnuRightClickHelp = mnuRightClick->addAction(QStringLiteral("Show Help"));

  connect(cmdVerify, &QPushButton::clicked, this, [this] { cmdVerify_Click(); });
  connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
  connect(mnuRightClickHelp, &QAction::triggered, this, [this] { mnuRightClickHelp_Click(); });
  lvErrors->addColumnClick([this](ColumnHeader& header) { lvErrors_ColumnClick(header.Index()); });
  // The double-click handler gets no coordinates, so the last press is remembered for it.
  lvErrors->addMouseDown([this](int32_t, int32_t, float x, float y) {
    lastDownX_ = x;
    lastDownY_ = y;
  });
  lvErrors->addMouseUp([this](int32_t button, int32_t, float x, float y) { lvErrors_MouseUp(button, x, y); });
  lvErrors->addDblClick([this] { lvErrors_DblClick(); });
}

frmAppVerify::~frmAppVerify() {
  // Covers a form destroyed without Form_Unload, for instance along with its parent, so that
  // Loaded does not hand out a dangling pointer.
  if (shared() == this) shared() = nullptr;
}

frmAppVerify* frmAppVerify::Loaded() { return shared(); }

int32_t frmAppVerify::Display(QWidget* rParent, IModelVerifier& rModelVerifier, bool bSaving,
                              IEditorsApplication& application) {
  frmAppVerify* form = shared();
  bool made = false;
  try {
    // Another implementation of IModelVerifier makes this cast throw before any form is made; the
    // caller then gets the error dialog and kCancel.
    const auto& source = dynamic_cast<const clsModelVerifier&>(rModelVerifier);
    if (form == nullptr) {
      form = new frmAppVerify(rParent, application);
      made = true;
      // Set before loading, because the failure path below unloads only the form that is
      // registered here.
      shared() = form;
      Forms::Load(*form);
      form->Form_Load();
    }
    if (rParent != nullptr) form->setWindowIcon(rParent->windowIcon());
    // Verifying again in the window works on this copy and leaves the caller's verifier as it was.
    form->verifier_ = std::make_unique<clsModelVerifier>(source);
    form->saving_ = bSaving;
    form->FillErrorList();
    // Has to follow FillErrorList, since the automatic width is measured from the rows present.
    platform::sendMessage(form->lvErrors->hWnd(), LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
    if (bSaving) {
      form->cmdVerify->setText(QString::fromStdString(modResources::LoadResString(kSaveCaption)));
      form->cmdVerify->setProperty("WhatsThisHelpID", 604);
      form->cmdClose->setText(QString::fromStdString(modResources::LoadResString(kCancelCaption)));
      // Only a button chooses "Save": Esc and the close box are "Cancel".
      form->result_ = kCancel;
      form->setModal(true);
      platform::msgbox::runModal(*form);
      // Read before the form is unloaded, after which it is not touched again. Unloading here also
      // means the save captions do not carry over to a later modeless showing.
      const int32_t result = form->result_;
      if (shared() == form) form->Form_Unload();
      if (rParent != nullptr) rParent->update();
      return result;
    }
    form->cmdVerify->setProperty("WhatsThisHelpID", 602);
    form->setModal(false);
    form->show();
    form->raise();
    return form->result_;
  } catch (const std::exception& failure) {
    // A window that could not be made ready does not stay.
    if ((bSaving || made) && form != nullptr && shared() == form) form->Form_Unload();
    modEditorErrors::ShowUnknownError(failure);
    return kCancel;
  }
}

void frmAppVerify::Form_Load() {
  resizeHandler_ = std::make_unique<clsResizeHandler>();
  resizeHandler_->setMinContainerHeight(3000);
  resizeHandler_->setMinContainerWidth(5000);
  resizeHandler_->ControlBehaviour(lvErrors, ecbSizeBoth);
  resizeHandler_->ControlBehaviour(cmdVerify, ecbMoveBoth);
  resizeHandler_->ControlBehaviour(cmdClose, ecbMoveBoth);
  resizeHandler_->Attach(platform::windowHandle(this));
  imlIcons.ListImages().Add(modResources::LoadResIcon(designerIcons::kError, 16));
  imlIcons.ListImages().Add(modResources::LoadResIcon(designerIcons::kWarning, 16));
  lvErrors->setSmallIcons(&imlIcons);
  // Restored last, over the size and column widths set in the constructor.
  clsSettings& settings = application_.Settings();
  settings.RestoreFormState(*this);
  ListViewState state(*lvErrors);
  settings.RestoreListViewState(state);
}

void frmAppVerify::Form_Unload() {
  resizeHandler_.reset();
  verifier_.reset();
  // Cleared before the settings are written, so Loaded already answers null then. A failure to
  // save the layout is reported but does not stop the unloading.
  if (shared() == this) shared() = nullptr;
  try {
    clsSettings& settings = application_.Settings();
    settings.SaveListViewState(ListViewState(*lvErrors));
    settings.SaveFormState(*this);
  } catch (const std::exception& failure) {
    modEditorErrors::ShowUnknownError(failure);
  }
  Forms::Unload(*this);
}

void frmAppVerify::finish() {
  if (saving_) {
    // Ends the modal run only; Display then reads result_ and unloads the form.
    done(result_ == kSave ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Form_Unload();
}

// Qt calls this for Esc and the close box, so both take the Close button's path. QDialog::done
// does not call reject, so finish cannot come back here.
void frmAppVerify::reject() { cmdClose_Click(); }

void frmAppVerify::cmdVerify_Click() {
  try {
    if (saving_) {
      // While saving, the button only answers the question and verifies nothing. The result must
      // be set before finish reads it.
      result_ = kSave;
      finish();
      return;
    }
    // When this throws, FillErrorList is skipped and the old rows stay in the list.
    verifier_->Verify(application_.Model().get(), application_.ModelFolder());
    FillErrorList();
  } catch (const std::exception& failure) {
    modEditorErrors::ShowUnknownError(failure);
  }
}

void frmAppVerify::cmdClose_Click() {
  result_ = kCancel;
  finish();
}

void frmAppVerify::lvErrors_ColumnClick(int32_t index) {
  // Columns count from 1 and sort keys from 0: Message, column 3, gets key 2, the same number as
  // its subitem.
  lvErrors->setSortKey(index - 1);
  lvErrors->setSorted(true);
}

void frmAppVerify::lvErrors_MouseUp(int32_t button, float x, float y) {
  // Releasing any button over empty space clears the selection; only button 2 over a row goes on
  // to the menu.
  ListItem* item = lvErrors->HitTest(x, y);
  if (item == nullptr) {
    lvErrors->setSelectedItem(nullptr);
    return;
  }
  if (button != 2) return;
  // The menu's help command works on the selected row, so the row under the pointer must be
  // selected first.
  if (lvErrors->SelectedItem() != item) lvErrors->setSelectedItem(item);
  // The position arrives in twips and Qt wants pixels: at 15 twips per pixel, 1500 becomes 100.
  const QPoint at(static_cast<int>(x) / platform::twipsPerPixelX(), static_cast<int>(y) / platform::twipsPerPixelY());
  mnuRightClick->popup(lvErrors->viewport()->mapToGlobal(at));
}

void frmAppVerify::lvErrors_DblClick() {
  // Without the hit test, a double-click on empty space could open help for a row selected
  // earlier.
  if (lvErrors->HitTest(lastDownX_, lastDownY_) != nullptr) ShowErrorHelp();
}

void frmAppVerify::mnuRightClickHelp_Click() { ShowErrorHelp(); }

void frmAppVerify::FillErrorList() {
  lvErrors->ListItems().Clear();
  for (const clsModelVerifyErrors::Finding& finding : verifier_->ModelErrors()) {
    // Any severity other than kError is shown as a warning.
    const bool error = finding->Severity == clsModelVerifyError::kError;
    // A blank sorts warnings after errors on the first column.
    ListItem& item = lvErrors->ListItems().Add("", error ? "" : " ", error ? kErrorIcon : kWarningIcon);
    // The row shares ownership, so its finding outlives a clearing of the verifier's collection.
    // ShowErrorHelp casts the tag back to exactly this type; storing another type would make that
    // cast throw.
    item.Tag() = finding;
    item.setSubItems(1, finding->Context);
    item.setSubItems(2, finding->ErrorText);
  }
}

void frmAppVerify::ShowErrorHelp() {
  try {
    ListItem* item = lvErrors->SelectedItem();
    if (item == nullptr) return;
    const auto finding = std::any_cast<clsModelVerifyErrors::Finding>(item->Tag());
    IComDlg& help = modGlobal::gComDlg();
    modAutomation::Check(help.put_hWnd(platform::windowHandle(this)));
    BSTR window = platform::toBstr("err");
    VARIANT_BOOL shown = VARIANT_FALSE;
    const HRESULT result = help.ShowHelp(kHelpContext, finding->HelpID, window, &shown);
    // Freed before the result is checked, so that a throw from Check does not leak the string.
    SysFreeString(window);
    modAutomation::Check(result);
  } catch (const std::exception& failure) {
    modEditorErrors::ShowUnknownError(failure);
  }
}
