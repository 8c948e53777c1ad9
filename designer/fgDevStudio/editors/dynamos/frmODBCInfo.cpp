/*
 * Runs the modal dialog that edits a dynamo's data source, user id, password and connect string.
 * Display builds a fresh form, Open fills it and records the data source and user it started with,
 * and after the modal run the boxes are read back only if cmdDone_Click set result_ to 1. Open
 * also fixes the mode: for a logical database the prefix is stripped for showing and DataSource
 * puts it back, so the rest of the code sees full names. Display and the click handlers catch
 * exceptions and show them in frmError.
 */
#include "editors/dynamos/frmODBCInfo.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "editors/IEditorsApplication.h"
#include "editors/metadata/clsMetadataFilter.h"
#include "editors/metadata/frmMetadataFilter.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "shell/modAppUtility.h"
#include "shell/modODBCUtility.h"
#include "shell/modResources.h"

namespace {

constexpr int32_t kErrorType = 1;
constexpr int32_t kUnknownError = 1024;
// Stands for each way out other than OK: the Cancel button, a caught exception, and the title
// bar's close button, which leaves result_ at its initial 2.
constexpr int32_t kCancelled = 2;
constexpr int32_t kLogicalDatabaseLabel = 4003;

std::string textOf(const QLineEdit& box) { return box.text().toStdString(); }

}  // namespace

frmODBCInfo::frmODBCInfo(QWidget* owner, IEditorsApplication& application, IMetaDataCache& cache)
    : QDialog(owner), application_(application), cache_(cache) {
  setObjectName("frmODBCInfo");
  setWindowTitle("Connection Information");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  lblDSN = new QLabel("DSN:", this);
  cmbDSN = new QComboBox(this);
  cmbDSN->setObjectName("cmbDSN");
  cmbDSN->setEditable(true);
  // Without this, pressing Enter in the editable box would add the typed text to the list of data
  // sources.
  cmbDSN->setInsertPolicy(QComboBox::NoInsert);
  cmbDSN->setMinimumWidth(200);
  cmdAdmin = new QPushButton("&Add...", this);
  cmdAdmin->setObjectName("cmdAdmin");
  auto* lblUserID = new QLabel("User ID:", this);
  txtUserID = new QLineEdit(this);
  txtUserID->setObjectName("txtUserID");
  auto* lblPassword = new QLabel("Password:", this);
  txtPassword = new QLineEdit(this);
  txtPassword->setObjectName("txtPassword");
  txtPassword->setEchoMode(QLineEdit::Password);
  txtPassword->setStyleSheet("lineedit-password-character: 42");
  lblConnect = new QLabel("Additional connect string", this);
  txtConnect = new QLineEdit(this);
  txtConnect->setObjectName("txtConnect");
  cmdDone[0] = new QPushButton("OK", this);
  cmdDone[1] = new QPushButton("Cancel", this);
  cmdDone[0]->setDefault(true);
  cmdFilter = new QPushButton("&Advanced...", this);
  cmdFilter->setObjectName("cmdFilter");

  auto* layout = new QVBoxLayout(this);
  // The dialog follows its layout's size hint, so it shrinks by itself when Open hides the connect
  // string row and the Add button.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  auto* grid = new QGridLayout;
  grid->addWidget(lblDSN, 0, 0);
  grid->addWidget(cmbDSN, 0, 1);
  grid->addWidget(cmdAdmin, 0, 2);
  grid->addWidget(lblUserID, 1, 0);
  grid->addWidget(txtUserID, 1, 1);
  grid->addWidget(lblPassword, 2, 0);
  grid->addWidget(txtPassword, 2, 1);
  grid->addWidget(lblConnect, 3, 0);
  grid->addWidget(txtConnect, 3, 1, 1, 2);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdFilter);
  buttons->addStretch();
  buttons->addWidget(cmdDone[0]);
  buttons->addWidget(cmdDone[1]);
  layout->addLayout(buttons);

  connect(cmdAdmin, &QPushButton::clicked, this, [this] { cmdAdmin_Click(); });
  connect(cmdFilter, &QPushButton::clicked, this, [this] { cmdFilter_Click(); });
  // The index is captured by value because the loop variable is gone by the time a button is
  // clicked.
  for (int index = 0; index < 2; ++index) {
    connect(cmdDone[index], &QPushButton::clicked, this, [this, index] { cmdDone_Click(index); });
  }
}

