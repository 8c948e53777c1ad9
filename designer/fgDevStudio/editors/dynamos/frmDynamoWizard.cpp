/*
 * Runs a wizard dialog that collects the settings of a dynamo and, once finished, adds it to the
 * open model. The Qt controls are the only store of the user's answers: Answers copies them into a
 * fresh clsDynamoWizardLogic whenever a check, a page choice, the summary or the final build needs
 * them. Next validates the current page, asks the logic for the following one, shows it, fills it
 * and then updates the buttons, while Back only shows and updates. The last Next sets accepted_
 * and hides the form, and Display then creates the dynamo through the automation interfaces while
 * the form and its controls still exist. Page numbers double as tab indexes, so the order in which
 * the constructor adds pages must match the Page values.
 */
#include "editors/dynamos/frmDynamoWizard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "FGAUTOMODELLib.h"
#include "FgAutoMetaDataCacheLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/metadata/clsMetadataTreeBuilder.h"
#include "editors/metadata/clsMetadataTreeItem.h"
#include "forms/controls/ListView.h"
#include "forms/controls/RichTextBox.h"
#include "forms/frmError.h"
#include "IComDlg.h"
#include "platform/com/bstr.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modGlobal.h"
#include "shell/modODBCUtility.h"
#include "shell/modUtility.h"

namespace {

// Each exception caught in this dialog is shown with this type and number; the text that tells one
// from another comes from the exception's what().
constexpr int32_t kErrorType = 1;
constexpr int32_t kUnknownError = 1024;
// Display returns this both when the user leaves the wizard and when an exception stops it, so a
// caller cannot tell the two apart by the result.
constexpr int32_t kCancelled = 2;
constexpr const char kSource[] = "frmDynamoWizard";

using Page = clsDynamoWizardLogic::Page;
using Style = clsDynamoWizardLogic::Style;

// toStdString yields UTF-8, and the fromStdString calls elsewhere in this dialog read UTF-8 back,
// so names outside ASCII survive the round trip.
std::string textOf(const QLineEdit& box) { return box.text().toStdString(); }

// Owns a BSTR for the length of one call. Used as a temporary argument, it lives until the full
// expression ends, so the string stays valid during the call and is freed even if an exception
// leaves it. Copying is deleted because two owners would free the same string twice.
class Text {
 public:
  explicit Text(const std::string& text) : value_(platform::toBstr(text)) {}
  ~Text() { SysFreeString(value_); }
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  operator BSTR() const { return value_; }

 private:
  BSTR value_;
};

// Walks from the model to its dynamo manager and on to the collection. The ComPtr locals release
// the model and the manager on return, and the caller holds its own reference to the collection.
// Nothing is cached, so each call asks the application for its model again.
platform::ComPtr<IFADynamoCollection> dynamosOf(IEditorsApplication& application) {
  platform::ComPtr<IFAModel> model = application.Model();
  platform::ComPtr<IFADynamoMgr> manager;
  modAutomation::Check(model->get_DynamoMgr(manager.put()), kSource);
  platform::ComPtr<IFADynamoCollection> dynamos;
  modAutomation::Check(manager->get_Dynamos(dynamos.put()), kSource);
  return dynamos;
}

// Takes the property setter as a member pointer, so CreateDynamo can write its properties with one
// line each and have each result checked the same way.
void put(IFADynamo& dynamo, HRESULT (IFADynamo::*setter)(BSTR), const std::string& value) {
  modAutomation::Check((dynamo.*setter)(Text(value)), kSource);
}

// The side picture of every page: the designer's own.
QPixmap sidePicture() {
  QPixmap picture(110, 260);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, 260);
  gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
  gradient.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(Qt::white);
  // Four outlined bars with their tops at 40, 62, 84 and 106, which stay well inside the 260 pixel
  // height.
  for (int row = 0; row < 4; ++row) painter.drawRect(18, 40 + row * 22, 74, 16);
  return picture;
}

