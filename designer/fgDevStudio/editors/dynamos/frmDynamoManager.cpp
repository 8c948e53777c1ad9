/*
 * Runs the tool window that lists the open model's dynamos and lets the user add, rename, edit,
 * cut, copy, paste and delete them. The rows are a copy of the model: RefreshList refills them
 * from the dynamo collection, and a row's name is the key by which selectedDynamo finds the object
 * again. Buttons, keys, mouse and menu all lead to the same command methods, which let exceptions
 * out to guarded, where they become an error box. The dynamo wizard, the data source dialog and
 * the toolbar are reached through callbacks set from outside. Form_Load wires everything at
 * construction, and Form_Unload saves the layout once at the end.
 */
#include "editors/dynamos/frmDynamoManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include "FGAUTOMODELLib.h"
#include "forms/controls/ListViewState.h"
#include "editors/IEditorsApplication.h"
#include "editors/dynamos/clsDynamoDragHandler.h"
#include "editors/dynamos/frmDynamoDefinition.h"
#include "editors/dynamos/modDialogParts.h"
#include "editors/dynamos/modDynamoPasswords.h"
#include "editors/dynamos/modDynamos.h"
#include "editors/modPopupMenu.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/ListView.h"
#include "forms/controls/StatusBar.h"
#include "forms/frmError.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/designerIcons.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsResizeHandler.h"
#include "shell/clsSettings.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modDebug.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using platform::ComPtr;
using modAutomation::ReadText;
using modAutomation::WriteText;

namespace {

constexpr int32_t kUnknownError = 1024, kNone = 9, kNotUnique = 1044, kEmptyName = 1045, kErrorTitle = 1042;
constexpr int32_t kConfirmDelete = 2071, kConfirmDeleteTitle = 2072;
constexpr int16_t kKeyDelete = 46, kKeyC = 67, kKeyV = 86, kKeyX = 88;

// The three callbacks live in function-local statics, so each exists from its first use, whatever
// the order of static initialisation. They start empty, and callers test them before the call.
frmDynamoManager::WizardDisplay& wizardDisplay() {
  static frmDynamoManager::WizardDisplay display;
  return display;
}
frmDynamoManager::SourceDisplay& sourceDisplay() {
  static frmDynamoManager::SourceDisplay display;
  return display;
}
frmDynamoManager::ToolbarRelease& toolbarRelease() {
  static frmDynamoManager::ToolbarRelease release;
  return release;
}

// An empty DSN shows the resource text for "none" instead of a blank cell; otherwise the prefix is
// stripped for display only, and the dynamo keeps its full DSN.
std::string dataSourceText(const std::string& dsn) {
  return dsn.empty() ? modResources::LoadResString(kNone) : modAppUtility::StripDMSPrefix(dsn);
}


// The two sort marks: 1 descending, 2 ascending.
QPixmap sortMark(bool ascending) {
  QPixmap mark(9, 9);
  mark.fill(Qt::transparent);
  QPainter painter(&mark);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::darkGray);
  painter.setPen(Qt::NoPen);
  // Pixel rows grow downwards, so the triangle with its tip at y = 1 points up and the one with
  // its tip at y = 7 points down.
  const QPolygon up({QPoint(0, 7), QPoint(8, 7), QPoint(4, 1)});
  const QPolygon down({QPoint(0, 1), QPoint(8, 1), QPoint(4, 7)});
  painter.drawPolygon(ascending ? up : down);
  return mark;
}

}  // namespace

// The setters replace a value shared by all instances of the window, so a callback set later also
// serves a window that is already open.
void frmDynamoManager::SetWizardDisplay(WizardDisplay display) { wizardDisplay() = std::move(display); }
void frmDynamoManager::SetSourceDisplay(SourceDisplay display) { sourceDisplay() = std::move(display); }
void frmDynamoManager::SetToolbarRelease(ToolbarRelease release) { toolbarRelease() = std::move(release); }

