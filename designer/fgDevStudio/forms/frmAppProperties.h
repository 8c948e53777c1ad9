#pragma once
// The application properties dialog: the open model's description and report to run, written
// into the model by OK, and its counts of pages, links, scripts and dynamos.
#include <QDialog>
#include <array>
#include <cstdint>

class IFAModel;
class ListView;
class QLineEdit;
class QPushButton;
class RichTextBox;

class frmAppProperties : public QDialog {
 public:
  // A failure goes to the error dialog.
  static void Display(QWidget* rParent, IFAModel& model);

  frmAppProperties(QWidget* owner, IFAModel& model);

  RichTextBox* txtDescription = nullptr;
  QLineEdit* txtReportToRun = nullptr;
  QPushButton* cmdBrowseForReportToRun = nullptr;
  ListView* lvStatistics = nullptr;
  std::array<QPushButton*, 2> cmdDone{};

 private:
  void Form_Load();
  void AddStatistics();
  void cmdBrowseForReportToRun_Click();
  void cmdDone_Click(int32_t index);

  IFAModel& model_;
};
