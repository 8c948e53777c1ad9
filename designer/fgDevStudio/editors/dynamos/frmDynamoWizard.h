#pragma once
// "Dynamo Wizard": a dynamo in eight pages (name, style, connection, table, then the HTML control
// or the HTML table's columns, and a summary) over clsDynamoWizardLogic; Finish adds it to the
// open model. Only the buttons move between pages.
#include <QDialog>
#include <cstdint>
#include <string>

#include "editors/dynamos/clsDynamoWizardLogic.h"

class IDispatch;
class IEditorsApplication;
class IMetaDataCache;
class ListView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class RichTextBox;

class frmDynamoWizard final : public QDialog {
 public:
  using Page = clsDynamoWizardLogic::Page;

  // 1 when a dynamo was added to the model, its name then in NewDynamoName; else 2 with the
  // model and NewDynamoName unchanged.
  static int32_t Display(QWidget* rParent, IEditorsApplication& application, IMetaDataCache& cache,
                         std::string& NewDynamoName);

  frmDynamoWizard(QWidget* owner, IEditorsApplication& application, IMetaDataCache& cache);

  Page CurrentPage() const { return page_; }

  QTabWidget* tabWizard = nullptr;
  QPushButton* cmdHelp = nullptr;
  QPushButton* cmdCancel = nullptr;
  QPushButton* cmdBack = nullptr;
  QPushButton* cmdNext = nullptr;
  QLineEdit* txtDynamoName = nullptr;
  QRadioButton* optDynType[5] = {};
  QTabWidget* tabPreview = nullptr;
  QComboBox* cmbDsDSN = nullptr;
  QPushButton* cmdODBCAdmin = nullptr;
  QLineEdit* txtDsUserID = nullptr;
  QLineEdit* txtDsPassword = nullptr;
  QLabel* lblDsConnectString = nullptr;
  QLineEdit* txtDsConnectString = nullptr;
  QTreeWidget* tvwDsTables = nullptr;
  QCheckBox* chkSelectDistinct = nullptr;
  QLineEdit* txtHTMLControlName = nullptr;
  QComboBox* cmbHTMLControlValue = nullptr;
  QComboBox* cmbHTMLControlDisplay = nullptr;
  ListView* lvwHTMLTableColumns = nullptr;
  QPushButton* cmdHTMLTableRenameTitle = nullptr;
  QPushButton* cmdHTMLTableColMove[2] = {nullptr, nullptr};
  RichTextBox* rtfSummary = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* AddPage(const char* caption, const char* instruction, bool large = false);
  void ShowPage(Page page);
  // The answers of the controls into the logic.
  clsDynamoWizardLogic Answers() const;
  bool ValidatePage();
  bool ValidateConnection();
  void InitPage();
  void InitNamePage();
  void InitConnectionPage();
  void InitTablePage();
  void InitControlPage();
  void InitColumnsPage();
  void InitSummaryPage();
  void RefreshButtons();
  // The selected node's table object, null when no table node is selected.
  IDispatch* SelectedTable() const;
  std::string SelectedTableKey() const;
  void CreateDynamo();

  void cmdNext_Click();
  void cmdBack_Click();
  void cmdHelp_Click();
  void cmdODBCAdmin_Click();
  void cmdHTMLTableRenameTitle_Click();
  void cmdHTMLTableColMove_Click(int index);
  void message(int32_t id);

  IEditorsApplication& application_;
  IMetaDataCache& cache_;
  Page page_ = Page::Intro;
  bool accepted_ = false;
};