frmDynamoManager::frmDynamoManager(IEditorsApplication& application)
    : QWidget(nullptr, Qt::Tool), application_(application) {
  setObjectName("frmDynamoManager");
  setWindowTitle("Dynamo Manager");
  resize(modDialogParts::PixelsX(6000), modDialogParts::PixelsY(3600));
  lvDynamos = new ListView(this);
  lvDynamos->setObjectName("lvDynamos");
  lvDynamos->ColumnHeaders().Add("Name", 1800);
  lvDynamos->ColumnHeaders().Add("Data Source", 1500);
  lvDynamos->ColumnHeaders().Add("Description", 2400);
  // The tips and pictures run parallel by index, and the same index reaches cmdAction_Click, so
  // their order must agree with kNew, kWizard, kDeleteButton and kEdit.
  const char* tips[] = {"New", "Dynamo Wizard", "Delete", "Edit"};
  const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView,
                                             QStyle::SP_TrashIcon, QStyle::SP_FileDialogContentsView};
  for (int32_t i = 0; i < 4; ++i) {
    cmdAction[i] = new QToolButton(this);
    cmdAction[i]->setObjectName(QString("cmdAction%1").arg(i));
    cmdAction[i]->setToolTip(tips[i]);
    cmdAction[i]->setIcon(style()->standardIcon(pictures[i]));
    cmdAction[i]->setFixedSize(26, 26);
    QObject::connect(cmdAction[i], &QToolButton::clicked, this, [this, i] { cmdAction_Click(i); });
  }
  StatusBar1 = new StatusBar(this);
  mnuRightClick = new QMenu(this);
  // A caption's position is the command number that RunEditCommand receives. The empty fifth entry
  // keeps the separator's place, so inserting a caption means moving the constants and the
  // shortcuts with it.
  const char* captions[] = {"&Rename", "Data &Source...", "&Definition...", "D&escription...", "",
                            "Cu&t",    "&Copy",          "&Paste",         "Delete"};
  const char* shortcuts[] = {"", "", "", "", "", "Ctrl+X", "Ctrl+C", "Ctrl+V", "Del"};
  for (int32_t i = 0; i < 9; ++i) {
    if (i == kSeparator) {
      mnuRightClickEdit[i] = mnuRightClick->addSeparator();
      continue;
    }
    QAction* action = mnuRightClick->addAction(captions[i]);
    // The list's own keys run the commands; the menu only shows them.
    action->setShortcut(QKeySequence(shortcuts[i]));
    action->setShortcutContext(Qt::WidgetShortcut);
    // Choosing an item only records its number. ShowEditMenuAt returns it after the popup has
    // ended, and the caller then runs the command, so no dialog is opened from inside the menu's
    // own signal.
    QObject::connect(action, &QAction::triggered, this, [this, i] { chosen_ = i; });
    mnuRightClickEdit[i] = action;
  }
  // Comes last because Form_Load places and wires the controls created above.
  Form_Load();
}

// After a normal close the work is already done and Form_Unload returns at once; the call here
// covers a window destroyed without a close event.
frmDynamoManager::~frmDynamoManager() { Form_Unload(); }