// The stretch below the content keeps a small sample control at the top of the preview instead of
// letting it spread over the height. The layout makes the page the parent of the content, and the
// tab widget later takes over the page.
QWidget* previewPage(QWidget* content) {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(content);
  layout->addStretch();
  return page;
}

}  // namespace

// Builds all the pages up front, so Answers can read any control at any time, even one on a page
// the user has not reached. The widgets are owned through their Qt parents; the public pointers
// are plain references to them and must not be deleted.
frmDynamoWizard::frmDynamoWizard(QWidget* owner, IEditorsApplication& application, IMetaDataCache& cache)
    : QDialog(owner), application_(application), cache_(cache) {
  setObjectName("frmDynamoWizard");
  setWindowTitle("Dynamo Wizard");
  tabWizard = new QTabWidget(this);
  tabWizard->setObjectName("tabWizard");
  tabWizard->tabBar()->hide();
  tabWizard->setDocumentMode(true);

  AddPage("Intro", "The Dynamo Wizard will assist you in creating a dynamo. Click Next to start.");

  QWidget* name = AddPage("Choose Dynamo Name", "Type a unique name for the Dynamo.");
  txtDynamoName = new QLineEdit(name);
  txtDynamoName->setObjectName("txtDynamoName");
  name->layout()->addWidget(txtDynamoName);

  QWidget* stylePage = AddPage("Choose Dynamo", "Select the display style for the dynamo.");
  auto* styleRow = new QHBoxLayout;
  auto* options = new QVBoxLayout;
  // The index is used three ways: as the Style value, as the button's place in optDynType and as
  // the tab of the matching preview. The preview tabs below must therefore be added in the order
  // of the styles.
  for (int index = 0; index < 5; ++index) {
    optDynType[index] = new QRadioButton(
        QString::fromStdString(clsDynamoWizardLogic::StyleCaption(static_cast<Style>(index))), stylePage);
    optDynType[index]->setObjectName(QString("optDynType%1").arg(index));
    options->addWidget(optDynType[index]);
    // The lambda reads tabPreview only on a click, so it may be connected here before that widget
    // is created.
    connect(optDynType[index], &QRadioButton::clicked, this, [this, index] { tabPreview->setCurrentIndex(index); });
  }
  // setChecked does not emit clicked, so the preview is not switched by this line; it already
  // starts on its first tab, which belongs to style 0.
  optDynType[0]->setChecked(true);
  options->addStretch();
  styleRow->addLayout(options);
  auto* preview = new QGroupBox("Preview", stylePage);
  auto* previewLayout = new QVBoxLayout(preview);
  tabPreview = new QTabWidget(preview);
  tabPreview->setObjectName("tabPreview");
  tabPreview->tabBar()->hide();
  auto* list = new QListWidget;
  list->addItems({"Option1", "Option2", "Option3"});
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->setFixedHeight(70);
  tabPreview->addTab(previewPage(list), "List box");
  auto* combo = new QComboBox;
  combo->addItems({"Option1", "Option2", "Option3"});
  tabPreview->addTab(previewPage(combo), "Drop down list");
  // The sample buttons get a parent of their own. Radio buttons exclude each other among siblings,
  // so sharing the parent of the style buttons would let a click on a sample clear the chosen
  // style.
  auto* radios = new QWidget;
  auto* radioLayout = new QVBoxLayout(radios);
  for (const char* caption : {"Option1", "Option2", "Option3"}) {
    auto* radio = new QRadioButton(caption, radios);
    // The count is read before the button is added, so it is 0 for Option1 alone and only that one
    // starts checked. The check boxes below use the same test.
    radio->setChecked(radioLayout->count() == 0);
    radioLayout->addWidget(radio);
  }
  tabPreview->addTab(previewPage(radios), "Radio button group");
  auto* checks = new QWidget;
  auto* checkLayout = new QVBoxLayout(checks);
  for (const char* caption : {"Check1", "Check2", "Check3"}) {
    auto* check = new QCheckBox(caption, checks);
    check->setChecked(checkLayout->count() == 0);
    checkLayout->addWidget(check);
  }
  tabPreview->addTab(previewPage(checks), "Check box group");
  auto* table = new QTableWidget(3, 2);
  table->setHorizontalHeaderLabels({"Column1", "Column2"});
  table->setFixedHeight(110);
  tabPreview->addTab(previewPage(table), "Table");
  previewLayout->addWidget(tabPreview);
  styleRow->addWidget(preview, 1);
  // layout() returns a plain QLayout, which has no addLayout. The cast holds because AddPage gives
  // each content widget a QVBoxLayout.
  static_cast<QVBoxLayout*>(stylePage->layout())->addLayout(styleRow);

  QWidget* connection = AddPage("Data Source Connection Info", "Select the data source to populate the dynamo.");
  auto* info = new QGroupBox("Connection Information", connection);
  auto* grid = new QGridLayout(info);
  cmbDsDSN = new QComboBox(info);
  cmbDsDSN->setObjectName("cmbDsDSN");
  cmdODBCAdmin = new QPushButton("&Add...", info);
  cmdODBCAdmin->setObjectName("cmdODBCAdmin");
  txtDsUserID = new QLineEdit(info);
  txtDsUserID->setObjectName("txtDsUserID");
  txtDsPassword = new QLineEdit(info);
  txtDsPassword->setObjectName("txtDsPassword");
  txtDsPassword->setEchoMode(QLineEdit::Password);
  // The number is the character code of the mask: 42 is an asterisk.
  txtDsPassword->setStyleSheet("lineedit-password-character: 42");
  lblDsConnectString = new QLabel("Additional connect string:", info);
  txtDsConnectString = new QLineEdit(info);
  txtDsConnectString->setObjectName("txtDsConnectString");
  grid->addWidget(new QLabel("Data source name:", info), 0, 0);
  grid->addWidget(cmbDsDSN, 0, 1);
  grid->addWidget(cmdODBCAdmin, 0, 2);
  grid->addWidget(new QLabel("User ID:", info), 1, 0);
  grid->addWidget(txtDsUserID, 1, 1);
  grid->addWidget(new QLabel("Password:", info), 2, 0);
  grid->addWidget(txtDsPassword, 2, 1);
  grid->addWidget(lblDsConnectString, 3, 0);
  grid->addWidget(txtDsConnectString, 3, 1, 1, 2);
  connection->layout()->addWidget(info);

  QWidget* tables = AddPage("Choose Table", "Select the table to use to generate the dynamo.");
  tvwDsTables = new QTreeWidget(tables);
  tvwDsTables->setObjectName("tvwDsTables");
  tvwDsTables->setHeaderHidden(true);
  chkSelectDistinct = new QCheckBox("Use only unique values", tables);
  chkSelectDistinct->setObjectName("chkSelectDistinct");
  tables->layout()->addWidget(tvwDsTables);
  tables->layout()->addWidget(chkSelectDistinct);

  QWidget* control = AddPage("HTML Form Control Elements", "Enter attributes for the HTML control.");
  auto* controlGrid = new QGridLayout;
  txtHTMLControlName = new QLineEdit(control);
  txtHTMLControlName->setObjectName("txtHTMLControlName");
  cmbHTMLControlValue = new QComboBox(control);
  cmbHTMLControlValue->setObjectName("cmbHTMLControlValue");
  cmbHTMLControlDisplay = new QComboBox(control);
  cmbHTMLControlDisplay->setObjectName("cmbHTMLControlDisplay");
  controlGrid->addWidget(new QLabel("HTML control name:", control), 0, 0);
  controlGrid->addWidget(txtHTMLControlName, 0, 1);
  controlGrid->addWidget(new QLabel("HTML control value:", control), 1, 0);
  controlGrid->addWidget(cmbHTMLControlValue, 1, 1);
  controlGrid->addWidget(new QLabel("Control label:", control), 2, 0);
  controlGrid->addWidget(cmbHTMLControlDisplay, 2, 1);
  static_cast<QVBoxLayout*>(control->layout())->addLayout(controlGrid);

  QWidget* columns = AddPage("HTML Table", "Check the box for each column to include in the HTML table.");
  auto* columnRow = new QHBoxLayout;
  lvwHTMLTableColumns = new ListView(columns);
  lvwHTMLTableColumns->setObjectName("lvwHTMLTableColumns");
  lvwHTMLTableColumns->setCheckboxes(true);
  // The first column is the item's text and holds the title; the second is sub-item 1 and holds
  // the database column. Answers, InitColumnsPage and the move handler all rely on this
  // arrangement.
  lvwHTMLTableColumns->ColumnHeaders().Add("HTML Title", 2400);
  lvwHTMLTableColumns->ColumnHeaders().Add("Database Column", 2400);
  columnRow->addWidget(lvwHTMLTableColumns, 1);
  auto* columnButtons = new QVBoxLayout;
  cmdHTMLTableRenameTitle = new QPushButton(columns);
  cmdHTMLTableRenameTitle->setObjectName("cmdHTMLTableRenameTitle");
  cmdHTMLTableRenameTitle->setToolTip("Rename");
  cmdHTMLTableRenameTitle->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  columnButtons->addWidget(cmdHTMLTableRenameTitle);
  const QStyle::StandardPixmap arrows[2] = {QStyle::SP_ArrowUp, QStyle::SP_ArrowDown};
  // Index 0 moves up and 1 moves down; cmdHTMLTableColMove_Click decides the direction from the
  // same number.
  for (int index = 0; index < 2; ++index) {
    cmdHTMLTableColMove[index] = new QPushButton(columns);
    cmdHTMLTableColMove[index]->setObjectName(QString("cmdHTMLTableColMove%1").arg(index));
    cmdHTMLTableColMove[index]->setToolTip(index == 0 ? "Move Up" : "Move Down");
    cmdHTMLTableColMove[index]->setIcon(style()->standardIcon(arrows[index]));
    columnButtons->addWidget(cmdHTMLTableColMove[index]);
    connect(cmdHTMLTableColMove[index], &QPushButton::clicked, this, [this, index] { cmdHTMLTableColMove_Click(index); });
  }
  columnButtons->addStretch();
  columnRow->addLayout(columnButtons);
  static_cast<QVBoxLayout*>(columns->layout())->addLayout(columnRow);

  QWidget* summary = AddPage("Summary", "Summary", true);
  rtfSummary = new RichTextBox(summary);
  rtfSummary->setObjectName("rtfSummary");
  rtfSummary->setReadOnly(true);
  summary->layout()->addWidget(rtfSummary);

  // Pages without a growing control keep theirs below the instruction.
  for (int index : {0, 1, 2, 3, 5}) {
    // Looks up the content widget by the name AddPage gave it. Indexes 4, 6 and 7 are left out
    // because their tree, list and summary text should take the spare height. Inserting a page
    // means adjusting this list.
    auto* content = tabWizard->widget(index)->findChild<QWidget*>(QString("page%1").arg(index));
    static_cast<QVBoxLayout*>(content->layout())->addStretch();
  }

  cmdHelp = new QPushButton("&Help", this);
  cmdCancel = new QPushButton("Cancel", this);
  cmdBack = new QPushButton("< &Back", this);
  cmdNext = new QPushButton("&Next >", this);
  cmdNext->setDefault(true);
  // Set by hand because the constructor does not call RefreshButtons; the first call comes with
  // the first page change.
  cmdBack->setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabWizard, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(cmdHelp);
  buttons->addStretch();
  buttons->addWidget(cmdCancel);
  buttons->addWidget(cmdBack);
  buttons->addWidget(cmdNext);
  layout->addLayout(buttons);
  resize(620, 420);

  connect(cmdNext, &QPushButton::clicked, this, [this] { cmdNext_Click(); });
  connect(cmdBack, &QPushButton::clicked, this, [this] { cmdBack_Click(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(cmdODBCAdmin, &QPushButton::clicked, this, [this] { cmdODBCAdmin_Click(); });
  connect(cmdHTMLTableRenameTitle, &QPushButton::clicked, this, [this] { cmdHTMLTableRenameTitle_Click(); });
  // Has to follow the last AddPage, since ShowPage disables every other tab that exists at that
  // moment.
  ShowPage(Page::Intro);
}

// Adds a tab made of the side picture and a content column headed by the instruction in bold. It
// returns the content widget, not the tab page, so callers parent their controls to it and append
// to its vertical layout.
QWidget* frmDynamoWizard::AddPage(const char* caption, const char* instruction, bool large) {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  auto* picture = new QLabel(page);
  picture->setPixmap(sidePicture());
  picture->setAlignment(Qt::AlignTop);
  row->addWidget(picture);
  auto* content = new QWidget(page);
  auto* column = new QVBoxLayout(content);
  auto* title = new QLabel(instruction, content);
  title->setWordWrap(true);
  QFont bold = title->font();
  bold.setBold(true);
  // A 9 point font becomes 13.5 points.
  if (large) bold.setPointSizeF(bold.pointSizeF() * 1.5);
  title->setFont(bold);
  column->addWidget(title);
  row->addWidget(content, 1);
  tabWizard->addTab(page, caption);
  // Named after addTab, so count() - 1 is the index of this very page: the first is page0. The
  // constructor finds the content again by this name.
  content->setObjectName(QString("page%1").arg(tabWizard->count() - 1));
  return content;
}

// Runs the form modally and judges the outcome by accepted_ alone, which only the finishing Next
// sets. Cancel leaves it false, so the model is not touched.
int32_t frmDynamoWizard::Display(QWidget* rParent, IEditorsApplication& application, IMetaDataCache& cache,
                                 std::string& NewDynamoName) {
  try {
    frmDynamoWizard form(rParent, application, cache);
    form.accepted_ = false;
    platform::msgbox::runModal(form);
    if (!form.accepted_) return kCancelled;
    // The name is taken from the same answers that CreateDynamo reads again. It reaches
    // NewDynamoName only after CreateDynamo has returned, so an exception there leaves the
    // caller's string as it was.
    const std::string name = form.Answers().BuildDynamo().name;
    form.CreateDynamo();
    NewDynamoName = name;
    return 1;
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
    return kCancelled;
  }
}

// Focus is given here rather than in the constructor, and only on the first page; later pages keep
// the focus their own set-up gives them.
void frmDynamoWizard::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (page_ == Page::Intro) cmdNext->setFocus();
}

// Keeps page_ and the visible tab in step. It neither validates nor fills the page, and it leaves
// the button states to RefreshButtons.
void frmDynamoWizard::ShowPage(Page page) {
  page_ = page;
  tabWizard->setCurrentIndex(static_cast<int>(page));
  // Only the visible page's controls take the focus.
  for (int index = 0; index < tabWizard->count(); ++index) tabWizard->widget(index)->setEnabled(index == tabWizard->currentIndex());
}

// Reads every page, not only the visible one, so pages the user has not visited contribute
// whatever their controls hold at the time. The result is a copy: changing it does not alter the
// controls.
clsDynamoWizardLogic frmDynamoWizard::Answers() const {
  clsDynamoWizardLogic logic;
  logic.name = textOf(*txtDynamoName);
  for (int index = 0; index < 5; ++index) {
    if (optDynType[index]->isChecked()) logic.style = static_cast<Style>(index);
  }
  logic.dsn = cmbDsDSN->currentText().toStdString();
  logic.userId = textOf(*txtDsUserID);
  logic.password = textOf(*txtDsPassword);
  logic.connectString = textOf(*txtDsConnectString);
  logic.tableReference = SelectedTableKey();
  logic.selectDistinct = chkSelectDistinct->isChecked();
  logic.controlName = textOf(*txtHTMLControlName);
  logic.valueColumn = cmbHTMLControlValue->currentText().toStdString();
  logic.labelColumn = cmbHTMLControlDisplay->currentText().toStdString();
  ListView::ListItemList& items = lvwHTMLTableColumns->ListItems();
  // List items count from 1, while htmlColumns is a vector counted from 0, so item 1 becomes
  // element 0. Each entry carries the title, the database column and the check mark, in list
  // order.
  for (int32_t index = 1; index <= items.Count(); ++index) {
    ListItem& item = items.Item(index);
    logic.htmlColumns.push_back({item.Text(), item.SubItems(1), item.Checked()});
  }
  return logic;
}

void frmDynamoWizard::message(int32_t id) { modAppUtility::ResMsgBox(id, platform::msgbox::MB_OK); }

// Returns whether Next may leave the current page. The checks yield 0 for a valid page or the id
// of the message to show; pages without a case pass straight through.
bool frmDynamoWizard::ValidatePage() {
  const clsDynamoWizardLogic answers = Answers();
  int32_t failed = 0;
  switch (page_) {
    case Page::Name: {
      platform::ComPtr<IFADynamoCollection> dynamos = dynamosOf(application_);
      // The logic gets the lookup as a callback, so it needs no knowledge of the automation model.
      // A name counts as taken when the collection hands back an object for it.
      failed = clsDynamoWizardLogic::ValidateName(answers.name, [&](const std::string& name) {
        platform::ComPtr<IFADynamo> found;
        modAutomation::Check(dynamos->Item(Text(name), found.put()), kSource);
        return static_cast<bool>(found);
      });
      break;
    }
    // Returns directly because this check gives a yes or no rather than a message id, so no
    // message is shown from here.
    case Page::Connection: return ValidateConnection();
    case Page::Table: failed = clsDynamoWizardLogic::ValidateTable(SelectedTable() != nullptr); break;
    case Page::Control: failed = clsDynamoWizardLogic::ValidateControl(answers.controlName); break;
    case Page::HtmlTable: failed = answers.ValidateColumns(); break;
    default: break;
  }
  if (failed == 0) return true;
  message(failed);
  return false;
}

// Fetches the metadata with the typed connection, and success is what lets the user move on. The
// table page is then filled from the same cache_, so this must run before InitTablePage. The texts
// are local copies, so the boxes keep what the user typed whatever the call does with its
// arguments.
bool frmDynamoWizard::ValidateConnection() {
  std::string dsn = cmbDsDSN->currentText().toStdString();
  std::string userId = textOf(*txtDsUserID);
  std::string password = textOf(*txtDsPassword);
  std::string connectString = textOf(*txtDsConnectString);
  return modODBCUtility::FetchMetadata(cache_, application_.Settings(), dsn, userId, password, connectString, false,
                                       true);
}

// Called only by cmdNext_Click, after ShowPage has set page_. Going back therefore keeps the
// entries of the earlier page, while going forward into a page again refills it and replaces edits
// made there, such as a typed name or renamed column titles.
void frmDynamoWizard::InitPage() {
  switch (page_) {
    case Page::Name: InitNamePage(); break;
    case Page::Connection: InitConnectionPage(); break;
    case Page::Table: InitTablePage(); break;
    case Page::Control: InitControlPage(); break;
    case Page::HtmlTable: InitColumnsPage(); break;
    case Page::Summary: InitSummaryPage(); break;
    default: break;
  }
}

// Puts in a proposed name and selects it all, so that typing replaces it at once.
void frmDynamoWizard::InitNamePage() {
  txtDynamoName->setText(QString::fromStdString(application_.UniqueDynamoName("")));
  txtDynamoName->setFocus();
  modUtility::SelectAllText(*txtDynamoName);
}

// Refills only the list of data sources; the user ID, password and connect string stay as typed
// when the user comes through again.
void frmDynamoWizard::InitConnectionPage() {
  cmdODBCAdmin->show();
  txtDsConnectString->show();
  lblDsConnectString->show();
  std::string name;
  modODBCUtility::FillODBCDataSourceCombo(*cmbDsDSN, name);
}

void frmDynamoWizard::InitTablePage() { modODBCUtility::FillMetadataTree(cache_, *tvwDsTables, false); }

// Offers the selected table's columns in both lists and starts each on the first. With columns ID
// and Name, value and label both start as ID, and so does the control name.
void frmDynamoWizard::InitControlPage() {
  cmbHTMLControlValue->clear();
  cmbHTMLControlDisplay->clear();
  if (IDispatch* table = SelectedTable()) {
    for (const std::string& column : clsMetadataTreeBuilder::ColumnNames(*table)) {
      cmbHTMLControlValue->addItem(QString::fromStdString(column));
      cmbHTMLControlDisplay->addItem(QString::fromStdString(column));
    }
  }
  // An empty list gets index -1, which means no selection; currentText is then empty and so is the
  // control name.
  cmbHTMLControlValue->setCurrentIndex(cmbHTMLControlValue->count() > 0 ? 0 : -1);
  cmbHTMLControlDisplay->setCurrentIndex(cmbHTMLControlDisplay->count() > 0 ? 0 : -1);
  txtHTMLControlName->setText(cmbHTMLControlValue->currentText());
}

// Starts with every column checked and titled with its own database name. The list is cleared
// first, so columns of a previously chosen table cannot remain, and it stays empty when no table
// is selected.
void frmDynamoWizard::InitColumnsPage() {
  ListView::ListItemList& items = lvwHTMLTableColumns->ListItems();
  items.Clear();
  IDispatch* table = SelectedTable();
  if (table == nullptr) return;
  for (const std::string& column : clsMetadataTreeBuilder::ColumnNames(*table)) {
    ListItem& item = items.Add(column);
    item.setSubItems(1, column);
    item.setChecked(true);
  }
}

// Rendered from the controls on each arrival, so the text reflects changes made after going back.
void frmDynamoWizard::InitSummaryPage() { Answers().BuildSummary(*rtfSummary->document()); }

void frmDynamoWizard::RefreshButtons() {
  cmdBack->setEnabled(clsDynamoWizardLogic::BackEnabled(page_));
  cmdNext->setText(QString::fromStdString(clsDynamoWizardLogic::NextCaption(page_)));
}

// Returns the object behind the current tree node if that object is a table. The current item may
// exist without being selected, so both are tested. QueryInterface serves only as a type test: the
// ComPtr drops that reference, and the pointer returned carries none for the caller, who must not
// release it.
IDispatch* frmDynamoWizard::SelectedTable() const {
  auto* node = dynamic_cast<clsMetadataTreeItem*>(tvwDsTables->currentItem());
  if (node == nullptr || !node->isSelected() || node->Tag() == nullptr) return nullptr;
  platform::ComPtr<ITable> table;
  if (node->Tag()->QueryInterface(IID_ITable, reinterpret_cast<void**>(table.put())) != S_OK) return nullptr;
  return node->Tag();
}

std::string frmDynamoWizard::SelectedTableKey() const {
  if (SelectedTable() == nullptr) return std::string();
  // The static_cast is sound because SelectedTable has just succeeded with a dynamic_cast on the
  // same current item.
  return static_cast<clsMetadataTreeItem*>(tvwDsTables->currentItem())->Key();
}

// Adds the dynamo under its name first, because the other properties are set on the object that
// Add returns. The answers are read from the controls again, so the form must still be alive,
// though it is hidden by now.
void frmDynamoWizard::CreateDynamo() {
  const clsDynamoWizardLogic::Dynamo built = Answers().BuildDynamo();
  platform::ComPtr<IFADynamo> dynamo;
  modAutomation::Check(dynamosOf(application_)->Add(Text(built.name), dynamo.put()), kSource);
  put(*dynamo.get(), &IFADynamo::put_DSN, built.dsn);
  put(*dynamo.get(), &IFADynamo::put_UserID, built.userId);
  put(*dynamo.get(), &IFADynamo::put_Password, built.password);
  put(*dynamo.get(), &IFADynamo::put_ConnectString, built.connectString);
  put(*dynamo.get(), &IFADynamo::put_SQL, built.sql);
  put(*dynamo.get(), &IFADynamo::put_DataHeader, built.header);
  put(*dynamo.get(), &IFADynamo::put_DataRowFmt, built.rowFormat);
  put(*dynamo.get(), &IFADynamo::put_DataFooter, built.footer);
}

// The order matters: ValidatePage looks at the page being left, ShowPage then changes page_, and
// InitPage and RefreshButtons act on the new one. Exceptions are caught here because they must not
// travel through Qt's event loop.
void frmDynamoWizard::cmdNext_Click() {
  try {
    if (!ValidatePage()) return;
    // The full answers are needed because the route splits between the Control and HtmlTable
    // pages.
    const Page next = Answers().NextPage(page_);
    if (next == Page::Finish) {
      // Finishing only marks the form and hides it; the dynamo is created afterwards in Display.
      // accepted_ must be set before the form closes, as Display tests it next.
      accepted_ = true;
      hide();
      return;
    }
    ShowPage(next);
    InitPage();
    RefreshButtons();
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

// Goes back without validating, so an incomplete page never traps the user, and without InitPage,
// so the earlier entries are still there.
void frmDynamoWizard::cmdBack_Click() {
  if (page_ == Page::Intro) return;
  ShowPage(Answers().BackPage(page_));
  RefreshButtons();
}

void frmDynamoWizard::cmdHelp_Click() {
  try {
    IComDlg& help = modGlobal::gComDlg();
    modAutomation::Check(help.put_hWnd(platform::windowHandle(this)));
    BSTR window = platform::toBstr("");
    VARIANT_BOOL shown = VARIANT_FALSE;
    const HRESULT result = help.ShowHelp(platform::helpcommand::HELP_FINDER, 0, window, &shown);
    // Freed before the result is checked, so an exception raised for a failed call cannot leak the
    // string.
    SysFreeString(window);
    modAutomation::Check(result);
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmDynamoWizard::cmdODBCAdmin_Click() {
  try {
    // A false result leaves the list and its current choice alone; otherwise the list is refilled
    // so that data sources added meanwhile can appear.
    if (!modODBCUtility::ShowODBCAdministrator(this)) return;
    std::string name;
    modODBCUtility::FillODBCDataSourceCombo(*cmbDsDSN, name);
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}

void frmDynamoWizard::cmdHTMLTableRenameTitle_Click() {
  lvwHTMLTableColumns->setFocus();
  if (lvwHTMLTableColumns->SelectedItem() != nullptr) lvwHTMLTableColumns->StartLabelEdit();
}

// Moves the selected row by one place. The order of the list rows is the order in which Answers
// passes the columns on, so the row itself has to move.
void frmDynamoWizard::cmdHTMLTableColMove_Click(int index) {
  try {
    lvwHTMLTableColumns->setFocus();
    ListItem* selected = lvwHTMLTableColumns->SelectedItem();
    clsDynamoWizardLogic logic = Answers();
    const bool up = index == 0;
    // MoveColumn works on the temporary copy and only its result is used, to learn whether the
    // move is possible. Index counts from 1 and the logic from 0, hence the subtraction. A missing
    // selection or a refused move ends in a beep.
    if (selected == nullptr || !logic.MoveColumn(static_cast<size_t>(selected->Index() - 1), up)) {
      platform::msgbox::messageBeep(platform::msgbox::MB_SIMPLEBEEP);
      return;
    }
    // Position, texts and check mark are copied before Remove, after which the old item must not
    // be used.
    const int32_t from = selected->Index();
    const std::string title = selected->Text();
    const std::string column = selected->SubItems(1);
    const bool checked = selected->Checked();
    ListView::ListItemList& items = lvwHTMLTableColumns->ListItems();
    items.Remove(from);
    // The position applies to the list without the removed row. With rows A, B, C and B selected,
    // from is 2: moving down inserts at 3, giving A, C, B; moving up inserts at 1, giving B, A, C.
    ListItem& moved = items.Add(up ? from - 1 : from + 1, std::string(), title);
    moved.setSubItems(1, column);
    moved.setChecked(checked);
    // Selecting the new row lets repeated clicks carry the same column further.
    lvwHTMLTableColumns->setSelectedItem(&moved);
  } catch (const std::exception& error) {
    frmError::Display(kErrorType, kUnknownError, error.what());
  }
}
