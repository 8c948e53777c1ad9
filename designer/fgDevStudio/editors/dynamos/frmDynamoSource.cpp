/*
 * Shows which kind of data source a dynamo has and lets the user change its connection and SQL.
 * The state lives in logic_, a clsDynamoSource: a click on an option goes to logic_ first, then
 * ShowState copies its fields into the widgets. Display seeds logic_ through Open, runs the form
 * and, on OK, takes the values from logic_ and not from the boxes. The connection and the SQL are
 * edited in further dialogs, the second reached through a function set by SetSqlEditor.
 */
#include "editors/dynamos/frmDynamoSource.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <exception>

#include "editors/IEditorsApplication.h"
#include "editors/dynamos/frmODBCInfo.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "shell/clsSettings.h"

namespace {

constexpr int32_t kErrorType = 1;
constexpr int32_t kUnknownError = 1024;
constexpr int32_t kCancelled = 2;

using Choice = clsDynamoSource::Choice;

// Empty until SetSqlEditor is called; cmdSQL_Click tests for that before it calls the function.
frmDynamoSource::SqlEditor& sqlEditor() {
  static frmDynamoSource::SqlEditor editor;
  return editor;
}

void readOnlyGrey(QWidget& box) {
  box.setBackgroundRole(QPalette::Button);
  QPalette palette = box.palette();
  // Text boxes fill their background with Base, so giving it the button colour marks them as
  // read-only.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  box.setPalette(palette);
}

}  // namespace

void frmDynamoSource::SetSqlEditor(SqlEditor editor) { sqlEditor() = std::move(editor); }

frmDynamoSource::frmDynamoSource(QWidget* owner, IEditorsApplication& application, IMetaDataCache& cache)
    : QDialog(owner), application_(application), cache_(cache) {
  setObjectName("frmDynamoSource");
  setWindowTitle("Data Source");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  optNone = new QRadioButton("&No data source", this);
  optNone->setObjectName("optNone");
  optNone->setChecked(true);
  optODBC = new QRadioButton("&ODBC data source", this);
  optODBC->setObjectName("optODBC");
  optDMS = new QRadioButton("Kestrin &logical database", this);
  optDMS->setObjectName("optDMS");
  grpConnect = new QFrame(this);
  grpConnect->setFrameShape(QFrame::StyledPanel);
  lblSource = new QLabel("DSN:", grpConnect);
  txtDSN = new QLineEdit(grpConnect);
  txtDSN->setObjectName("txtDSN");
  txtDSN->setReadOnly(true);
  readOnlyGrey(*txtDSN);
  cmdChange = new QPushButton("&Change...", grpConnect);
  cmdChange->setObjectName("cmdChange");
  lblSQL = new QLabel("SQL:", grpConnect);
  txtSQL = new QPlainTextEdit(grpConnect);
  txtSQL->setObjectName("txtSQL");
  txtSQL->setReadOnly(true);
  // Room for five lines plus a margin: a line spacing of 16 gives 16 * 5 + 12 = 92 pixels.
  txtSQL->setFixedHeight(txtSQL->fontMetrics().lineSpacing() * 5 + 12);
  readOnlyGrey(*txtSQL);
  cmdSQL = new QPushButton("C&hange...", grpConnect);
  cmdSQL->setObjectName("cmdSQL");
  cmdDone[0] = new QPushButton("OK", this);
  cmdDone[1] = new QPushButton("Cancel", this);
  cmdDone[0]->setDefault(true);

  auto* layout = new QVBoxLayout(this);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(optNone);
  layout->addWidget(optODBC);
  layout->addWidget(optDMS);
  auto* grid = new QGridLayout(grpConnect);
  grid->addWidget(lblSource, 0, 0);
  grid->addWidget(txtDSN, 0, 1);
  grid->addWidget(cmdChange, 0, 2);
  grid->addWidget(lblSQL, 1, 0, Qt::AlignTop);
  grid->addWidget(txtSQL, 1, 1);
  grid->addWidget(cmdSQL, 1, 2, Qt::AlignTop);
  txtDSN->setMinimumWidth(260);
  layout->addWidget(grpConnect);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdDone[0]);
  buttons->addWidget(cmdDone[1]);
  layout->addLayout(buttons);

  // The clicked signal fires on a user's click but not on setChecked, so ShowState can set the
  // buttons without coming back into option_Click.
  connect(optNone, &QRadioButton::clicked, this, [this] { option_Click(Choice::None); });
  connect(optODBC, &QRadioButton::clicked, this, [this] { option_Click(Choice::ODBC); });
  connect(optDMS, &QRadioButton::clicked, this, [this] { option_Click(Choice::DMS); });
  connect(cmdChange, &QPushButton::clicked, this, [this] { cmdChange_Click(); });
  connect(cmdSQL, &QPushButton::clicked, this, [this] { cmdSQL_Click(); });
  for (int index = 0; index < 2; ++index) {
    connect(cmdDone[index], &QPushButton::clicked, this, [this, index] { cmdDone_Click(index); });
  }
  application_.Settings().RestoreFormState(*this);
}

