/*
 * Shows the model's script blocks in a grid of conditions and first script lines, with the logged
 * script errors listed below. Display reuses the loaded form or creates one, then refills the grid
 * and the error list. Changes go to the model first and the grid is rebuilt from it, so the grid
 * is only a view. currentRow_ carries the row across refreshes, scrolling and cell edits; grid
 * rows are passed between the methods counted from 1. The error list and state_ must be filled and
 * cleared together, since a list index looks up the error.
 */
#include "editors/scripts/frmScriptManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <exception>

#include "editors/editorPictures.h"
#include "editors/scripts/frmScriptEditor.h"
#include "forms/controls/ListView.h"
#include "forms/ctlSplitter.h"
#include "forms/frmError.h"
#include "platform/window.h"
#include "shell/SubClassClient.h"
#include "shell/clsResizeHandler.h"
#include "shell/clsSettings.h"
#include "shell/clsSplitterHandler.h"
#include "shell/modAppUtility.h"
#include "shell/modAutomation.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using modAutomation::Check;
using platform::ComPtr;

namespace {

constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr int32_t kRightButton = 2;
enum Action { kNew, kDelete, kEdit, kMoveDown, kMoveUp };

// The callbacks live outside the form, so they can be set before it is opened and they last after
// it closes.
frmScriptManager::ConditionDialog& conditionDialog() {
  static frmScriptManager::ConditionDialog dialog;
  return dialog;
}
frmScriptManager::ErrorHelp& errorHelp() {
  static frmScriptManager::ErrorHelp help;
  return help;
}
std::function<void()>& closedHandler() {
  static std::function<void()> closed;
  return closed;
}
// A QPointer turns null by itself when the form is deleted, so Loaded never returns a deleted
// form.
QPointer<frmScriptManager>& loadedForm() {
  static QPointer<frmScriptManager> form;
  return form;
}

// The action buttons' pictures: new, delete, edit, move down, move up.
constexpr int32_t kActionPictures[] = {131, 130, 105, 102, 104};

}  // namespace

void frmScriptManager::SetConditionDialog(ConditionDialog dialog) { conditionDialog() = std::move(dialog); }
void frmScriptManager::SetErrorHelp(ErrorHelp help) { errorHelp() = std::move(help); }
void frmScriptManager::SetClosedHandler(std::function<void()> closed) { closedHandler() = std::move(closed); }

frmScriptManager* frmScriptManager::Loaded() { return loadedForm().data(); }

// Goes through closeEvent, so the closed callback runs and the placement is saved before the form
// deletes itself.
void frmScriptManager::Unload() {
  if (frmScriptManager* form = Loaded()) form->close();
}

// Wraps the work of buttons and menu commands, so that an exception ends in the error dialog and
// does not pass through Qt's event loop, which does not support that.
void frmScriptManager::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& failure) {
    frmError::Display(1, 1024, failure.what());
  }
}

void frmScriptManager::Display(QWidget* rParent, IEditorsApplication& application) {
  Guarded([&] {
    frmScriptManager* form = Loaded();
    if (form == nullptr) {
      form = new frmScriptManager(rParent, application);
      loadedForm() = form;
    }
    form->RefreshScriptGrid();
    if (application.IsModelOpen() && form->BlockCount() > 0) {
      form->SelectGridRow(1);
    } else if (!application.IsModelOpen()) {
      // Without a model RefreshScriptGrid has set currentRow_ to 1 through SelectGridRow; 0 takes
      // that back, as there is no block to stand on.
      form->currentRow_ = 0;
    }
    form->show();
    form->raise();
    form->LoadScriptErrors();
  });
}

