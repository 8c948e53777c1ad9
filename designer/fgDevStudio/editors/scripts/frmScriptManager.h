#pragma once
// The Script Manager: the modeless tool window of the open application's report script blocks
// (a grid of condition and first script line, with new, delete, edit and move) and of the script
// errors that the report server logged for it, which open the editor on the failing block or the
// error's help. The error list is read again whenever the designer is switched to or from.
#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "FGAUTOMODELLib.h"
#include "editors/IEditorsApplication.h"
#include "editors/scripts/frmScriptManagerState.h"
#include "platform/com/comptr.h"

class ListView;
class QAction;
class QMenu;
class QTableWidget;
class QToolButton;
class SubClassClient;
class clsResizeHandler;
class clsSplitterHandler;
class ctlSplitter;

class frmScriptManager final : public QWidget {
 public:
  // The script block condition dialog (frmScriptBlockCondition::Display): edits the condition in
  // place and returns 1 for OK. Until one is set the condition cell opens nothing.
  using ConditionDialog = std::function<int32_t(QWidget* parent, IFAExpression& condition)>;
  static void SetConditionDialog(ConditionDialog dialog);
  // Opens the help topic of an error: command 1 (a context), the error code, the window "err".
  using ErrorHelp = std::function<void(int32_t command, int32_t context, const std::string& window)>;
  static void SetErrorHelp(ErrorHelp help);
  // Called when the window closes, whatever the reason: the shell releases its toolbar button.
  static void SetClosedHandler(std::function<void()> closed);

  // Shows the window modeless, owned by rParent, filled from the model with the first block
  // selected and the error list loaded; a window already shown is refreshed. Failures are shown
  // in the error dialog.
  static void Display(QWidget* rParent, IEditorsApplication& application);
  // The loaded window, or null.
  static frmScriptManager* Loaded();
  // Closes the loaded window, if any.
  static void Unload();

  frmScriptManager(QWidget* owner, IEditorsApplication& application);
  ~frmScriptManager() override;

  // New, Delete, Edit, Move Down, Move Up.
  std::array<QToolButton*, 5> cmdScriptActions{};
  QWidget* picSplitterContainer = nullptr;
  QWidget* picFlxScriptsContainer = nullptr;
  QWidget* picLvErrorsContainer = nullptr;
  QTableWidget* flxScripts = nullptr;
  std::array<QToolButton*, 2> cmdEditCell{};
  ctlSplitter* splSplitter = nullptr;
  ListView* lvErrors = nullptr;
  QMenu* mnuErrors = nullptr;
  QAction* mnuClear = nullptr;
  QAction* mnuReload = nullptr;
  QAction* mnuShowError = nullptr;
  QAction* mnuShowHelp = nullptr;

  void RefreshScriptGrid();
  void SelectGridRow(int32_t row);
  void UpdateActionButtons();
  void BeginCellEdit(int32_t row);
  void EndCellEdit();
  void LoadScriptErrors();
  bool IsErrorLogForModel();
  void EditErrorScript();
  void ShowErrorHelp();
  void cmdScriptActions_Click(int index);
  void cmdEditCell_Click(int index);
  void mnuErrors_Clear();
  // The row the form treats as selected (0 without an application); the grid's row and top row,
  // counted from 1 as the blocks are.
  int32_t CurrentRow() const { return currentRow_; }
  int32_t GridRow() const;
  int32_t TopRow() const;
  int32_t LastVisibleRow() const;
  const frmScriptManagerState& State() const { return state_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  platform::ComPtr<IFAScriptBlockCollection> Blocks();
  platform::ComPtr<IFAScriptBlock> Block(int32_t index);
  int32_t BlockCount();
  void SizeGridColumns();
  void PlaceEditButton(QToolButton* button, int32_t row, int column);
  void SetTopRow(int32_t row);
  void ReselectCurrentRow();
  void lvErrors_MouseDown(int32_t Button, float x, float y);
  void SaveState();
  // Runs an event's work; a failure goes to the error dialog.
  static void Guarded(const std::function<void()>& work);

  IEditorsApplication& application_;
  frmScriptManagerState state_;
  int32_t currentRow_ = 0;
  bool hasBlocks_ = false;
  bool stateSaved_ = false;
  std::unique_ptr<clsResizeHandler> resizer_;
  std::unique_ptr<clsSplitterHandler> splitter_;
  std::unique_ptr<SubClassClient> activation_;
};