void frmDynamoManager::Form_Load() {
  setWindowIcon(QIcon(designerIcons::Draw(designerIcons::kSchema, 32)));
  // Placed as the form was drawn; the resize handler keeps them so.
  const int32_t w = width(), h = height(), bar = 22, button = 26, gap = 6;
  StatusBar1->setGeometry(0, h - bar, w, bar);
  // Leaves a gap of 6 between the parts: the list ends at h - 60, the buttons take h - 54 to h -
  // 28, and the status bar starts at h - 22.
  lvDynamos->setGeometry(gap, gap, w - 2 * gap, h - bar - button - 3 * gap);
  // The buttons stand at the right in steps of 28 pixels: button 0 starts at w - 118 and button 3
  // at w - 34.
  for (int32_t i = 0; i < 4; ++i)
    cmdAction[i]->move(w - gap - (4 - i) * (button + 2), h - bar - gap - button);
  resizeHandler_ = std::make_unique<clsResizeHandler>();
  resizeHandler_->setMinContainerWidth(5000);
  resizeHandler_->setMinContainerHeight(2300);
  resizeHandler_->ControlBehaviour(lvDynamos, ecbSizeBoth);
  for (QToolButton* button_ : cmdAction) resizeHandler_->ControlBehaviour(button_, ecbMoveBoth);
  resizeHandler_->ControlBehaviour(StatusBar1, ecbMoveVertical);
  resizeHandler_->ControlBehaviour(StatusBar1, ecbSizeWidth);
  resizeHandler_->Attach(platform::windowHandle(this));
  clsSettings& settings = application_.Settings();
  settings.RestoreFormState(*this);
  ListViewState state(*lvDynamos);
  settings.RestoreListViewState(state);
  imlImages = std::make_unique<ImageList>();
  // The order of adding fixes the image numbers that SetSort uses: 1 is the descending mark and 2
  // the ascending one.
  imlImages->ListImages().Add(sortMark(false));
  imlImages->ListImages().Add(sortMark(true));
  lvDynamos->setColumnHeaderIcons(imlImages.get());
  // Applies the restored sort once more through SetSort, because that also draws the header mark
  // and sets sortColumn_. It has to follow both the restoring of the list state and the header
  // icons. SortKey counts from 0 and SetSort from 1, hence the + 1.
  SetSort(lvDynamos->SortKey() + 1, lvDynamos->SortOrder());
  m_rDynamoDragHandler = std::make_unique<clsDynamoDragHandler>(application_);
  m_rDynamoDragHandler->DynamoListView(lvDynamos);
  // A change made by dragging goes past the command methods, so the list is rebuilt from the model
  // here.
  m_rDynamoDragHandler->addDynamosChanged([this] {
    modDebug::DebugTrace("m_rDynamoDragHandler_DynamosChanged");
    RefreshList();
  });
  lvDynamos->addAfterLabelEdit([this](bool& cancel, std::string& newName) { onAfterLabelEdit(cancel, newName); });
  // A click on the column already sorted ascending turns it to descending; every other click sorts
  // ascending. Three clicks on a new column 2 thus give ascending, descending, ascending.
  lvDynamos->addColumnClick([this](ColumnHeader& header) {
    SetSort(header.Index(), header.Index() == sortColumn_ && lvDynamos->SortOrder() == lvwAscending ? lvwDescending
                                                                                                  : lvwAscending);
  });
  // EditDefinition does not catch its own failures, so the event wraps it in guarded. onMouse,
  // onKeyDown and onAfterLabelEdit do their own catching.
  lvDynamos->addDblClick([this] { guarded([this] { EditDefinition(); }); });
  lvDynamos->addKeyDown([this](int16_t& keyCode, int32_t shift) { onKeyDown(keyCode, shift); });
  lvDynamos->addMouseDown([this](int32_t button, int32_t, float x, float y) { onMouse(button, x, y, false); });
  lvDynamos->addMouseUp([this](int32_t button, int32_t, float x, float y) { onMouse(button, x, y, true); });
}

// Runs from closeEvent and again from the destructor; unloaded_ lets only the first call work, so
// the state is saved once, while the list still exists.
void frmDynamoManager::Form_Unload() {
  if (unloaded_) return;
  unloaded_ = true;
  // The drag handler holds the list and a callback into this window, so it goes before the rest is
  // taken down.
  m_rDynamoDragHandler.reset();
  try {
    clsSettings& settings = application_.Settings();
    settings.SaveFormState(*this);
    ListViewState state(*lvDynamos);
    settings.SaveListViewState(state);
  } catch (const std::exception& e) {
    modDebug::DebugTrace(std::string("Saving the Dynamo Manager's state failed: ") + e.what());
  }
  resizeHandler_.reset();
}