frmScriptManager::frmScriptManager(QWidget* owner, IEditorsApplication& application)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      application_(application) {
  setObjectName(QStringLiteral("frmScriptManager"));
  setWindowTitle(QStringLiteral("Script Manager"));
  setWindowIcon(editorPictures::WindowIcon(168));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(420, 420);

  const char* const tips[] = {"New", "Delete", "Edit", "Move Down", "Move Up"};
  for (int index = 0; index < 5; ++index) {
    QToolButton* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("cmdScriptActions%1").arg(index));
    button->setToolTip(QString::fromUtf8(tips[index]));
    button->setIcon(editorPictures::ToolPicture(kActionPictures[index]));
    // The buttons stand 26 pixels apart against the right edge: the first at 282, the last at 386,
    // ending 10 pixels short of the width of 420.
    button->setGeometry(420 - 8 - (5 - index) * 26, 6, 24, 24);
    connect(button, &QToolButton::clicked, this, [this, index] { Guarded([&] { cmdScriptActions_Click(index); }); });
    cmdScriptActions[index] = button;
  }

  picSplitterContainer = new QWidget(this);
  picSplitterContainer->setObjectName(QStringLiteral("picSplitterContainer"));
  picSplitterContainer->setGeometry(8, 36, 404, 376);
  picFlxScriptsContainer = new QWidget(picSplitterContainer);
  picFlxScriptsContainer->setObjectName(QStringLiteral("picFlxScriptsContainer"));
  picFlxScriptsContainer->setGeometry(0, 0, 404, 220);
  picLvErrorsContainer = new QWidget(picSplitterContainer);
  picLvErrorsContainer->setObjectName(QStringLiteral("picLvErrorsContainer"));
  picLvErrorsContainer->setGeometry(0, 226, 404, 150);
  splSplitter = new ctlSplitter(picSplitterContainer);
  splSplitter->setName("splSplitter");
  // The splitter takes twips, the containers pixels. It starts where the 6-pixel gap between the
  // containers begins, at 220.
  splSplitter->setTop(static_cast<float>(220 * platform::twipsPerPixelY()));

  flxScripts = new QTableWidget(picFlxScriptsContainer);
  flxScripts->setObjectName(QStringLiteral("flxScripts"));
  flxScripts->setColumnCount(2);
  flxScripts->verticalHeader()->hide();
  flxScripts->horizontalHeader()->setSectionsClickable(false);
  flxScripts->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  flxScripts->setSelectionBehavior(QAbstractItemView::SelectRows);
  flxScripts->setSelectionMode(QAbstractItemView::SingleSelection);
  flxScripts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  flxScripts->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  flxScripts->setWordWrap(false);
  for (int index = 0; index < 2; ++index) {
    QToolButton* button = new QToolButton(picFlxScriptsContainer);
    button->setObjectName(QStringLiteral("cmdEditCell%1").arg(index));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Edit"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    button->setFont(font);
    button->hide();
    connect(button, &QToolButton::clicked, this, [this, index] { Guarded([&] { cmdEditCell_Click(index); }); });
    cmdEditCell[index] = button;
  }
  // Each edit button as high as a row, less one grid line.
  for (QToolButton* button : cmdEditCell)
    button->setFixedSize(22, flxScripts->verticalHeader()->defaultSectionSize() - 1);
  // A left press on the row that was already current starts the edit; a press on another row only
  // records it, and cellClicked then selects it. Qt has moved the grid's own current row before
  // this signal, so the former row can only be told from currentRow_.
  connect(flxScripts, &QTableWidget::cellPressed, this, [this](int row, int) {
    if ((QApplication::mouseButtons() & Qt::LeftButton) == 0) return;
    if (row + 1 == currentRow_ && hasBlocks_) {
      BeginCellEdit(row + 1);
    } else {
      currentRow_ = row + 1;
    }
  });
  connect(flxScripts, &QTableWidget::cellClicked, this, [this](int, int) { SelectGridRow(currentRow_); });
  connect(flxScripts, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (hasBlocks_) BeginCellEdit(row + 1);
  });
  connect(flxScripts->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
    // Scrolling moves the cells away from under the edit buttons, so the edit ends. The row is
    // recorded first because EndCellEdit selects currentRow_.
    if (GridRow() > 0) currentRow_ = GridRow();
    EndCellEdit();
  });
  connect(flxScripts, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActionButtons(); });
  // Editing ends when the focus leaves both edit buttons while this window is active.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
    const bool wasButton = from == cmdEditCell[0] || from == cmdEditCell[1];
    const bool isButton = to == cmdEditCell[0] || to == cmdEditCell[1];
    // Going from one edit button to the other keeps the edit open, and so does a dialog that
    // becomes the active window.
    if (wasButton && !isButton && QApplication::activeWindow() == this) EndCellEdit();
  });

  lvErrors = new ListView(picLvErrorsContainer);
  lvErrors->setObjectName(QStringLiteral("lvErrors"));
  lvErrors->ColumnHeaders().Add("Script Errors");
  modUtility::ToggleHeaderButtons(*lvErrors);
  lvErrors->addMouseDown([this](int32_t button, int32_t, float x, float y) { lvErrors_MouseDown(button, x, y); });
  lvErrors->addDblClick([this] { Guarded([&] { EditErrorScript(); }); });

  mnuErrors = new QMenu(QStringLiteral("Errors"), this);
  mnuErrors->setObjectName(QStringLiteral("mnuErrors"));
  mnuClear = mnuErrors->addAction(QStringLiteral("&Clear"));
  mnuReload = mnuErrors->addAction(QStringLiteral("&Reload"));
  mnuErrors->addSeparator();
  mnuShowError = mnuErrors->addAction(QStringLiteral("Show &Error..."));
  mnuShowHelp = mnuErrors->addAction(QStringLiteral("Show &Help..."));
  connect(mnuErrors, &QMenu::aboutToShow, this, [this] { mnuClear->setEnabled(lvErrors->ListItems().Count() > 0); });
  connect(mnuClear, &QAction::triggered, this, [this] { Guarded([&] { mnuErrors_Clear(); }); });
  connect(mnuReload, &QAction::triggered, this, [this] { Guarded([&] { LoadScriptErrors(); }); });
  connect(mnuShowError, &QAction::triggered, this, [this] { Guarded([&] { EditErrorScript(); }); });
  connect(mnuShowHelp, &QAction::triggered, this, [this] { Guarded([&] { ShowErrorHelp(); }); });

  picFlxScriptsContainer->installEventFilter(this);
  picLvErrorsContainer->installEventFilter(this);
  flxScripts->viewport()->installEventFilter(this);
  lvErrors->viewport()->installEventFilter(this);

  // The error list is read again whenever the designer is switched to or from.
  activation_ = std::make_unique<SubClassClient>(
      [](uint32_t message) { return message == WM_ACTIVATEAPP ? emrPostProcess : emrConsume; },
      [this](platform::WindowHandle, uint32_t message, uint32_t, int32_t) {
        if (message == WM_ACTIVATEAPP) Guarded([&] { LoadScriptErrors(); });
        return 0;
      });
  activation_->attach(platform::windowHandle(this), WM_ACTIVATEAPP);

  resizer_ = std::make_unique<clsResizeHandler>();
  resizer_->setMinContainerWidth(5000);
  resizer_->setMinContainerHeight(5000);
  for (QToolButton* button : cmdScriptActions) resizer_->ControlBehaviour(button, ecbMoveHorizontal);
  resizer_->ControlBehaviour(picSplitterContainer, ecbSizeBoth);
  resizer_->Attach(platform::windowHandle(this));
  clsSettings& settings = application_.Settings();
  settings.RestoreFormState(*this);
  settings.RestoreSplitterState(*splSplitter);
  splitter_ = std::make_unique<clsSplitterHandler>();
  splitter_->Init(splSplitter, platform::windowHandle(picSplitterContainer), picFlxScriptsContainer,
                  picLvErrorsContainer, 1500, 1000);
}

