#pragma once
// The find dialog: stays open beside the main window; each Find moves on to the next page whose
// name matches, scrolls it into view at once and selects it 300 ms later. The search text and
// options outlive the dialog.
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <string>

#include "FGAUTOMODELLib.h"
#include "platform/com/comptr.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

// What the find dialog uses of the application object.
class IFindApplication {
 public:
  virtual ~IFindApplication() = default;
  // The open model; never null.
  virtual platform::ComPtr<IFAModel> Model() = 0;
  virtual void DeselectAllPages() = 0;
  virtual void EnsurePageIsVisible(const std::string& pageName) = 0;
  virtual void SelectPage(const std::string& pageName) = 0;
};

class frmFind : public QDialog {
 public:
  // Shows the dialog without blocking its owner; the one already open is brought forward. It
  // deletes itself when closed.
  static frmFind* Show(QWidget* owner, IFindApplication& application);

  frmFind(QWidget* owner, IFindApplication& application);

  QLineEdit* txtFind = nullptr;
  QCheckBox* chkMatchCase = nullptr;
  QCheckBox* chkRegularExpression = nullptr;
  std::array<QPushButton*, 2> cmdDone{};
  // Selects the found page after the delay.
  QTimer rWaitTimer;

  static constexpr int kSelectDelayMs = 300;

 protected:
  void done(int result) override;

 private:
  void cmdFind_Click();
  void rWaitTimer_ThatTime();

  IFindApplication& application_;
  std::string found_;
  static inline QPointer<frmFind> open_;
};
