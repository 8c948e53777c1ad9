#pragma once
// The new-application dialog: the name, the folder that will hold it (kept in step with the name)
// and the report to run. OK is refused while a check fails; nothing is created here.
#include <QDialog>
#include <array>
#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;

class frmNewApp : public QDialog {
 public:
  // 1 after OK (the strings take the dialog's values), 2 after Cancel, 0 when the dialog failed.
  static int32_t Display(QWidget* rParent, std::string& sApplicationName, std::string& sLocation,
                         std::string& sReportToRun);

  explicit frmNewApp(QWidget* owner);

  QLineEdit* txtAppName = nullptr;
  QLineEdit* txtAppFolder = nullptr;
  QPushButton* cmdBrowseForAppFolder = nullptr;
  QLineEdit* txtReportToRun = nullptr;
  QPushButton* cmdBrowseForReportToRun = nullptr;
  std::array<QPushButton*, 2> cmdDone{};

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void txtAppName_Change();
  void cmdBrowseForAppFolder_Click();
  void cmdBrowseForReportToRun_Click();
  void cmdDone_Click(int32_t index);

  int32_t result_ = 2;
  std::string previousName_;
};