frmScriptManager::~frmScriptManager() {
  SaveState();
  // The handlers work on the splitter and on window handles, so they are released while the child
  // widgets still exist; Qt deletes those in the base class's destructor.
  splitter_.reset();
  resizer_.reset();
  activation_.reset();
}

void frmScriptManager::SaveState() {
  // Closing and the destructor both come here; the flag lets only the first call save, so the
  // state at closing is not written over during destruction.
  if (stateSaved_) return;
  stateSaved_ = true;
  try {
    application_.Settings().SaveFormState(*this);
    application_.Settings().SaveSplitterState(*splSplitter);
  } catch (const std::exception&) {
    // A placement that cannot be saved is not worth a message on the way out.
  }
}

void frmScriptManager::closeEvent(QCloseEvent* event) {
  if (closedHandler()) closedHandler()();
  SaveState();
  QWidget::closeEvent(event);
}

bool frmScriptManager::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == picFlxScriptsContainer) {
      // The edit buttons were placed by cell position and would be in the wrong place after the
      // resize.
      EndCellEdit();
      modUtility::SetRedraw(platform::windowHandle(flxScripts), false);
      flxScripts->setGeometry(0, 0, picFlxScriptsContainer->width(), picFlxScriptsContainer->height());
      modUtility::SetRedraw(platform::windowHandle(flxScripts), true);
      SizeGridColumns();
    } else if (watched == picLvErrorsContainer) {
      lvErrors->setGeometry(0, 0, picLvErrorsContainer->width(), picLvErrorsContainer->height());
    } else if (watched == flxScripts->viewport()) {
      // The viewport also changes width when a scroll bar comes or goes, without a resize of the
      // container.
      SizeGridColumns();
    } else if (watched == lvErrors->viewport()) {
      lvErrors->ColumnHeaders()(1).setWidth(lvErrors->viewport()->width() * platform::twipsPerPixelX());
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ---- the model

ComPtr<IFAScriptBlockCollection> frmScriptManager::Blocks() {
  // Needs an open model. The collection is fetched anew on each call, so the form keeps no pointer
  // to it between operations.
  ComPtr<IFAScriptMgr> manager;
  Check(application_.Model()->get_ScriptMgr(manager.put()));
  ComPtr<IFAScriptBlockCollection> blocks;
  Check(manager->get_ScriptBlocks(blocks.put()));
  return blocks;
}

ComPtr<IFAScriptBlock> frmScriptManager::Block(int32_t index) {
  ComPtr<IFAScriptBlock> block;
  // The index counts as the grid's rows do, so a row number can be passed on as it is.
  Check(Blocks()->Item(index, block.put()));
  return block;
}

int32_t frmScriptManager::BlockCount() {
  if (!application_.IsModelOpen()) return 0;
  int32_t count = 0;
  Check(Blocks()->get_Count(&count));
  return count;
}

// ---- the grid

int32_t frmScriptManager::GridRow() const { return flxScripts->currentRow() + 1; }

// The grid scrolls by whole items, so the scroll bar's value is the 0-based index of the top row.
int32_t frmScriptManager::TopRow() const { return flxScripts->verticalScrollBar()->value() + 1; }

int32_t frmScriptManager::LastVisibleRow() const {
  // Finds the row at the viewport's last pixel and steps back when that row is cut off. With rows
  // 30 high, no scrolling and a height of 100, pixel 99 lies in index 3, which would end at 120;
  // index 2 is the last whole row, so the result is 3. When no row reaches the bottom, the last
  // row of the grid counts.
  const int height = flxScripts->viewport()->height();
  int last = flxScripts->rowAt(height - 1);
  if (last < 0) return flxScripts->rowCount();
  if (flxScripts->rowViewportPosition(last) + flxScripts->rowHeight(last) > height) --last;
  return last + 1;
}

void frmScriptManager::SetTopRow(int32_t row) { flxScripts->verticalScrollBar()->setValue(row - 1); }

void frmScriptManager::RefreshScriptGrid() {
  flxScripts->setUpdatesEnabled(false);
  flxScripts->clearContents();
  // One row stays even without blocks. The first block reuses it and the loop adds a row for each
  // further one, so three blocks give three rows.
  flxScripts->setRowCount(1);
  flxScripts->setHorizontalHeaderLabels({QString::fromStdString(" " + modResources::LoadResString(1050)),
                                         QString::fromStdString(" " + modResources::LoadResString(1051))});
  int32_t count = 0;
  if (application_.IsModelOpen()) {
    int32_t row = 0;
    modAutomation::ForEachItem<IFAScriptBlock>(Blocks().get(), IID_IFAScriptBlock, [&](IFAScriptBlock* block) {
      if (row >= flxScripts->rowCount()) flxScripts->setRowCount(row + 1);
      ComPtr<IFAExpression> condition;
      Check(block->get_Condition(condition.put()));
      const std::string text = modAutomation::ReadText(condition.get(), &IFAExpression::get_Text);
      const std::string script = modAutomation::ReadText(block, &IFAScriptBlock::get_Script);
      flxScripts->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(text)));
      flxScripts->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(modAppUtility::FirstLine(script))));
      ++row;
    });
    count = row;
  } else {
    SelectGridRow(1);
  }
  flxScripts->setUpdatesEnabled(true);
  // Without blocks the remaining row must not look like data: it cannot be selected, its grid
  // lines take the background colour and the grid is disabled.
  hasBlocks_ = application_.IsModelOpen() && count > 0;
  flxScripts->setSelectionMode(hasBlocks_ ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
  flxScripts->setStyleSheet(hasBlocks_ ? QStringLiteral("QTableWidget { gridline-color: #C0C0C0; }")
                                       : QStringLiteral("QTableWidget { gridline-color: palette(base); }"));
  flxScripts->setEnabled(hasBlocks_);
  SizeGridColumns();
  UpdateActionButtons();
}

