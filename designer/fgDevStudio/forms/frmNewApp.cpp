/*
 * Runs a modal dialog that collects a name, a location and a report path, and hands them back to
 * the caller only after OK. Display builds the form on the stack, fills the boxes, runs it and
 * reads the boxes afterwards, so the buttons hide the form instead of destroying it. result_
 * carries the outcome from the button handlers and reject back to Display. Every edit of the name
 * passes through txtAppName_Change, which recomputes the location from the name before and after
 * the edit, with previousName_ as the memory between calls.
 */
#include "forms/frmNewApp.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "forms/clsNewApp.h"
#include "forms/frmError.h"
#include "forms/modCommonDialogs.h"
#include "forms/modFormLayout.h"
#include "platform/msgbox.h"
#include "shell/RaisedError.h"
#include "shell/clsPath.h"
#include "shell/clsSettings.h"
#include "shell/modDebug.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modFormLayout::named;
using modFormLayout::px;
using modFormLayout::py;

namespace {
constexpr int32_t kReportFlags = 0x28180C;
constexpr int32_t kFolderFlags = 5;
}  // namespace

frmNewApp::frmNewApp(QWidget* owner) : QDialog(owner, modFormLayout::kFixedDialog) {
  setObjectName("frmNewApp");
  setWindowTitle("New Application");
  setFixedSize(px(5400), py(2900));
  // Adds a caption at top and a box 270 units below it, and returns the box unnamed for the caller
  // to name. The Browse buttons are placed by hand at row top + 260 (800 gives 1060, 1480 gives
  // 1740), so moving a row means moving its button too.
  auto row = [&](const char* caption, const char* name, int32_t top) {
    named(new QLabel(caption, this), name)->setGeometry(px(120), py(top), px(3000), py(255));
    auto* box = new QLineEdit(this);
    box->setGeometry(px(120), py(top + 270), px(3840), py(315));
    return box;
  };
  txtAppName = named(row("Application name:", "lblAppName", 120), "txtAppName");
  txtAppFolder = named(row("Location:", "lblAppFolder", 800), "txtAppFolder");
  txtReportToRun = named(row("Report to run:", "lblReportToRun", 1480), "txtReportToRun");
  cmdBrowseForAppFolder = named(new QPushButton("Browse...", this), "cmdBrowseForAppFolder");
  cmdBrowseForAppFolder->setToolTip("Browse for location");
  cmdBrowseForAppFolder->setGeometry(px(4080), py(1060), px(1095), py(345));
  cmdBrowseForReportToRun = named(new QPushButton("Browse...", this), "cmdBrowseForReportToRun");
  cmdBrowseForReportToRun->setToolTip("Browse for report");
  cmdBrowseForReportToRun->setGeometry(px(4080), py(1740), px(1095), py(345));
  const char* captions[] = {"OK", "Cancel"};
  // The loop index is also the argument of cmdDone_Click: 0 is OK and 1 is Cancel, so the order of
  // the captions matters.
  for (int i = 0; i < 2; ++i) {
    cmdDone[i] = new QPushButton(captions[i], this);
    cmdDone[i]->setObjectName(QString("cmdDone_%1").arg(i));
    // Without this, Cancel would become the default button whenever it had the focus, and Enter
    // would no longer mean OK there.
    cmdDone[i]->setAutoDefault(false);
    cmdDone[i]->setGeometry(px(2880 + 1200 * i), py(2400), px(1095), py(375));
    connect(cmdDone[i], &QPushButton::clicked, this, [this, i] { cmdDone_Click(i); });
  }
  cmdDone[0]->setDefault(true);
  txtAppName->installEventFilter(this);
  // textChanged fires for setText as well as for typing, so the first fill in Display already runs
  // the handler.
  connect(txtAppName, &QLineEdit::textChanged, this, [this] { txtAppName_Change(); });
  connect(cmdBrowseForAppFolder, &QPushButton::clicked, this, [this] { cmdBrowseForAppFolder_Click(); });
  connect(cmdBrowseForReportToRun, &QPushButton::clicked, this, [this] { cmdBrowseForReportToRun_Click(); });
}

// The three strings are both input and output. They are written only when result_ is 1, so after
// Cancel the caller still has its own values. A std::exception is shown here and becomes the
// return value 0.
int32_t frmNewApp::Display(QWidget* rParent, std::string& sApplicationName, std::string& sLocation,
                           std::string& sReportToRun) {
  try {
    frmNewApp form(rParent);
    form.result_ = 2;
    form.txtAppName->setText(
        QString::fromStdString(sApplicationName.empty() ? modResources::LoadResString(10) : sApplicationName));
    modUtility::SelectAllText(*form.txtAppName);
    form.txtAppFolder->setText(QString::fromStdString(clsNewApp::InitialLocation(
        sLocation, clsSettings().DefaultAppFolder(), QCoreApplication::applicationDirPath().toStdString())));
    form.txtReportToRun->setText(QString::fromStdString(sReportToRun));
    // Filling the name box has normally set previousName_ already, so this call gives NameRule the
    // same old and new name, now together with the real starting location.
    form.txtAppName_Change();
    modFormLayout::CenterOnOwner(form);
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
    if (form.result_ == 1) {
      sApplicationName = form.txtAppName->text().toStdString();
      sLocation = form.txtAppFolder->text().toStdString();
      sReportToRun = form.txtReportToRun->text().toStdString();
    }
    return form.result_;
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
    return 0;
  }
}