void frmDynamoManager::closeEvent(QCloseEvent* event) {
  // QueryUnload: the toolbar button shows the window's state.
  if (toolbarRelease()) toolbarRelease()();
  Form_Unload();
  event->accept();
  // Deletion waits until control is back in the event loop, since the close event is still being
  // handled by this object. The window must therefore be created with new, and pointers to it are
  // void after the close.
  deleteLater();
}

// The boundary between the commands and the event handlers: a std::exception ends the command at
// the step that failed and is shown to the user, instead of passing through Qt's event code. Steps
// already done are not undone.
void frmDynamoManager::guarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
  }
}

// Asks for the collection anew on each call, so nothing here holds on to the collection of an
// earlier model.
ComPtr<IFADynamoCollection> frmDynamoManager::dynamos() { return modDynamos::Dynamos(application_); }

// Looks the dynamo up by the text of the selected row. The result is null when nothing is selected
// or the collection has no such name, so callers test it first.
ComPtr<IFADynamo> frmDynamoManager::selectedDynamo() {
  ListItem* item = lvDynamos->SelectedItem();
  if (item == nullptr) return {};
  // The collection's pointer is a temporary that lives to the end of this statement; the reference
  // must not be kept beyond it.
  return modDynamos::Item(*dynamos().get(), item->Text());
}

void frmDynamoManager::Display(QWidget* parent) {
  try {
    // The Qt::Tool flag has to be given again, because setParent without flags would clear it and
    // embed the window in its parent. Changing the parent also hides the widget, so show follows.
    if (parentWidget() != parent) setParent(parent, Qt::Tool);
    show();
    raise();
    ListItem* selected = lvDynamos->SelectedItem();
    // The position is noted before RefreshList, which clears the rows and makes the item pointer
    // void. Positions count from 1, so 0 means that nothing was selected.
    const int32_t noted = selected != nullptr ? selected->Index() : 0;
    RefreshList();
    const int32_t count = lvDynamos->ListItems().Count();
    // Selects by position, over what RefreshList chose by name. With 3 noted and 5 rows, row 3 is
    // selected; with 5 noted and 4 rows, or with nothing noted, row 1.
    if (noted >= 1 && noted <= count) {
      lvDynamos->setSelectedItem(&lvDynamos->ListItems().Item(noted));
    } else if (count > 0) {
      lvDynamos->setSelectedItem(&lvDynamos->ListItems().Item(1));
    }
    RefreshButtonStates();
    const bool open = application_.IsModelOpen();
    lvDynamos->setEnabled(open);
    if (open) lvDynamos->setFocus();
  } catch (const std::exception& e) {
    frmError::Display(1, kUnknownError, e.what());
  }
}

// Fills columns 2 and 3 of a row; column 1 is the row's own text, the name. A description may have
// several lines, so the cell and its tooltip take just the first.
void frmDynamoManager::fillItem(int32_t index, IFADynamo& dynamo) {
  ListItem& item = lvDynamos->ListItems().Item(index);
  item.setSubItems(1, dataSourceText(ReadText(&dynamo, &IFADynamo::get_DSN)));
  const std::string first = modAppUtility::FirstLine(ReadText(&dynamo, &IFADynamo::get_Description));
  item.setSubItems(2, first);
  item.ListSubItems(2).setToolTipText(first);
}

// Rebuilds the rows from the model and selects the earlier name again if it is still there. The
// name is copied before Clear, as the item does not outlive it. Without an open model the list
// stays empty and the collection is not asked for.
void frmDynamoManager::RefreshList() {
  ListItem* selected = lvDynamos->SelectedItem();
  const std::string remembered = selected != nullptr ? selected->Text() : std::string();
  lvDynamos->ListItems().Clear();
  if (!application_.IsModelOpen()) {
    RefreshButtonStates();
    return;
  }
  modAutomation::ForEachItem<IFADynamo>(dynamos().get(), IID_IFADynamo, [this](IFADynamo* dynamo) {
    ListItem& item = lvDynamos->ListItems().Add(ReadText(dynamo, &IFADynamo::get_Name));
    // The row number is read back from the new item rather than taken as the last one, because the
    // list is sorted while it is being filled.
    fillItem(item.Index(), *dynamo);
  });
  for (int32_t i = 1; i <= lvDynamos->ListItems().Count(); ++i) {
    if (lvDynamos->ListItems().Item(i).Text() == remembered) {
      lvDynamos->setSelectedItem(&lvDynamos->ListItems().Item(i));
      break;
    }
  }
  RefreshButtonStates();
}