void frmScriptManager::SizeGridColumns() {
  // Integer halves never exceed the viewport: a width of 401 gives 200 and 200 with one pixel left
  // over.
  const int half = flxScripts->viewport()->width() / 2;
  for (int column = 0; column < 2; ++column)
    if (flxScripts->columnWidth(column) != half) flxScripts->setColumnWidth(column, half);
}

void frmScriptManager::SelectGridRow(int32_t row) {
  // Only the lower end is clamped, so the row must exist in the grid.
  if (row < 1) row = 1;
  currentRow_ = row;
  if (GridRow() != row || flxScripts->currentColumn() != 0) flxScripts->setCurrentCell(row - 1, 0);
  // Needed even when the row is already current, since BeginCellEdit clears the selection but
  // keeps a current cell.
  flxScripts->selectRow(row - 1);
  UpdateActionButtons();
}

void frmScriptManager::UpdateActionButtons() {
  const bool open = application_.IsModelOpen();
  const frmScriptManagerState::ActionStates states =
      frmScriptManagerState::UpdateActionButtons(open, open ? BlockCount() : 0, GridRow());
  const bool enabled[] = {states.newBlock, states.deleteBlock, states.edit, states.moveDown, states.moveUp};
  for (int index = 0; index < 5; ++index) cmdScriptActions[index]->setEnabled(enabled[index]);
}

