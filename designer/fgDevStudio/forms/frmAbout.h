#pragma once
// The designer's about box: name, version, build date, the product's legal notices, and a button
// that starts the system information program when the machine has one.
#include <QDialog>

class QLabel;
class QPushButton;

class frmAbout : public QDialog {
 public:
  // A failure goes to the error dialog.
  static void Display(QWidget* rParent);

  explicit frmAbout(QWidget* owner);

  QLabel* imgAbout = nullptr;
  QLabel* lblAppName = nullptr;
  QLabel* lblVersion = nullptr;
  QLabel* lblDate = nullptr;
  QLabel* lblLegalCopyright = nullptr;
  QLabel* lblLegalTrademark = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdSystemInfo = nullptr;

  const std::string& SystemInfoPath() const { return systemInfoPath_; }

 private:
  void cmdSystemInfo_Click();

  std::string systemInfoPath_;
};