// New and the wizard need only an open model, Delete and Edit a selected row. Call it after any
// change of the selection made in code.
void frmDynamoManager::RefreshButtonStates() {
  const bool open = application_.IsModelOpen();
  const bool selected = lvDynamos->SelectedItem() != nullptr;
  cmdAction[kNew]->setEnabled(open);
  cmdAction[kWizard]->setEnabled(open);
  cmdAction[kDeleteButton]->setEnabled(selected);
  cmdAction[kEdit]->setEnabled(selected);
}

// Takes a column counted from 1; one out of range, such as a stale restored value, becomes 1, and
// any order but descending counts as ascending.
void frmDynamoManager::SetSort(int32_t column, int32_t order) {
  if (column < 1 || column > lvDynamos->ColumnHeaders().Count()) column = 1;
  lvDynamos->setSortKey(column - 1);
  lvDynamos->setSortOrder(order == lvwDescending ? lvwDescending : lvwAscending);
  lvDynamos->setSorted(true);
  for (int32_t i = 1; i <= lvDynamos->ColumnHeaders().Count(); ++i) {
    // Every header gets a mark so that the old one disappears: with three columns sorted ascending
    // by the second, the marks are 0, 2, 0.
    const int32_t mark = i != column ? 0 : (order == lvwDescending ? 1 : 2);
    modUtility::SetColumnHeaderIcon(lvDynamos->hWnd(), i, mark);
  }
  sortColumn_ = column;
}

void frmDynamoManager::cmdAction_Click(int32_t index) {
  guarded([&] {
    switch (index) {
      case kNew: {
        lvDynamos->setFocus();
        const std::string name = application_.UniqueDynamoName("");
        ComPtr<IFADynamo> added;
        BSTR text = platform::toBstr(name);
        const HRESULT hr = dynamos()->Add(text, added.put());
        // The string is freed before the result is checked, so an exception from Check cannot leak
        // it.
        SysFreeString(text);
        modAutomation::Check(hr);
        RefreshList();
        update();
        // The row is found by name, since sorting may have put it anywhere. The dynamo is already
        // in the model under the generated name at this point; the label edit only renames it,
        // through onAfterLabelEdit.
        if (ListItem* item = lvDynamos->FindItem(name)) {
          lvDynamos->setSelectedItem(item);
          RefreshButtonStates();
          lvDynamos->StartLabelEdit();
        }
        break;
      }
      case kWizard: {
        std::string name;
        // Without a wizard callback the result is 2, which like any result but 1 leaves the list
        // alone.
        const int32_t result = wizardDisplay() ? wizardDisplay()(this, name) : 2;
        if (result == 1) {
          RefreshList();
          modUtility::SelectListItem(*lvDynamos, name);
          RefreshButtonStates();
        }
        break;
      }
      case kDeleteButton:
        DeleteSelected();
        break;
      case kEdit: {
        lvDynamos->setFocus();
        if (lvDynamos->SelectedItem() == nullptr) break;
        const QPoint below = cmdAction[kEdit]->mapToGlobal(QPoint(0, cmdAction[kEdit]->height()));
        const int32_t choice = ShowEditMenuAt(below, false);
        RunEditCommand(choice);
        // The in-place rename is still running; every other end rebuilds.
        if (choice != kRename) RefreshList();
        break;
      }
      default:
        break;
    }
  });
}

