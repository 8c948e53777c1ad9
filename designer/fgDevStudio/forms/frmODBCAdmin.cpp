/*
 * Shows the data sources held by logic_ in a list and passes additions and removals on to it.
 * After each attempt the list is rebuilt from logic_, and the returned reason goes to the status
 * label; an empty reason means success. Exceptions from the two actions end in the same label.
 * updateButtons derives the state of Add and Remove from the selection, the name and the driver,
 * and runs whenever one of these changes.
 */
#include "forms/frmODBCAdmin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

frmODBCAdmin::frmODBCAdmin(QWidget* owner)
    : QDialog(owner),
      lstSources_(new QTreeWidget(this)),
      cmdRemove_(new QPushButton("&Remove", this)),
      txtName_(new QLineEdit(this)),
      cmbDriver_(new QComboBox(this)),
      txtAttributes_(new QPlainTextEdit(this)),
      cmdAdd_(new QPushButton("&Add", this)),
      lblStatus_(new QLabel(this)),
      cmdClose_(new QPushButton("&Close", this)) {
  // Comes first because it may throw. The constructor then ends early, and the QDialog base,
  // already complete, deletes the child widgets created above.
  logic_.Refresh();
  setWindowTitle("ODBC Data Source Administrator");
  lstSources_->setObjectName("lstSources");
  cmdRemove_->setObjectName("cmdRemove");
  txtName_->setObjectName("txtName");
  cmbDriver_->setObjectName("cmbDriver");
  txtAttributes_->setObjectName("txtAttributes");
  cmdAdd_->setObjectName("cmdAdd");
  lblStatus_->setObjectName("lblStatus");
  cmdClose_->setObjectName("cmdClose");

  lstSources_->setColumnCount(2);
  lstSources_->setHeaderLabels({"Name", "Driver"});
  lstSources_->setRootIsDecorated(false);
  lstSources_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  txtAttributes_->setPlaceholderText("Database=/path/to/file.db");
  // Tab moves on to the next control instead of putting a tab character into the attributes.
  txtAttributes_->setTabChangesFocus(true);
  // Room for five lines plus 12 pixels: a line spacing of 16 gives 92.
  txtAttributes_->setFixedHeight(txtAttributes_->fontMetrics().lineSpacing() * 5 + 12);
  lblStatus_->setWordWrap(true);
  lblStatus_->setStyleSheet("color: #b00000;");

  auto* sources = new QGroupBox("System data sources", this);
  auto* sourcesLayout = new QVBoxLayout(sources);
  sourcesLayout->addWidget(lstSources_);
  auto* removeRow = new QHBoxLayout;
  removeRow->addStretch();
  removeRow->addWidget(cmdRemove_);
  sourcesLayout->addLayout(removeRow);

  auto* adding = new QGroupBox("New data source", this);
  auto* form = new QFormLayout(adding);
  // Rows added with a text get a label tied to the field, so Alt+N puts the focus in the name box.
  // "A&ttributes" uses T because Add already has A.
  form->addRow("&Name:", txtName_);
  form->addRow("&Driver:", cmbDriver_);
  form->addRow("A&ttributes:", txtAttributes_);
  auto* addRow = new QHBoxLayout;
  addRow->addStretch();
  addRow->addWidget(cmdAdd_);
  form->addRow(addRow);

  auto* closeRow = new QHBoxLayout;
  closeRow->addWidget(lblStatus_, 1);
  closeRow->addWidget(cmdClose_);
  auto* layout = new QVBoxLayout(this);
  // The stretch of 1 gives extra height to the list when the window grows.
  layout->addWidget(sources, 1);
  layout->addWidget(adding);
  layout->addLayout(closeRow);
  resize(460, 420);

  // The lists are filled before the signals are connected, and the updateButtons call at the end
  // sets the first state. The first driver added becomes the current one; with no drivers the
  // index stays -1 and Add stays disabled.
  for (const std::string& driver : logic_.Drivers()) cmbDriver_->addItem(QString::fromStdString(driver));
  showLists();
  connect(lstSources_, &QTreeWidget::itemSelectionChanged, this, &frmODBCAdmin::updateButtons);
  connect(txtName_, &QLineEdit::textChanged, this, &frmODBCAdmin::updateButtons);
  connect(cmbDriver_, &QComboBox::currentIndexChanged, this, &frmODBCAdmin::updateButtons);
  connect(cmdAdd_, &QPushButton::clicked, this, &frmODBCAdmin::cmdAdd_Click);
  connect(cmdRemove_, &QPushButton::clicked, this, &frmODBCAdmin::cmdRemove_Click);
  connect(cmdClose_, &QPushButton::clicked, this, &QDialog::accept);
  cmdClose_->setDefault(true);
  updateButtons();
}

// Clearing deletes the old items and with them the selection, so pointers to items must not be
// used after this call. The new items belong to the tree.
void frmODBCAdmin::showLists() {
  lstSources_->clear();
  for (const auto& source : logic_.DataSources())
    new QTreeWidgetItem(lstSources_, {QString::fromStdString(source.name), QString::fromStdString(source.driver)});
}

// A name of blanks only counts as empty. The trimming serves this test alone: cmdAdd_Click passes
// the name on as typed. Attributes may be left empty.
void frmODBCAdmin::updateButtons() {
  cmdRemove_->setEnabled(!lstSources_->selectedItems().isEmpty());
  cmdAdd_->setEnabled(!txtName_->text().trimmed().isEmpty() && cmbDriver_->currentIndex() >= 0);
}

void frmODBCAdmin::showStatus(const std::string& reason) { lblStatus_->setText(QString::fromStdString(reason)); }

void frmODBCAdmin::cmdAdd_Click() {
  // Copied before the box is cleared, since the name is needed again below to find the new row.
  const std::string name = txtName_->text().toStdString();
  try {
    const std::string reason =
        logic_.Add(name, cmbDriver_->currentText().toStdString(), txtAttributes_->toPlainText().toStdString());
    showLists();
    showStatus(reason);
    // After a refusal the entries stay in place so that they can be corrected.
    if (!reason.empty()) return;
    txtName_->clear();
    txtAttributes_->clear();
    const auto added = lstSources_->findItems(QString::fromStdString(name), Qt::MatchExactly);
    // Selecting the new row fires itemSelectionChanged, which enables Remove for it.
    if (!added.isEmpty()) lstSources_->setCurrentItem(added.front());
  } catch (const std::exception& error) {
    showStatus(error.what());
  }
  updateButtons();
}

void frmODBCAdmin::cmdRemove_Click() {
  const auto selected = lstSources_->selectedItems();
  if (selected.isEmpty()) return;
  try {
    // The name is read from the item before showLists deletes that item.
    const std::string reason = logic_.Remove(selected.front()->text(0).toStdString());
    showLists();
    showStatus(reason);
  } catch (const std::exception& error) {
    showStatus(error.what());
  }
  updateButtons();
}
