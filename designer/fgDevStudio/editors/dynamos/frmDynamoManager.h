#pragma once
// The Dynamo Manager: the modeless tool window that lists the open model's dynamos and creates,
// renames in place, edits, cuts, copies, pastes, drags and deletes them. Every change goes
// straight into the model; the list is rebuilt after each. The wizard and the data source dialog
// are reached through the seams below.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QWidget>

#include "platform/com/comptr.h"

class IEditorsApplication;
class IFADynamo;
class IFADynamoCollection;
class ImageList;
class ListView;
class QAction;
class QCloseEvent;
class QMenu;
class QToolButton;
class StatusBar;
class clsDynamoDragHandler;
class clsResizeHandler;

class frmDynamoManager final : public QWidget {
 public:
  // frmDynamoWizard::Display: 1 when a dynamo was made, its name in newName.
  using WizardDisplay = std::function<int32_t(QWidget* owner, std::string& newName)>;
  // frmDynamoSource::Display: 1 on OK with the five texts as edited.
  using SourceDisplay = std::function<int32_t(QWidget* owner, std::string& dsn, std::string& userId,
                                              std::string& password, std::string& connect, std::string& sql)>;
  // Releases the main toolbar's "Dynamo Manager" button.
  using ToolbarRelease = std::function<void()>;
  static void SetWizardDisplay(WizardDisplay display);
  static void SetSourceDisplay(SourceDisplay display);
  static void SetToolbarRelease(ToolbarRelease release);

  // Item menu indexes; kNoChoice while none was chosen.
  enum : int32_t { kRename = 0, kDataSource, kDefinition, kDescription, kSeparator, kCut, kCopy, kPaste, kDelete, kNoChoice };
  enum : int32_t { kNew = 0, kWizard, kDeleteButton, kEdit };

  explicit frmDynamoManager(IEditorsApplication& application);
  ~frmDynamoManager() override;

  // Shows the window modeless over parent and rebuilds the list, keeping the selected position.
  void Display(QWidget* parent);

  void RefreshList();
  void RefreshButtonStates();
  void SetSort(int32_t column, int32_t order);
  int32_t SortColumn() const { return sortColumn_; }

  void cmdAction_Click(int32_t index);
  void RunEditCommand(int32_t index);
  // Pops the item menu up at a global point and returns the index chosen (kNoChoice for none).
  int32_t ShowEditMenuAt(const QPoint& globalPos, bool definitionDefault);
  void mnuRightClick_Click();

  void RenameSelected();
  void EditDataSource();
  void EditDefinition();
  void EditDescription();
  void CutSelected();
  void CopySelected();
  void PasteFromClipboard();
  void DeleteSelected();

  ListView* lvDynamos = nullptr;
  std::array<QToolButton*, 4> cmdAction{};
  StatusBar* StatusBar1 = nullptr;
  QMenu* mnuRightClick = nullptr;
  std::array<QAction*, 9> mnuRightClickEdit{};
  clsDynamoDragHandler* dragHandler() const { return m_rDynamoDragHandler.get(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Form_Load();
  void Form_Unload();
  platform::ComPtr<IFADynamoCollection> dynamos();
  platform::ComPtr<IFADynamo> selectedDynamo();
  void fillItem(int32_t index, IFADynamo& dynamo);
  void selectAfterRemoval(int32_t index);
  void removeSelected();
  void onAfterLabelEdit(bool& cancel, std::string& newName);
  void onMouse(int32_t button, float x, float y, bool release);
  void onKeyDown(int16_t& keyCode, int32_t shift);
  // Runs a command, showing a failure in the error dialog.
  void guarded(const std::function<void()>& command);

  IEditorsApplication& application_;
  std::unique_ptr<clsDynamoDragHandler> m_rDynamoDragHandler;
  std::unique_ptr<clsResizeHandler> resizeHandler_;
  std::unique_ptr<ImageList> imlImages;
  int32_t sortColumn_ = 1;
  int32_t chosen_ = kNoChoice;
  bool unloaded_ = false;
};