int32_t frmDynamoManager::ShowEditMenuAt(const QPoint& globalPos, bool definitionDefault) {
  // Reset first, so that a menu closed without a choice returns kNoChoice and not the command
  // chosen last time.
  chosen_ = kNoChoice;
  // Guarded on its own: if reading the clipboard fails, the error is shown and the menu still
  // opens.
  guarded([this] { mnuRightClick_Click(); });
  mnuRightClick->setDefaultAction(definitionDefault ? mnuRightClickEdit[kDefinition] : nullptr);
  modPopupMenu::Popup(*mnuRightClick, globalPos);
  return chosen_;
}

// Sets the items just before the menu opens. Paste does not depend on the selection, only on a
// clipboard document whose object name is DYNAMO; the format alone is not enough, so the document
// is read as well.
void frmDynamoManager::mnuRightClick_Click() {
  const bool selected = lvDynamos->SelectedItem() != nullptr;
  for (int32_t i : {kRename, kDataSource, kDefinition, kDescription, kCut, kCopy, kDelete})
    mnuRightClickEdit[i]->setEnabled(selected);
  bool paste = false;
  if (modGlobal::gClipboard().IsDataAvailableForFormat(modGlobal::gCF_FGW())) {
    std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
    paste = document && document->ObjectName() == "DYNAMO";
  }
  mnuRightClickEdit[kPaste]->setEnabled(paste);
}

// Catches nothing itself; both callers run it inside guarded. A number without a case, such as
// that of a dismissed menu, does nothing.
void frmDynamoManager::RunEditCommand(int32_t index) {
  switch (index) {
    case kRename: RenameSelected(); break;
    case kDataSource: EditDataSource(); break;
    case kDefinition: EditDefinition(); break;
    case kDescription: EditDescription(); break;
    case kCut: CutSelected(); break;
    case kCopy: CopySelected(); break;
    case kPaste: PasteFromClipboard(); break;
    case kDelete: DeleteSelected(); break;
    default: break;
  }
}

void frmDynamoManager::RenameSelected() {
  if (lvDynamos->SelectedItem() != nullptr) lvDynamos->StartLabelEdit();
}

// Decides whether the typed name stands. Setting cancel rejects it and the row keeps its old text;
// on success cancel is left as it came, and the row needs no refresh. It catches for itself
// instead of using guarded, because a failure must also set cancel, or the list would show a name
// the model does not have.
void frmDynamoManager::onAfterLabelEdit(bool& cancel, std::string& newName) {
  auto refuse = [&](int32_t id) {
    platform::msgbox::messageBox({platform::windowHandle(this), modResources::LoadResString(id),
                                  modResources::LoadResString(kErrorTitle),
                                  platform::msgbox::MB_OK | platform::msgbox::MB_ICONSTOP});
    cancel = true;
  };
  try {
    ListItem* item = lvDynamos->SelectedItem();
    if (item == nullptr) {
      cancel = true;
      return;
    }
    if (newName.empty()) return refuse(kEmptyName);
    ComPtr<IFADynamo> taken = modDynamos::Item(*dynamos().get(), newName);
    // The dynamo being renamed counts too, so an unchanged name is refused as well.
    if (taken) return refuse(kNotUnique);
    ComPtr<IFAModel> model = application_.Model();
    ComPtr<IFADynamoMgr> manager;
    modAutomation::Check(model->get_DynamoMgr(manager.put()));
    // During this event the row still holds the old name, so it serves as the key for the rename.
    BSTR oldText = platform::toBstr(item->Text());
    BSTR newText = platform::toBstr(newName);
    const HRESULT renamed = manager->renameDynamo(oldText, newText);
    SysFreeString(oldText);
    SysFreeString(newText);
    modAutomation::Check(renamed);
  } catch (const std::exception& e) {
    cancel = true;
    frmError::Display(1, kUnknownError, e.what());
  }
}