// Returning true eats the key press before the line edit sees it. Only presses that yield exactly
// one character are tested, and all others go on to QDialog. The complete name is judged
// separately by FailedChecks on OK.
bool frmNewApp::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtAppName && event->type() == QEvent::KeyPress) {
    const QString typed = static_cast<QKeyEvent*>(event)->text();
    if (typed.size() == 1 && clsNewApp::IsSwallowedNameCharacter(typed.at(0).unicode())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

// Changing "a" to "ab" calls NameRule with the current location, "a" and "ab". previousName_ moves
// on only after that succeeded; if it throws, the error is traced and the next edit still compares
// with the last name that was applied.
void frmNewApp::txtAppName_Change() {
  try {
    const std::string name = txtAppName->text().toStdString();
    txtAppFolder->setText(
        QString::fromStdString(clsNewApp::NameRule(txtAppFolder->text().toStdString(), previousName_, name)));
    previousName_ = name;
  } catch (const std::exception& error) {
    modDebug::DebugTrace(std::string("txtAppName_Change Error: ") + error.what());
  }
}

void frmNewApp::cmdBrowseForAppFolder_Click() {
  try {
    const std::string typed = modUtility::RemoveBackslash(txtAppFolder->text().toStdString());
    const std::string preset = clsSettings().DefaultAppFolder();
    std::string start = QCoreApplication::applicationDirPath().toStdString();
    // The typed folder wins if it exists, then the folder from the settings; the program's own
    // directory remains as the fallback and is not tested.
    if (modFileSystem::DirectoryExists(typed))
      start = typed;
    else if (modFileSystem::DirectoryExists(preset))
      start = preset;
    std::string folder;
    if (modCommonDialogs::BrowseForFolder(this, kFolderFlags, modResources::LoadResString(5007), start, folder))
      txtAppFolder->setText(QString::fromStdString(folder));
    txtAppFolder->setFocus();
  } catch (const RaisedError& error) {
    // Caught ahead of std::exception so that the error's own source text is passed on, where the
    // general handler uses string 1.
    platform::msgbox::messageBox({0, error.description(), error.source(), platform::msgbox::MB_ICONERROR});
  } catch (const std::exception& error) {
    platform::msgbox::messageBox({0, error.what(), modResources::LoadResString(1), platform::msgbox::MB_ICONERROR});
  }
}

void frmNewApp::cmdBrowseForReportToRun_Click() {
  try {
    clsPath report;
    report.Value(txtReportToRun->text().toStdString());
    const std::string folder = report.Directory();
    // A report typed without a folder gives an empty directory, which is ruled out before the disk
    // is asked.
    const std::string start = !folder.empty() && modFileSystem::DirectoryExists(folder)
                                  ? folder
                                  : clsSettings().DefaultAppFolder();
    std::string path;
    modCommonDialogs::ShowOpen(this, kReportFlags, modResources::LoadResString(5006), start,
                               modResources::LoadResString(5004) + modResources::LoadResString(5000), path);
    // The path, not the return value of ShowOpen, decides: an empty one leaves the box as it was.
    if (!path.empty()) txtReportToRun->setText(QString::fromStdString(path));
    txtReportToRun->setFocus();
  } catch (const std::exception&) {
    modDebug::DebugTrace("cmdBrowseForReportToRun_Click Error");
  }
}

// A failed check shows its reason and returns with the form still open and result_ untouched, so
// the user can correct the input and press OK again.
void frmNewApp::cmdDone_Click(int32_t index) {
  if (index == 1) {
    result_ = 2;
    hide();
    return;
  }
  try {
    const std::string location = txtAppFolder->text().toStdString();
    const std::string failed = clsNewApp::FailedChecks(txtAppName->text().toStdString(), location);
    if (!failed.empty()) {
      platform::msgbox::messageBox({0, clsNewApp::RefusalText(failed), modResources::LoadResString(1042),
                                    platform::msgbox::MB_ICONERROR});
      return;
    }
    result_ = 1;
    // The cleaned location goes back into the box because Display takes its result from there.
    txtAppFolder->setText(QString::fromStdString(modUtility::RemoveBackslash(location)));
    hide();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}

// Escape and the window's close button arrive here, not in cmdDone_Click, and must count as Cancel
// too.
void frmNewApp::reject() {
  result_ = 2;
  QDialog::reject();
}
