#pragma once
// The verification results window: the findings of a verifier with an icon per severity, the
// context and the message, and each finding's help on request. Modeless after the verify command
// (its "Verify" button verifies the open model again); modal before a save that found something,
// where the buttons read "Save" and "Cancel". One shared form.
#include <QDialog>
#include <cstdint>
#include <memory>

#include "forms/controls/ImageList.h"
#include "shell/IDesignerEditors.h"

class IEditorsApplication;
class ListView;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class StatusBar;
class clsModelVerifier;
class clsResizeHandler;

class frmAppVerify final : public QDialog {
 public:
  static constexpr int32_t kSave = 1;
  static constexpr int32_t kCancel = 2;

  // rModelVerifier has run Verify; the form keeps its own copy of it. With bSaving the modal save
  // question: 1 for "Save", 2 for "Cancel", Esc or the close box; without, the window shows
  // modeless beside rParent and the call returns at once. A failure shows the error dialog and
  // answers 2.
  static int32_t Display(QWidget* rParent, IModelVerifier& rModelVerifier, bool bSaving,
                         IEditorsApplication& application);
  // The shared form while it is loaded, else null.
  static frmAppVerify* Loaded();

  QLabel* lblNote = nullptr;
  QLabel* lblErrors = nullptr;
  ListView* lvErrors = nullptr;
  QPushButton* cmdVerify = nullptr;
  QPushButton* cmdClose = nullptr;
  StatusBar* sbStatus = nullptr;
  QMenu* mnuRightClick = nullptr;
  QAction* mnuRightClickHelp = nullptr;
  ImageList imlIcons;

  ~frmAppVerify() override;

 protected:
  void reject() override;

 private:
  frmAppVerify(QWidget* parent, IEditorsApplication& application);
  void Form_Load();
  void Form_Unload();
  void cmdVerify_Click();
  void cmdClose_Click();
  void lvErrors_ColumnClick(int32_t index);
  void lvErrors_MouseUp(int32_t button, float x, float y);
  void lvErrors_DblClick();
  void mnuRightClickHelp_Click();
  void FillErrorList();
  void ShowErrorHelp();
  // Modal: hidden, which ends the showing; modeless: unloaded.
  void finish();

  std::unique_ptr<clsResizeHandler> resizeHandler_;
  std::unique_ptr<clsModelVerifier> verifier_;
  int32_t result_ = kCancel;
  bool saving_ = false;
  IEditorsApplication& application_;
  float lastDownX_ = -1;
  float lastDownY_ = -1;
};
