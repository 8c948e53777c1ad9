#pragma once
// The data-source administrator: the machine's data sources, one to add with an installed driver
// and its attributes, the selected one to remove. Changes are written at once.
#include <QDialog>

#include "forms/clsODBCAdmin.h"

class QLabel;
class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class frmODBCAdmin final : public QDialog {
 public:
  // Throws std::runtime_error when there is nothing it could administer (clsODBCAdmin::Refresh).
  explicit frmODBCAdmin(QWidget* owner);

  const clsODBCAdmin& logic() const { return logic_; }

 private:
  void cmdAdd_Click();
  void cmdRemove_Click();
  void showLists();
  void updateButtons();
  void showStatus(const std::string& reason);

  clsODBCAdmin logic_;
  QTreeWidget* lstSources_;
  QPushButton* cmdRemove_;
  QLineEdit* txtName_;
  QComboBox* cmbDriver_;
  QPlainTextEdit* txtAttributes_;
  QPushButton* cmdAdd_;
  QLabel* lblStatus_;
  QPushButton* cmdClose_;
};