// An exception that left a destructor would end the program, so saving the placement is guarded.
frmDynamoSource::~frmDynamoSource() {
  try {
    application_.Settings().SaveFormState(*this);
  } catch (const std::exception&) {
    // A window placement that cannot be stored is not worth a message while the dialog goes.
  }
}

int32_t frmDynamoSource::Display(QWidget* rParent, IEditorsApplication& application, IMetaDataCache& cache,
                                 std::string& sDSN, std::string& sUserID, std::string& sPassword,
                                 std::string& sConnectString, std::string& sSQL) {
  try {
    frmDynamoSource form(rParent, application, cache);
    form.Open({sDSN, sUserID, sPassword, sConnectString, sSQL});
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    // Anything but OK leaves here before the caller's five strings are touched.
    if (form.result_ != 1) return kCancelled;
    const clsDynamoSource::Connection result = form.logic_.Result();
    sDSN = result.dsn;
    sUserID = result.userId;
    sPassword = result.password;
    sConnectString = result.connectString;
    sSQL = result.sql;
    return 1;
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
    // The caller sees a failure as a cancel; the message was already shown.
    return kCancelled;
  }
}

void frmDynamoSource::Open(const clsDynamoSource::Connection& connection) {
  logic_.Open(connection);
  ShowState();
}

void frmDynamoSource::option_Click(Choice choice) {
  logic_.Choose(choice);
  ShowState();
}

void frmDynamoSource::ShowState() {
  // Qt ignores unchecking the checked button of an exclusive group. Going from None to DMS, the
  // first call does nothing and the third checks optDMS, which unchecks optNone.
  optNone->setChecked(logic_.option == Choice::None);
  optODBC->setChecked(logic_.option == Choice::ODBC);
  optDMS->setChecked(logic_.option == Choice::DMS);
  lblSource->setText(QString::fromStdString(logic_.lblSource));
  txtDSN->setText(QString::fromStdString(logic_.txtDSN));
  txtSQL->setPlainText(QString::fromStdString(logic_.txtSQL));
  // Comes after the texts are set, because EnableConnectControls reads txtDSN.
  EnableConnectControls(logic_.ConnectEnabled());
}

void frmDynamoSource::EnableConnectControls(bool bEnabled) {
  for (QWidget* control : {static_cast<QWidget*>(grpConnect), static_cast<QWidget*>(cmdChange),
                           static_cast<QWidget*>(txtDSN), static_cast<QWidget*>(lblSource),
                           static_cast<QWidget*>(txtSQL), static_cast<QWidget*>(lblSQL)}) {
    control->setEnabled(bEnabled);
  }
  // The SQL button needs a DSN as well: with the group enabled and no DSN yet, cmdChange works and
  // this button stays off.
  cmdSQL->setEnabled(bEnabled && !txtDSN->text().isEmpty());
}

void frmDynamoSource::cmdChange_Click() {
  try {
    // The dialog edits a copy, so a cancel leaves logic_ as it was.
    clsDynamoSource::Connection kept = logic_.kept;
    if (frmODBCInfo::Display(this, application_, cache_, kept.dsn, kept.userId, kept.password,
                             kept.connectString) == 1) {
      logic_.ConnectionChosen(kept.dsn, kept.userId, kept.password, kept.connectString);
      // The box takes its text from logic_, not from the local copy, so it matches what ShowState
      // would show.
      txtDSN->setText(QString::fromStdString(logic_.txtDSN));
    }
    // Runs after a cancel too; a newly chosen DSN opens the way to the SQL.
    cmdSQL->setEnabled(!txtDSN->text().isEmpty());
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmDynamoSource::cmdSQL_Click() {
  try {
    if (!sqlEditor()) {
      frmError::Display(kErrorType, kUnknownError, "The dynamo SQL editor is not part of this designer.");
      return;
    }
    const clsDynamoSource::Connection& kept = logic_.kept;
    // Edited as a copy too; it reaches logic_ and the box only when the editor returns 1.
    std::string sql = kept.sql;
    if (sqlEditor()(*this, kept.dsn, kept.userId, kept.password, kept.connectString, sql) != 1) return;
    logic_.SqlChosen(sql);
    txtSQL->setPlainText(QString::fromStdString(sql));
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmDynamoSource::cmdDone_Click(int index) {
  result_ = index == 0 ? 1 : kCancelled;
  // Hiding keeps the form alive, so Display can read result_ and logic_ after the modal run.
  hide();
}
