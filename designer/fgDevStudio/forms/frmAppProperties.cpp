/*
 * Shows and edits an application model's description and report path in a modal dialog. The
 * constructor builds the controls and Form_Load copies both texts from the model; Display then
 * adds the statistics and runs the form. The boxes are a working copy, written back on OK alone,
 * so Cancel leaves the model as it was. The model is held by reference and must outlive the
 * dialog.
 */
#include "forms/frmAppProperties.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

#include "FGAUTOMODELLib.h"
#include "forms/clsNewApp.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/frmError.h"
#include "forms/modCommonDialogs.h"
#include "forms/modFormLayout.h"
#include "platform/msgbox.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modFileSystem.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modFormLayout::named;
using modFormLayout::px;
using modFormLayout::py;

namespace {
constexpr int32_t kReportFlags = 0x28380C;
}  // namespace

frmAppProperties::frmAppProperties(QWidget* owner, IFAModel& model)
    : QDialog(owner, modFormLayout::kFixedDialog), model_(model) {
  setObjectName("frmAppProperties");
  setWindowTitle("Application Properties");
  setFixedSize(px(5400), py(4560));
  named(new QLabel("Description:", this), "lblDescription")->setGeometry(px(120), py(120), px(3000), py(255));
  txtDescription = named(new RichTextBox(this), "txtDescription");
  txtDescription->setGeometry(px(120), py(390), px(5160), py(900));
  named(new QLabel("Report to run:", this), "lblReportToRun")->setGeometry(px(120), py(1400), px(3000), py(255));
  txtReportToRun = named(new QLineEdit(this), "txtReportToRun");
  txtReportToRun->setGeometry(px(120), py(1670), px(3960), py(315));
  txtReportToRun->setAcceptDrops(true);
  cmdBrowseForReportToRun = named(new QPushButton("&Browse...", this), "cmdBrowseForReportToRun");
  cmdBrowseForReportToRun->setToolTip("Browse for file");
  cmdBrowseForReportToRun->setGeometry(px(4185), py(1655), px(1095), py(345));
  named(new QLabel("Statistics:", this), "lblStatistics")->setGeometry(px(120), py(2100), px(3000), py(255));
  lvStatistics = named(new ListView(this), "lvStatistics");
  lvStatistics->setGeometry(px(120), py(2370), px(5160), py(1500));
  const char* captions[] = {"OK", "Cancel"};
  // The position in captions is also the index cmdDone_Click receives: 0 for OK, 1 for Cancel. The
  // lefts come to 2985 and 4185, the second in line with the Browse button.
  for (int i = 0; i < 2; ++i) {
    cmdDone[i] = new QPushButton(captions[i], this);
    cmdDone[i]->setObjectName(QString("cmdDone_%1").arg(i));
    cmdDone[i]->setAutoDefault(false);
    cmdDone[i]->setGeometry(px(2985 + 1200 * i), py(4035), px(1095), py(375));
    // i is captured by value, since the loop variable is gone by the time of a click.
    connect(cmdDone[i], &QPushButton::clicked, this, [this, i] { cmdDone_Click(i); });
  }
  cmdDone[0]->setDefault(true);
  connect(cmdBrowseForReportToRun, &QPushButton::clicked, this, [this] { cmdBrowseForReportToRun_Click(); });
  // Last, because it fills the list and the boxes created above.
  Form_Load();
}

void frmAppProperties::Form_Load() {
  modUtility::ToggleHeaderButtons(*lvStatistics);
  // Two equal columns share the client width; halving rounds down, so 301 gives two of 150 and
  // they never exceed it.
  const int32_t half = modUtility::GetClientWidth(lvStatistics->hWnd()) / 2;
  lvStatistics->ColumnHeaders().Add("Statistic name", half);
  lvStatistics->ColumnHeaders().Add("Value", half);
  txtDescription->setText(modAutomation::ReadText(&model_, &IFAModel::get_Description));
  txtReportToRun->setText(QString::fromStdString(modAutomation::ReadText(&model_, &IFAModel::get_ReportToRun)));
}

void frmAppProperties::AddStatistics() {
  // The name goes into the first column and the value into the second, so Form_Load must have
  // added the headers. Nothing is cleared beforehand: call this once per form.
  for (const auto& [name, value] : clsNewApp::Statistics(model_))
    lvStatistics->ListItems().Add(name).setSubItems(1, value);
}

void frmAppProperties::Display(QWidget* rParent, IFAModel& model) {
  try {
    frmAppProperties form(rParent, model);
    // Filled before the form is shown and inside the try, so a failure while reading the model
    // brings up the error dialog instead of a partly filled form.
    form.AddStatistics();
    modFormLayout::CenterOnOwner(form);
    platform::msgbox::runModal(form);
    if (rParent != nullptr) rParent->update();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}

void frmAppProperties::cmdBrowseForReportToRun_Click() {
  try {
    const std::string preset = clsSettings().DefaultAppFolder();
    // A default folder that does not exist gives way to the program's own directory.
    const std::string start =
        modFileSystem::DirectoryExists(preset) ? preset : QCoreApplication::applicationDirPath().toStdString();
    std::string path;
    // The box changes only when ShowOpen returns true; otherwise the path already there stays. The
    // focus returns to the box in both cases.
    if (modCommonDialogs::ShowOpen(this, kReportFlags, modResources::LoadResString(5006), start,
                                   modResources::LoadResString(5004) + modResources::LoadResString(5000), path))
      txtReportToRun->setText(QString::fromStdString(path));
    txtReportToRun->setFocus();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}

void frmAppProperties::cmdDone_Click(int32_t index) {
  try {
    if (index == 0) {
      // If either write throws, hide() is skipped and the dialog stays open with the typed texts,
      // so the user can try again or cancel.
      modAutomation::WriteText(&model_, &IFAModel::put_Description, txtDescription->Text());
      modAutomation::WriteText(&model_, &IFAModel::put_ReportToRun, txtReportToRun->text().toStdString());
    }
    // Hidden, not deleted: the form is a local of Display and is destroyed when that returns.
    hide();
  } catch (const std::exception& error) {
    frmError::Display(1, 1024, error.what());
  }
}
