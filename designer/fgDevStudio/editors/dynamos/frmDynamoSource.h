#pragma once
// "Data Source": where a dynamo's rows come from (no data source, an ODBC data source or a DMS
// logical database), leading to the connection dialog and to the dynamo SQL editor.
#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "editors/dynamos/clsDynamoSource.h"

class IEditorsApplication;
class IMetaDataCache;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class frmDynamoSource final : public QDialog {
 public:
  // The dynamo SQL editor as this dialog opens it: the connection and the SQL to edit; 1 on OK
  // with the edited SQL in sSQL.
  using SqlEditor = std::function<int32_t(QWidget& rParent, const std::string& sDSN, const std::string& sUserID,
                                          const std::string& sPassword, const std::string& sConnectString,
                                          std::string& sSQL)>;
  // Installed with the editors (modDynamoEditors); until then its button says in the error dialog
  // that it is missing.
  static void SetSqlEditor(SqlEditor editor);

  // 1 on OK, when the five texts take the dialog's choice; else 2 and they are unchanged.
  static int32_t Display(QWidget* rParent, IEditorsApplication& application, IMetaDataCache& cache, std::string& sDSN,
                         std::string& sUserID, std::string& sPassword, std::string& sConnectString, std::string& sSQL);

  frmDynamoSource(QWidget* owner, IEditorsApplication& application, IMetaDataCache& cache);
  ~frmDynamoSource() override;

  QRadioButton* optNone = nullptr;
  QRadioButton* optODBC = nullptr;
  QRadioButton* optDMS = nullptr;
  QFrame* grpConnect = nullptr;
  QLabel* lblSource = nullptr;
  QLineEdit* txtDSN = nullptr;
  QPushButton* cmdChange = nullptr;
  QLabel* lblSQL = nullptr;
  QPlainTextEdit* txtSQL = nullptr;
  QPushButton* cmdSQL = nullptr;
  QPushButton* cmdDone[2] = {nullptr, nullptr};

  const clsDynamoSource& logic() const { return logic_; }

 private:
  void Open(const clsDynamoSource::Connection& connection);
  void option_Click(clsDynamoSource::Choice choice);
  void EnableConnectControls(bool bEnabled);
  void ShowState();
  void cmdChange_Click();
  void cmdSQL_Click();
  void cmdDone_Click(int index);

  IEditorsApplication& application_;
  IMetaDataCache& cache_;
  clsDynamoSource logic_;
  int32_t result_ = 2;
};