void frmScriptManager::cmdScriptActions_Click(int index) {
  // Taking the focus from an edit button ends a running cell edit through the focusChanged
  // handler, which settles the current row before it is read below. A disabled grid cannot take
  // the focus.
  if (flxScripts->isEnabled()) flxScripts->setFocus();
  // Read before the change, as refilling the grid can move its scroll position.
  const int32_t top = TopRow();
  const int32_t row = GridRow();
  using S = frmScriptManagerState;
  S::Outcome outcome;
  switch (index) {
    case kNew: outcome = S::NewBlock(row); break;
    case kDelete: outcome = S::DeleteBlock(row, BlockCount()); break;
    case kEdit: BeginCellEdit(row); return;
    case kMoveDown: outcome = S::MoveDown(row, top, LastVisibleRow(), BlockCount()); break;
    default: outcome = S::MoveUp(row, top); break;
  }
  // A positive index names the change to make. The first one found is carried out, and with none
  // set the grid stays as it is.
  if (outcome.add > 0) {
    ComPtr<IFAScriptBlock> added;
    Check(Blocks()->Add(outcome.add, added.put()));
  } else if (outcome.remove > 0) {
    Check(Blocks()->Remove(outcome.remove));
  } else if (outcome.moveFrom > 0) {
    Check(Blocks()->Move(outcome.moveFrom, outcome.moveTo));
  } else {
    return;
  }
  RefreshScriptGrid();
  SelectGridRow(outcome.select);
  // The order matters: scrolling ends a cell edit and hides its buttons, so the edit may begin
  // only after the top row is set.
  if (outcome.topRow > 0) SetTopRow(outcome.topRow);
  if (outcome.edit) BeginCellEdit(outcome.select);
}

void frmScriptManager::BeginCellEdit(int32_t row) {
  currentRow_ = row;
  flxScripts->clearSelection();
  flxScripts->setUpdatesEnabled(false);
  // Done before the buttons are placed, because making a cell current can scroll the grid, which
  // moves the cells and hides the buttons. NoUpdate keeps the selection cleared.
  flxScripts->setCurrentCell(row - 1, 1, QItemSelectionModel::NoUpdate);
  PlaceEditButton(cmdEditCell[0], row, 0);
  PlaceEditButton(cmdEditCell[1], row, 1);
  flxScripts->setUpdatesEnabled(true);
  // The edit ends when the focus leaves the buttons, so one of them must hold it from the start.
  cmdEditCell[0]->setFocus();
}

void frmScriptManager::PlaceEditButton(QToolButton* button, int32_t row, int column) {
  // Puts the button against the cell's right edge. The button is a child of the container and not
  // of the viewport, so the position is mapped: a column at 0 of width 200 and a button 22 wide
  // give 178, plus the viewport's offset in the container.
  const QPoint cell = flxScripts->viewport()->mapTo(
      picFlxScriptsContainer, QPoint(flxScripts->columnViewportPosition(column) + flxScripts->columnWidth(column),
                                     flxScripts->rowViewportPosition(row - 1)));
  button->move(cell.x() - button->width(), cell.y());
  button->show();
  button->raise();
}