int32_t frmODBCInfo::Display(QWidget* rParent, IEditorsApplication& application, IMetaDataCache& cache,
                             std::string& sDSN, std::string& sUserID, std::string& sPassword,
                             std::string& sConnectString) {
  try {
    frmODBCInfo form(rParent, application, cache);
    form.Open(sDSN, sUserID, sPassword, sConnectString);
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    if (form.result_ != 1) return kCancelled;
    const std::string dsn = form.DataSource();
    const std::string userId = textOf(*form.txtUserID);
    // A logical database has its connect box hidden, so the caller's string goes back as it came
    // instead of being read from the box.
    const std::string connectString = form.logicalDatabase_ ? sConnectString : textOf(*form.txtConnect);
    // The cache's current pair is whatever was fetched or filtered last; the pairs that matter
    // are the one this dynamo had and the one it gets.
    clsMetadataFilter::Flush(cache, form.openedDSN_, form.openedUserID_);
    // Opened with A/joe and closed with B/joe, this flushes A first and B second, which leaves
    // B/joe as the cache's current pair. An unchanged pair is flushed once.
    if (dsn != form.openedDSN_ || userId != form.openedUserID_) clsMetadataFilter::Flush(cache, dsn, userId);
    // The caller's texts are assigned after the flushes, which can throw, so a failed flush
    // returns 2 with the texts untouched.
    sUserID = userId;
    sPassword = textOf(*form.txtPassword);
    sConnectString = connectString;
    sDSN = dsn;
    return 1;
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
    return kCancelled;
  }
}

void frmODBCInfo::Open(const std::string& sDSN, const std::string& sUserID, const std::string& sPassword,
                       const std::string& sConnectString) {
  logicalDatabase_ = modAppUtility::IsDMSDataSource(sDSN);
  // The fill functions work on a copy, so sDSN is still the caller's full name when openedDSN_
  // takes it below.
  std::string name = sDSN;
  if (logicalDatabase_) {
    modODBCUtility::FillDMSDatabaseCombo(*cmbDSN, name);
    lblDSN->setText(QString::fromStdString(modResources::LoadResString(kLogicalDatabaseLabel)));
    lblConnect->hide();
    txtConnect->hide();
    cmdAdmin->hide();
  } else {
    modODBCUtility::FillODBCDataSourceCombo(*cmbDSN, name);
  }
  cmbDSN->model()->sort(0);
  // Set after filling and sorting, so the dynamo's own name shows even if the list does not
  // contain it.
  cmbDSN->setEditText(QString::fromStdString(modAppUtility::StripDMSPrefix(sDSN)));
  txtUserID->setText(QString::fromStdString(sUserID));
  txtPassword->setText(QString::fromStdString(sPassword));
  txtConnect->setText(QString::fromStdString(sConnectString));
  // Kept with its prefix, the form DataSource returns. "DMS:Plant" is shown as "Plant" and read
  // back as "DMS:Plant", so an untouched name compares equal in Display.
  openedDSN_ = sDSN;
  openedUserID_ = sUserID;
}

std::string frmODBCInfo::DataSource() const {
  const std::string shown = cmbDSN->currentText().toStdString();
  return logicalDatabase_ ? modAppUtility::AddDMSPrefix(shown) : shown;
}

void frmODBCInfo::cmdAdmin_Click() {
  try {
    if (!modODBCUtility::ShowODBCAdministrator(this)) return;
    // Saved before the list is rebuilt and put back afterwards, so a name the user has typed or
    // chosen survives the refill.
    const QString shown = cmbDSN->currentText();
    std::string name = shown.toStdString();
    modODBCUtility::FillODBCDataSourceCombo(*cmbDSN, name);
    cmbDSN->model()->sort(0);
    cmbDSN->setEditText(shown);
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmODBCInfo::cmdFilter_Click() {
  try {
    const std::string dataSource = DataSource();
    clsMetadataFilter::Options options = clsMetadataFilter::Read(application_.Settings(), dataSource);
    // The filter dialog works on the local options, so any answer but 1 simply drops them.
    if (frmMetadataFilter::Display(this, options.fetch, options.fetchUnqualified, options.tableLimit,
                                   options.catalogFilter, options.schemaFilter) != 1) {
      return;
    }
    // Stored at once under the name now in the combo box, so cancelling this dialog later does not
    // undo it.
    clsMetadataFilter::Store(application_.Settings(), cache_, dataSource, openedUserID_, options);
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmODBCInfo::cmdDone_Click(int index) {
  result_ = index == 0 ? 1 : kCancelled;
  // Hiding keeps the form and its boxes alive, and Display reads them after the modal run. result_
  // is set first because Display tests it then.
  hide();
}
