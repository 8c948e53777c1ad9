#pragma once
// The main window's menu bar, its two pop-up menus of the workspace and the commands of its
// standard tool bar: what each entry calls, when it is enabled, and the help text the status bar
// shows while an entry is highlighted.
#include <array>
#include <cstdint>
#include <string>

#include <QKeySequence>
#include <QObject>
#include <QPoint>

#include "forms/frmMainState.h"

class IMainWindowApplication;
class QAction;
class QMenu;
class QMenuBar;
class ToolbarButton;
class frmMain;

class frmMainMenus final : public QObject {
 public:
  // Builds the menu bar on the window and takes over the standard tool bar's commands (the bar
  // may get its buttons later).
  frmMainMenus(frmMain& window, IMainWindowApplication& application);
  ~frmMainMenus() override;
  frmMainMenus(const frmMainMenus&) = delete;
  frmMainMenus& operator=(const frmMainMenus&) = delete;

  QMenuBar* menuBar = nullptr;

  QMenu* mnuFile = nullptr;
  QAction* mnuFileNew = nullptr;
  QAction* mnuFileOpen = nullptr;
  QAction* mnuFileClose = nullptr;
  QAction* mnuFileSave = nullptr;
  QAction* mnuFileSaveAs = nullptr;
  QAction* mnuFileImportHTML = nullptr;
  QAction* mnuFileVerify = nullptr;
  QAction* mnuFileProperties = nullptr;
  QAction* mnuFilePageSetup = nullptr;
  QAction* mnuFilePrintPreview = nullptr;
  QAction* mnuFilePrint = nullptr;
  QMenu* mnuFileRecentFiles = nullptr;
  // Entries 1 to 10 at [0] to [9].
  std::array<QAction*, 10> mnuFileRecentFilesEntry{};
  QAction* mnuFileExit = nullptr;

  QMenu* mnuEdit = nullptr;
  QAction* mnuEditCut = nullptr;
  QAction* mnuEditCopy = nullptr;
  QAction* mnuEditPaste = nullptr;
  QAction* mnuEditDelete = nullptr;
  QAction* mnuEditFind = nullptr;

  QMenu* mnuView = nullptr;
  QMenu* mnuViewToolbars = nullptr;
  QAction* mnuViewToolbarsStandard = nullptr;
  QAction* mnuViewToolbarsDrawing = nullptr;
  QAction* mnuViewStatusBar = nullptr;
  QAction* mnuViewRefresh = nullptr;

  QMenu* mnuTools = nullptr;
  QAction* mnuToolsRun = nullptr;
  QAction* mnuToolsScriptManager = nullptr;
  QAction* mnuToolsDynamoManager = nullptr;
  QAction* mnuToolsHtmlEditor = nullptr;
  QAction* mnuToolsMacros = nullptr;
  QAction* mnuToolsOptions = nullptr;
  QAction* mnuToolsSnapToGrid = nullptr;

  QMenu* mnuHelp = nullptr;
  QAction* mnuHelpContents = nullptr;
  QAction* mnuHelpWhatsThis = nullptr;
  QMenu* mnuHelpBooks = nullptr;
  QAction* mnuHelpBooksDiscovering = nullptr;
  QAction* mnuHelpBooksReference = nullptr;
  QAction* mnuHelpAbout = nullptr;

  QMenu* mnuPagePopUp = nullptr;
  QAction* mnuPagePopUpEditHTML = nullptr;
  QAction* mnuPagePopUpRename = nullptr;
  QAction* mnuPagePopUpCut = nullptr;
  QAction* mnuPagePopUpCopy = nullptr;
  QAction* mnuPagePopUpDelete = nullptr;
  QAction* mnuPagePopUpSetEntryPage = nullptr;
  QAction* mnuPagePopUpProperties = nullptr;

  QMenu* mnuPageViewPopUp = nullptr;
  QAction* mnuPageViewPopUpInsertPage = nullptr;
  QAction* mnuPageViewPopUpPaste = nullptr;
  QAction* mnuPageViewPopUpVerify = nullptr;
  QAction* mnuPageViewPopUpProperties = nullptr;

  // The entry of that name on the menu bar; null for none.
  QAction* Entry(const std::string& name) const;
  int32_t height() const;

  // Sets the Edit menu's entries.
  void SetEditStates(const frmMainState::ButtonStates& states);

  // Shows a pop-up menu at a screen point; returns when it closes.
  void PopUp(frmMainState::PopUp menu, QPoint screen);

  // The status bar's text for a highlighted entry (null: none highlighted).
  void OnMenuSelect(QAction* entry);

  // The page properties dialog of the selected page.
  void ShowPageProperties();

 private:
  QAction* add(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {});
  QMenu* submenu(QMenu* parent, const char* name, const char* caption);
  void watch(QMenu* menu, bool emptiesOnClose);
  // A command's failure goes to the error dialog.
  template <class Body>
  void connectCommand(QAction* entry, Body body);

  void buildFileMenu();
  void buildEditMenu();
  void buildViewMenu();
  void buildToolsMenu();
  void buildHelpMenu();
  void buildPopUps();
  void tlbMain_ButtonClick(ToolbarButton& button);

  void EndLabelEdit();
  void mnuFile_Open();
  void mnuTools_Open();
  void mnuPagePopUp_Open();
  void mnuPageViewPopUp_Open();
  void RecentFile(int32_t index);
  void Exit();
  void SnapToGrid();
  void OpenBook(const std::string& book);
  void EditSelectedPageHtml();
  void InsertPageAtCursor();
  std::string SelectedPageFile();

  frmMain& window_;
  IMainWindowApplication& application_;
};