void frmScriptManager::EndCellEdit() {
  for (QToolButton* button : cmdEditCell) button->hide();
  // Brings back the row selection that BeginCellEdit cleared; without blocks, or with currentRow_
  // at 0, there is no row to select.
  if (hasBlocks_ && currentRow_ > 0) {
    flxScripts->setCurrentCell(currentRow_ - 1, 0);
    flxScripts->selectRow(currentRow_ - 1);
  }
}

void frmScriptManager::ReselectCurrentRow() {
  // Kept in a local because the refill can change currentRow_ through the scroll bar's handler.
  const int32_t row = currentRow_;
  RefreshScriptGrid();
  SelectGridRow(row);
}

void frmScriptManager::cmdEditCell_Click(int index) {
  const int32_t row = GridRow() > 0 ? GridRow() : currentRow_;
  ComPtr<IFAScriptBlock> block = Block(row);
  if (index == 0) {
    if (!conditionDialog()) return;
    ComPtr<IFAExpression> condition;
    Check(block->get_Condition(condition.put()));
    // The dialog gets the expression object itself, so nothing is written back here, unlike the
    // script below, which is edited as a copy.
    if (conditionDialog()(this, *condition.get()) == 1) ReselectCurrentRow();
    return;
  }
  std::string script = modAutomation::ReadText(block.get(), &IFAScriptBlock::get_Script);
  if (frmScriptEditor::Display(this, script, nullptr, application_) != frmScriptEditorState::kOK) return;
  modAutomation::WriteText(block.get(), &IFAScriptBlock::put_Script, script);
  ReselectCurrentRow();
}

// ---- the script errors

bool frmScriptManager::IsErrorLogForModel() { return frmScriptManagerState::IsErrorLogForModel(application_); }

void frmScriptManager::LoadScriptErrors() {
  lvErrors->ListItems().Clear();
  state_.LoadScriptErrors(application_);
  // Added in the order of state_, because ErrorOfItem is later asked with the list item's index.
  for (const std::string& text : state_.ItemTexts()) lvErrors->ListItems().Add(text);
}

void frmScriptManager::lvErrors_MouseDown(int32_t Button, float x, float y) {
  // A press beside the items clears the selection and disables both show commands, so the menu
  // never acts on an item chosen earlier.
  ListItem* item = lvErrors->HitTest(x, y);
  lvErrors->setSelectedItem(item);
  mnuShowError->setEnabled(item != nullptr);
  mnuShowHelp->setEnabled(item != nullptr);
  if ((Button & kRightButton) != 0) mnuErrors->popup(QCursor::pos());
}

void frmScriptManager::mnuErrors_Clear() {
  lvErrors->ListItems().Clear();
  state_.ClearItems();
  // The log is reset only when it belongs to the open model; otherwise just the list is emptied,
  // and Reload reads the log again.
  if (IsErrorLogForModel())
    modAppUtility::ResetScriptErrorLog(application_.ModelFilePath(), application_.Settings().ScriptErrorFileName());
}

void frmScriptManager::EditErrorScript() {
  ListItem* item = lvErrors->SelectedItem();
  if (item == nullptr) return;
  const clsScriptError* error = state_.ErrorOfItem(item->Index());
  if (error == nullptr) return;
  // A copy, because switching applications while the modal editor is open loads the errors again,
  // and a pointer into state_ might then no longer be valid.
  const clsScriptError record = *error;
  // The block comes from the error's record and not from the row selected in the grid.
  ComPtr<IFAScriptBlock> block = Block(record.ScriptBlock());
  std::string script = modAutomation::ReadText(block.get(), &IFAScriptBlock::get_Script);
  if (frmScriptEditor::Display(this, script, &record, application_) != frmScriptEditorState::kOK) return;
  modAutomation::WriteText(block.get(), &IFAScriptBlock::put_Script, script);
  RefreshScriptGrid();
}

void frmScriptManager::ShowErrorHelp() {
  ListItem* item = lvErrors->SelectedItem();
  if (item == nullptr) return;
  const clsScriptError* error = state_.ErrorOfItem(item->Index());
  // Until a help callback is set, the command does nothing.
  if (error != nullptr && errorHelp()) errorHelp()(1, error->ErrorCode(), "err");
}
