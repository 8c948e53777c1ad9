#pragma once
// "Connection Information": the data source or logical database of a dynamo with its user id,
// password and, for ODBC, additional connect string; it starts the data-source administrator and
// the metadata filter of the data source shown.
#include <QDialog>
#include <cstdint>
#include <string>

class IEditorsApplication;
class IMetaDataCache;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmODBCInfo final : public QDialog {
 public:
  // A name with the "DMS:" prefix lists the logical databases. 1 on OK, when the four texts take
  // what the dialog shows and the cached metadata of the data source and user the dialog opened
  // with, and of those it returns, is dropped; else 2 and the texts are unchanged.
  static int32_t Display(QWidget* rParent, IEditorsApplication& application, IMetaDataCache& cache, std::string& sDSN,
                         std::string& sUserID, std::string& sPassword, std::string& sConnectString);

  frmODBCInfo(QWidget* owner, IEditorsApplication& application, IMetaDataCache& cache);

  QLabel* lblDSN = nullptr;
  QComboBox* cmbDSN = nullptr;
  QPushButton* cmdAdmin = nullptr;
  QLineEdit* txtUserID = nullptr;
  QLineEdit* txtPassword = nullptr;
  QLabel* lblConnect = nullptr;
  QLineEdit* txtConnect = nullptr;
  QPushButton* cmdDone[2] = {nullptr, nullptr};
  QPushButton* cmdFilter = nullptr;

 private:
  void Open(const std::string& sDSN, const std::string& sUserID, const std::string& sPassword,
            const std::string& sConnectString);
  // The combo box's text, with the prefix in logical-database mode.
  std::string DataSource() const;
  void FillDataSources();
  void cmdAdmin_Click();
  void cmdFilter_Click();
  void cmdDone_Click(int index);

  IEditorsApplication& application_;
  IMetaDataCache& cache_;
  bool logicalDatabase_ = false;
  std::string openedDSN_;
  std::string openedUserID_;
  int32_t result_ = 2;
};