// The dialog works on copies of the five texts, and they are written back only on result 1, so
// cancelling or a missing callback leaves the dynamo unchanged.
void frmDynamoManager::EditDataSource() {
  ComPtr<IFADynamo> dynamo = selectedDynamo();
  if (!dynamo) return;
  std::string dsn = ReadText(dynamo.get(), &IFADynamo::get_DSN);
  std::string userId = ReadText(dynamo.get(), &IFADynamo::get_UserID);
  std::string password = ReadText(dynamo.get(), &IFADynamo::get_Password);
  std::string connect = ReadText(dynamo.get(), &IFADynamo::get_ConnectString);
  std::string sql = ReadText(dynamo.get(), &IFADynamo::get_SQL);
  const int32_t result = sourceDisplay() ? sourceDisplay()(this, dsn, userId, password, connect, sql) : 2;
  if (result != 1) return;
  WriteText(dynamo.get(), &IFADynamo::put_DSN, dsn);
  WriteText(dynamo.get(), &IFADynamo::put_UserID, userId);
  WriteText(dynamo.get(), &IFADynamo::put_Password, password);
  WriteText(dynamo.get(), &IFADynamo::put_ConnectString, connect);
  WriteText(dynamo.get(), &IFADynamo::put_SQL, sql);
  // The cell is set here because the right-click path does not rebuild the list after a command.
  if (ListItem* item = lvDynamos->SelectedItem()) item->setSubItems(1, dataSourceText(dsn));
}

void frmDynamoManager::EditDefinition() {
  ComPtr<IFADynamo> dynamo = selectedDynamo();
  if (!dynamo) return;
  std::string header = ReadText(dynamo.get(), &IFADynamo::get_DataHeader);
  std::string body = ReadText(dynamo.get(), &IFADynamo::get_DataRowFmt);
  std::string footer = ReadText(dynamo.get(), &IFADynamo::get_DataFooter);
  // Only 1 means that the three texts were replaced; 2 for cancel and 0 for a failure both leave
  // the dynamo as it was. No column shows these texts, so the row needs no update.
  if (frmDynamoDefinition::Display(this, header, body, footer) != 1) return;
  WriteText(dynamo.get(), &IFADynamo::put_DataHeader, header);
  WriteText(dynamo.get(), &IFADynamo::put_DataRowFmt, body);
  WriteText(dynamo.get(), &IFADynamo::put_DataFooter, footer);
}

void frmDynamoManager::EditDescription() {
  ComPtr<IFADynamo> dynamo = selectedDynamo();
  if (!dynamo) return;
  std::string description = ReadText(dynamo.get(), &IFADynamo::get_Description);
  if (frmDynamoDescription::Display(this, description) != 1) return;
  WriteText(dynamo.get(), &IFADynamo::put_Description, description);
  // As with the data source, the row is brought up to date here for callers that do not refresh,
  // with the same first-line rule as fillItem.
  if (ListItem* item = lvDynamos->SelectedItem()) {
    const std::string first = modAppUtility::FirstLine(description);
    item->setSubItems(2, first);
    item->ListSubItems(2).setToolTipText(first);
  }
}

void frmDynamoManager::CopySelected() {
  if (ComPtr<IFADynamo> dynamo = selectedDynamo()) modCF::CopyDynamoToClipboard(*dynamo.get());
}

void frmDynamoManager::CutSelected() {
  ComPtr<IFADynamo> dynamo = selectedDynamo();
  // Nothing is removed unless the copy succeeded, so a failed cut does not lose the dynamo. The
  // password is remembered before removal, while the object can still be read, and together with
  // the clipboard text, by which PasteFromClipboard asks for it again.
  if (!dynamo || !modCF::CopyDynamoToClipboard(*dynamo.get())) return;
  // The paste in this designer gives the password back; the clipboard never carries it.
  modDynamoPasswords::Remember(
      clsCFDocument::TextOfBytes(modCF::DynamoClipboardData(*dynamo.get(), modGlobal::gCF_FGW())),
      ReadText(dynamo.get(), &IFADynamo::get_Password));
  removeSelected();
}

void frmDynamoManager::removeSelected() {
  ListItem* item = lvDynamos->SelectedItem();
  if (item == nullptr) return;
  // Index and name are read before the removal, because RefreshList clears the rows and the item
  // with them.
  const int32_t index = item->Index();
  modDynamos::Remove(*dynamos().get(), item->Text());
  RefreshList();
  selectAfterRemoval(index);
}

void frmDynamoManager::selectAfterRemoval(int32_t index) {
  const int32_t count = lvDynamos->ListItems().Count();
  if (count > 0) {
    // The row that moved up into the gap is selected, or the last row if the end was removed:
    // taking row 2 of 5 selects the new row 2, taking row 5 of 5 selects row 4.
    ListItem& item = lvDynamos->ListItems().Item(std::min(index, count));
    lvDynamos->setSelectedItem(&item);
    item.EnsureVisible();
  }
  RefreshButtonStates();
}

// Repeats the menu's tests because Ctrl+V arrives here without the menu, and the clipboard may
// have changed since the menu was opened.
void frmDynamoManager::PasteFromClipboard() {
  if (!application_.IsModelOpen()) return;
  if (!modGlobal::gClipboard().IsDataAvailableForFormat(modGlobal::gCF_FGW())) return;
  std::unique_ptr<clsCFDocument> document = modCF::GetClipboardCFDocument();
  if (!document || document->ObjectName() != "DYNAMO") return;
  ComPtr<IFADynamo> added = modCF::PasteDynamo(document.get());
  if (!added) return;
  // Take yields a password only for a text that was remembered by a cut; for other documents the
  // pasted dynamo is left as PasteDynamo made it.
  if (std::optional<std::string> password = modDynamoPasswords::Take(document->XML()))
    WriteText(added.get(), &IFADynamo::put_Password, *password);
  RefreshList();
  // The name is read from the added dynamo and not from the clipboard document, so the selection
  // follows the name it really has in the model.
  modUtility::SelectListItem(*lvDynamos, ReadText(added.get(), &IFADynamo::get_Name));
  RefreshButtonStates();
}

void frmDynamoManager::DeleteSelected() {
  if (ListItem* item = lvDynamos->SelectedItem()) {
    const int32_t answer = platform::msgbox::messageBox(
        {platform::windowHandle(this), modUtility::FormatResString(kConfirmDelete, item->Text()),
         modResources::LoadResString(kConfirmDeleteTitle), platform::msgbox::MB_YESNO | platform::msgbox::MB_ICONQUESTION});
    // Any answer but Yes keeps the dynamo. The focus returns to the list in every case, also when
    // nothing was selected.
    if (answer == platform::msgbox::IDYES) removeSelected();
  }
  lvDynamos->setFocus();
}

// The key codes differ, so at most one command is set. Other keys leave with their code unchanged
// for the list to handle; a code set to 0 is used up.
void frmDynamoManager::onKeyDown(int16_t& keyCode, int32_t shift) {
  const bool ctrl = modUtility::IsCtrlPressed(shift);
  std::function<void()> command;
  if (keyCode == kKeyDelete) command = [this] { DeleteSelected(); };
  if (ctrl && keyCode == kKeyC) command = [this] { CopySelected(); };
  if (ctrl && keyCode == kKeyX) command = [this] { CutSelected(); };
  if (ctrl && keyCode == kKeyV) command = [this] { PasteFromClipboard(); };
  if (!command) return;
  // The list's own copy would put the item's text over the dynamo on the clipboard.
  keyCode = 0;
  guarded(command);
}

void frmDynamoManager::onMouse(int32_t button, float x, float y, bool release) {
  guarded([&] {
    ListItem* hit = lvDynamos->HitTest(x, y);
    // A press or release on empty space gives a null hit and clears the selection, so the menu
    // there offers no command that needs a dynamo, though Paste may still be enabled.
    lvDynamos->setSelectedItem(hit);
    RefreshButtonStates();
    if (release && (button & 2) != 0) {
      // The menu opens on release, after the row under the pointer has been selected, so its
      // commands act on that row. Definition is marked as the default because a double click does
      // the same.
      const int32_t choice = ShowEditMenuAt(QCursor::pos(), true);
      RunEditCommand(choice);
    }
  });
}
