/*
 * Builds the main window's menu bar and its two pop-up menus and runs their commands and those of
 * the standard tool bar. A triggered entry goes through connectCommand to a short lambda that
 * calls the application or the window, and a standard exception on the way ends in an error box.
 * Opening a menu first ends a label edit in the workspace, and then some menus bring their entries
 * up to date. The object name given to an entry is its key for the status bar help and for Entry,
 * so names must stay unique and unchanged. The window's tool bar must exist before this object is
 * built.
 */
#include "forms/frmMainMenus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QWhatsThis>
#include <stdexcept>

#include "FGAUTOMODELLib.h"
#include "GraphView.h"
#include "forms/IMainWindowApplication.h"
#include "forms/controls/ImageList.h"
#include "forms/controls/StatusBar.h"
#include "forms/controls/Toolbar.h"
#include "forms/frmError.h"
#include "forms/frmMain.h"
#include "platform/clipboard.h"
#include "platform/com/bstr.h"
#include "shell/Forms.h"
#include "shell/IDesignerEditors.h"
#include "shell/clsCFDocument.h"
#include "shell/clsCustomClipboard.h"
#include "shell/clsMRUFileList.h"
#include "shell/clsSettings.h"
#include "shell/modAutomation.h"
#include "shell/modCF.h"
#include "shell/modFileSystem.h"
#include "shell/modGlobal.h"
#include "shell/modResources.h"
#include "shell/modUtility.h"

using platform::ComPtr;

namespace {

// The first number goes to frmError::Display with every error shown from here; the other two
// select resource texts that are filled in with a path.
constexpr int32_t kUnknownError = 1024;
constexpr int32_t kFileDoesNotExist = 1041;
constexpr int32_t kOpeningBook = 5516;

// The standard tool bar's buttons.
enum MainButton : int32_t {
  // These are button positions counted from 1, compared with ToolbarButton::Index in
  // tlbMain_ButtonClick. Positions 4, 9 to 11 and 15 have no name here and end in its default
  // branch. Inserting a button shifts the ones after it, so these numbers must then change too.
  kNew = 1,
  kOpen = 2,
  kSave = 3,
  kCut = 5,
  kCopy = 6,
  kPaste = 7,
  kDelete = 8,
  kDynamoManager = 12,
  kScriptManager = 13,
  kRun = 14,
  kWhatsThis = 16,
  kHelp = 17,
};

void showUnknownError(const std::exception& error) { frmError::Display(1, kUnknownError, error.what()); }

}  // namespace

template <class Body>
void frmMainMenus::connectCommand(QAction* entry, Body body) {
  // The body is copied into the connection, so what it captures by reference must outlive this
  // object. The exception is caught here because Qt does not support exceptions leaving a slot.
  // With this object as context, the connection ends when it is destroyed.
  connect(entry, &QAction::triggered, this, [this, body] {
    try {
      body();
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
}

// The window is the QObject parent and also holds this object in a unique_ptr. That frees it once:
// members are destroyed before the QWidget base deletes its children, and a destroyed QObject
// takes itself off its parent's list.
frmMainMenus::frmMainMenus(frmMain& window, IMainWindowApplication& application)
    : QObject(&window), window_(window), application_(application) {
  // Made before the build calls, because submenu adds the top-level menus to it.
  menuBar = new QMenuBar(&window);
  menuBar->setObjectName(QStringLiteral("menuBar"));
  // A bar of the window itself, not one the desktop takes away.
  menuBar->setNativeMenuBar(false);
  // The order of these calls is the order of the menus on the bar.
  buildFileMenu();
  buildEditMenu();
  buildViewMenu();
  buildToolsMenu();
  buildHelpMenu();
  buildPopUps();
  // Tool bar clicks do not come from a QAction, so they bypass connectCommand and need the same
  // exception handling here.
  window.tlbMain().addButtonClick([this](ToolbarButton& button) {
    try {
      tlbMain_ButtonClick(button);
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
  // A child widget added to a window that is already visible stays hidden until it is shown
  // itself.
  menuBar->show();
}

frmMainMenus::~frmMainMenus() = default;

QAction* frmMainMenus::add(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut) {
  QAction* entry = menu->addAction(QString::fromUtf8(caption));
  entry->setObjectName(QString::fromLatin1(name));
  // Entries without keys skip this block. The pop-up twins of Cut, Copy and Delete depend on that:
  // if two enabled actions in one window shared Ctrl+X, Qt would find the shortcut ambiguous and
  // trigger neither.
  if (!shortcut.isEmpty()) {
    entry->setShortcut(shortcut);
    // The keys work wherever the focus is in the window.
    entry->setShortcutContext(Qt::WindowShortcut);
    // The entry is now attached to both the menu and the window, but the menu remains its parent
    // and owner.
    window_.addAction(entry);
  }
  return entry;
}

QMenu* frmMainMenus::submenu(QMenu* parent, const char* name, const char* caption) {
  QMenu* menu = parent != nullptr ? parent->addMenu(QString::fromUtf8(caption))
                                  : menuBar->addMenu(QString::fromUtf8(caption));
  menu->setObjectName(QString::fromLatin1(name));
  // The menu's own action gets the name as well, because Entry looks for a QAction and would not
  // find the QMenu.
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  // Only menus directly on the bar empty the status text when they close.
  watch(menu, parent == nullptr);
  return menu;
}

// The status bar explains the highlighted entry and is emptied when the menu closes; a submenu
// closes while its parent's entries are still highlighted.
void frmMainMenus::watch(QMenu* menu, bool emptiesOnClose) {
  connect(menu, &QMenu::hovered, this, [this](QAction* entry) { OnMenuSelect(entry); });
  if (emptiesOnClose) connect(menu, &QMenu::aboutToHide, this, [this] { OnMenuSelect(nullptr); });
}

void frmMainMenus::OnMenuSelect(QAction* entry) {
  std::string text;
  // A null entry, a separator, an entry that opens a submenu and an entry without a help text all
  // leave the text empty, which clears what was shown before.
  if (entry != nullptr && entry->menu() == nullptr && !entry->isSeparator()) {
    const int32_t id = frmMainState::MenuHelpId(entry->objectName().toStdString());
    if (id != 0) {
      text = modResources::LoadResString(id);
      // The selected page is looked up only for texts with a placeholder for it.
      if (text.find("%s") != std::string::npos) text = modUtility::FormatString(text, application_.SelectedPageName());
    }
  }
  Panel& panel = window_.staMain().Panels()(1);
  // Written only on a change, so moving between two entries without help leaves the panel
  // untouched.
  if (panel.Text() != text) panel.setText(text);
}

QAction* frmMainMenus::Entry(const std::string& name) const {
  // Searches everything below the menu bar, submenus included, and gives null for an unknown name.
  // The pop-up menus are children of the window, so their entries are not found here.
  return menuBar->findChild<QAction*>(QString::fromStdString(name));
}

// The size hint is used so that the answer does not depend on the bar having been laid out
// already.
int32_t frmMainMenus::height() const { return menuBar->sizeHint().height(); }

// Called before each menu of the bar and both pop-ups open and before a tool bar click is handled,
// so what follows does not meet a half-edited page name. Callers run it inside a try block because
// Check can raise.
void frmMainMenus::EndLabelEdit() { modAutomation::Check(window_.gvWorkspace()->EndNodeLabelEdit()); }

// ---- the menu bar

void frmMainMenus::buildFileMenu() {
  mnuFile = submenu(nullptr, "mnuFile", "&File");
  mnuFileNew = add(mnuFile, "mnuFileNew", "&New...", QKeySequence(Qt::CTRL | Qt::Key_N));
  mnuFileOpen = add(mnuFile, "mnuFileOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O));
  mnuFileClose = add(mnuFile, "mnuFileClose", "&Close");
  mnuFile->addSeparator();
  mnuFileSave = add(mnuFile, "mnuFileSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S));
  mnuFileSaveAs = add(mnuFile, "mnuFileSaveAs", "Sav&e As...");
  mnuFile->addSeparator();
  mnuFileImportHTML = add(mnuFile, "mnuFileImportHTML", "Import &HTML File...");
  mnuFileVerify = add(mnuFile, "mnuFileVerify", "&Verify");
  mnuFileProperties = add(mnuFile, "mnuFileProperties", "Propert&ies");
  // Printing is not offered: hidden entries without keys.
  mnuFilePageSetup = add(mnuFile, "mnuFilePageSetup", "Page Set&up...");
  mnuFilePrintPreview = add(mnuFile, "mnuFilePrintPreview", "Print Pre&view");
  mnuFilePrint = add(mnuFile, "mnuFilePrint", "&Print");
  // Save As is hidden too, but unlike the three printing entries it has its command connected
  // below.
  for (QAction* hidden : {mnuFileSaveAs, mnuFilePageSetup, mnuFilePrintPreview, mnuFilePrint}) hidden->setVisible(false);
  mnuFile->addSeparator();
  mnuFileRecentFiles = submenu(mnuFile, "mnuFileRecentFiles", "Recent &Files");
  // Ten entries are made once and later only get new captions and visibility, through the numbered
  // calls of frmMainBinding. Entry 3, for example, is named mnuFileRecentFilesEntry3, sits in slot
  // 2 and runs RecentFile(3). The number is captured by value, since the loop variable is gone
  // when the entry is clicked.
  for (int32_t i = 1; i <= 10; ++i) {
    const std::string name = "mnuFileRecentFilesEntry" + std::to_string(i);
    QAction* entry = add(mnuFileRecentFiles, name.c_str(), "");
    entry->setVisible(i == 1);
    mnuFileRecentFilesEntry[i - 1] = entry;
    connectCommand(entry, [this, i] { RecentFile(i); });
  }
  mnuFile->addSeparator();
  mnuFileExit = add(mnuFile, "mnuFileExit", "E&xit");

  // aboutToShow comes before the menu is drawn, so the refreshed list of recent files is what the
  // user sees. An error is reported and does not stop the menu from opening.
  connect(mnuFile, &QMenu::aboutToShow, this, [this] {
    try {
      mnuFile_Open();
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
  connectCommand(mnuFileNew, [this] { application_.FileNew(); });
  connectCommand(mnuFileOpen, [this] { application_.FileOpen(""); });
  connectCommand(mnuFileClose, [this] { application_.FileClose(true); });
  connectCommand(mnuFileSave, [this] { application_.FileSave(); });
  connectCommand(mnuFileSaveAs, [this] { application_.FileSaveAs(); });
  connectCommand(mnuFileImportHTML, [this] { application_.FileImportHTMLFile(); });
  connectCommand(mnuFileVerify, [this] { application_.FileVerifyApp(); });
  connectCommand(mnuFileProperties, [this] { application_.FileProperties(); });
  connectCommand(mnuFileExit, [this] { Exit(); });
}

void frmMainMenus::buildEditMenu() {
  mnuEdit = submenu(nullptr, "mnuEdit", "&Edit");
  mnuEditCut = add(mnuEdit, "mnuEditCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
  mnuEditCopy = add(mnuEdit, "mnuEditCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
  mnuEditPaste = add(mnuEdit, "mnuEditPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
  mnuEditDelete = add(mnuEdit, "mnuEditDelete", "&Delete", QKeySequence(Qt::Key_Delete));
  mnuEdit->addSeparator();
  mnuEditFind = add(mnuEdit, "mnuEditFind", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F));
  connect(mnuEdit, &QMenu::aboutToShow, this, [this] {
    try {
      EndLabelEdit();
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
    // Placed after the try block, so the entries are refreshed even when the label edit could not
    // be ended.
    window_.RefreshButtonStates();
  });
  connectCommand(mnuEditCut, [this] { window_.EditCut(); });
  connectCommand(mnuEditCopy, [this] { window_.EditCopy(); });
  // True puts the pages at the fixed point. The workspace pop-up and the tool bar button pass
  // false, which uses the last point pressed.
  connectCommand(mnuEditPaste, [this] { window_.EditPaste(true); });
  connectCommand(mnuEditDelete, [this] { window_.EditDelete(); });
  connectCommand(mnuEditFind, [this] { application_.EditFind(); });
}

void frmMainMenus::buildViewMenu() {
  mnuView = submenu(nullptr, "mnuView", "&View");
  mnuViewToolbars = submenu(mnuView, "mnuViewToolbars", "&Toolbars");
  mnuViewToolbarsStandard = add(mnuViewToolbars, "mnuViewToolbarsStandard", "&Standard");
  mnuViewToolbarsDrawing = add(mnuViewToolbars, "mnuViewToolbarsDrawing", "&Drawing");
  mnuViewStatusBar = add(mnuView, "mnuViewStatusBar", "&Status Bar");
  mnuViewRefresh = add(mnuView, "mnuViewRefresh", "&Refresh");
  mnuViewRefresh->setVisible(false);
  // The check marks start checked; the bars' visibility is not restored from the settings.
  for (QAction* toggle : {mnuViewToolbarsStandard, mnuViewToolbarsDrawing, mnuViewStatusBar}) {
    toggle->setCheckable(true);
    toggle->setChecked(true);
  }
  connect(mnuView, &QMenu::aboutToShow, this, [this] {
    try {
      EndLabelEdit();
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
  // A checkable entry has its new check mark already when it is triggered.
  connectCommand(mnuViewToolbarsStandard, [this] { application_.ShowToolbar(0, mnuViewToolbarsStandard->isChecked()); });
  // Bar 1 is the drawing tool bar; bar 0, in the command above, is the standard one.
  connectCommand(mnuViewToolbarsDrawing, [this] { application_.ShowToolbar(1, mnuViewToolbarsDrawing->isChecked()); });
  connectCommand(mnuViewStatusBar, [this] { application_.ShowStatusbar(mnuViewStatusBar->isChecked()); });
  connectCommand(mnuViewRefresh, [this] { application_.ViewRefresh(); });
}

void frmMainMenus::buildToolsMenu() {
  mnuTools = submenu(nullptr, "mnuTools", "&Tools");
  mnuToolsRun = add(mnuTools, "mnuToolsRun", "&Run", QKeySequence(Qt::Key_F5));
  mnuTools->addSeparator();
  mnuToolsScriptManager = add(mnuTools, "mnuToolsScriptManager", "&Script Manager...", QKeySequence(Qt::Key_F6));
  mnuToolsDynamoManager = add(mnuTools, "mnuToolsDynamoManager", "&Dynamo Manager...", QKeySequence(Qt::Key_F7));
  mnuToolsHtmlEditor = add(mnuTools, "mnuToolsHtmlEditor", "&HTML Editor...", QKeySequence(Qt::CTRL | Qt::Key_E));
  mnuToolsMacros = add(mnuTools, "mnuToolsMacros", "&Macros...");
  mnuToolsMacros->setVisible(false);
  mnuTools->addSeparator();
  mnuToolsOptions = add(mnuTools, "mnuToolsOptions", "&Options...");
  mnuTools->addSeparator();
  mnuToolsSnapToGrid = add(mnuTools, "mnuToolsSnapToGrid", "Snap To &Grid");
  // No check mark is set here, because mnuTools_Open reads the state from the workspace each time
  // the menu opens.
  mnuToolsSnapToGrid->setCheckable(true);
  connect(mnuTools, &QMenu::aboutToShow, this, [this] {
    try {
      mnuTools_Open();
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
  connectCommand(mnuToolsRun, [this] { application_.ToolsRun(); });
  connectCommand(mnuToolsScriptManager, [this] { application_.ToolsScriptManager(); });
  connectCommand(mnuToolsDynamoManager, [this] { application_.ToolsDynamoManager(); });
  // The page's file is looked up when the command runs, not when the menu is built, and is an
  // empty string when no page can be found.
  connectCommand(mnuToolsHtmlEditor, [this] { application_.ToolsHtmlEditor(SelectedPageFile()); });
  connectCommand(mnuToolsOptions, [this] { application_.ToolsOptions(0); });
  connectCommand(mnuToolsSnapToGrid, [this] { SnapToGrid(); });
}

void frmMainMenus::buildHelpMenu() {
  mnuHelp = submenu(nullptr, "mnuHelp", "&Help");
  mnuHelpContents = add(mnuHelp, "mnuHelpContents", "&Contents and Index");
  mnuHelpWhatsThis = add(mnuHelp, "mnuHelpWhatsThis", "What's &This?", QKeySequence(Qt::SHIFT | Qt::Key_F1));
  mnuHelpBooks = submenu(mnuHelp, "mnuHelpBooks", "&Books for Printing");
  mnuHelpBooksDiscovering = add(mnuHelpBooks, "mnuHelpBooksDiscovering", "Discovering Fieldgate");
  mnuHelpBooksReference = add(mnuHelpBooks, "mnuHelpBooksReference", "Fieldgate Reference Guide");
  mnuHelp->addSeparator();
  mnuHelpAbout = add(mnuHelp, "mnuHelpAbout", "&About Fieldgate Developer Studio");
  connect(mnuHelp, &QMenu::aboutToShow, this, [this] {
    try {
      EndLabelEdit();
    } catch (const std::exception& error) {
      showUnknownError(error);
    }
  });
  connectCommand(mnuHelpContents, [this] { application_.ShowHelpContents(); });
  connectCommand(mnuHelpWhatsThis, [] { QWhatsThis::enterWhatsThisMode(); });
  connectCommand(mnuHelpBooksDiscovering, [this] { OpenBook("fdg_disc.pdf"); });
  connectCommand(mnuHelpBooksReference, [this] { OpenBook("fdg_ref.pdf"); });
  connectCommand(mnuHelpAbout, [this] { application_.ShowAboutBox(); });
}

void frmMainMenus::buildPopUps() {
  // Pop-ups hang from the window instead of the menu bar and are not made by submenu, so their
  // names and the status bar link are set by hand.
  mnuPagePopUp = new QMenu(&window_);
  mnuPagePopUp->setObjectName(QStringLiteral("mnuPagePopUp"));
  watch(mnuPagePopUp, true);
  mnuPagePopUpEditHTML = add(mnuPagePopUp, "mnuPagePopUpEditHTML", "&Edit HTML");
  mnuPagePopUpRename = add(mnuPagePopUp, "mnuPagePopUpRename", "&Rename");
  mnuPagePopUp->addSeparator();
  mnuPagePopUpCut = add(mnuPagePopUp, "mnuPagePopUpCut", "Cu&t");
  mnuPagePopUpCopy = add(mnuPagePopUp, "mnuPagePopUpCopy", "&Copy");
  mnuPagePopUpDelete = add(mnuPagePopUp, "mnuPagePopUpDelete", "&Delete");
  mnuPagePopUp->addSeparator();
  mnuPagePopUpSetEntryPage = add(mnuPagePopUp, "mnuPagePopUpSetEntryPage", "Set As Entry &Page");
  mnuPagePopUp->addSeparator();
  mnuPagePopUpProperties = add(mnuPagePopUp, "mnuPagePopUpProperties", "P&roperties");
  mnuPagePopUp->setDefaultAction(mnuPagePopUpProperties);
  connectCommand(mnuPagePopUpEditHTML, [this] { application_.ToolsHtmlEditor(SelectedPageFile()); });
  connectCommand(mnuPagePopUpRename, [this] { modAutomation::Check(window_.gvWorkspace()->StartNodeLabelEdit()); });
  connectCommand(mnuPagePopUpCut, [this] { window_.EditCut(); });
  connectCommand(mnuPagePopUpCopy, [this] { window_.EditCopy(); });
  connectCommand(mnuPagePopUpDelete, [this] { window_.EditDelete(); });
  connectCommand(mnuPagePopUpSetEntryPage, [this] { application_.SetEntryPage(application_.SelectedPageName(), true); });
  connectCommand(mnuPagePopUpProperties, [this] { ShowPageProperties(); });

  mnuPageViewPopUp = new QMenu(&window_);
  mnuPageViewPopUp->setObjectName(QStringLiteral("mnuPageViewPopUp"));
  watch(mnuPageViewPopUp, true);
  mnuPageViewPopUpInsertPage = add(mnuPageViewPopUp, "mnuPageViewPopUpInsertPage", "&Insert Page");
  mnuPageViewPopUpPaste = add(mnuPageViewPopUp, "mnuPageViewPopUpPaste", "&Paste Page");
  mnuPageViewPopUpVerify = add(mnuPageViewPopUp, "mnuPageViewPopUpVerify", "&Verify");
  mnuPageViewPopUp->addSeparator();
  mnuPageViewPopUpProperties = add(mnuPageViewPopUp, "mnuPageViewPopUpProperties", "P&roperties");
  connectCommand(mnuPageViewPopUpInsertPage, [this] { InsertPageAtCursor(); });
  connectCommand(mnuPageViewPopUpPaste, [this] { window_.EditPaste(false); });
  connectCommand(mnuPageViewPopUpVerify, [this] { application_.FileVerifyApp(); });
  connectCommand(mnuPageViewPopUpProperties, [this] { application_.FileProperties(); });
}

// ---- opening menus

void frmMainMenus::mnuFile_Open() {
  EndLabelEdit();
  application_.RefreshRecentFilesMenu();
}

void frmMainMenus::mnuTools_Open() {
  EndLabelEdit();
  VARIANT_BOOL snap = VARIANT_FALSE;
  // Read again at each opening, since the workspace holds the state that counts. The test is
  // against VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
  modAutomation::Check(window_.gvWorkspace()->get_SnapToGrid(&snap));
  mnuToolsSnapToGrid->setChecked(snap != VARIANT_FALSE);
}

void frmMainMenus::mnuPagePopUp_Open() {
  EndLabelEdit();
  int32_t selected = 0;
  modAutomation::Check(window_.gvWorkspace()->get_SelNodeCount(&selected));
  // Without an open model both page names stay empty, and the decision rests on the number of
  // selected pages and the selected name.
  frmMainState::ModelPages pages;
  if (ComPtr<IFAModel> model = application_.Model()) {
    pages.exitPage = modAutomation::ReadText(model.get(), &IFAModel::get_ExitPage);
    pages.errorPage = modAutomation::ReadText(model.get(), &IFAModel::get_ErrorPage);
  }
  const frmMainState::PagePopUpStates states =
      frmMainState::PagePopUp(selected, application_.SelectedPageName(), pages);
  // Four entries follow the selection. Cut, Copy, Delete and the separators are not changed here.
  mnuPagePopUpProperties->setEnabled(states.properties);
  mnuPagePopUpEditHTML->setEnabled(states.editHtml);
  mnuPagePopUpRename->setEnabled(states.rename);
  mnuPagePopUpSetEntryPage->setEnabled(states.setEntryPage);
}

void frmMainMenus::mnuPageViewPopUp_Open() {
  EndLabelEdit();
  mnuPageViewPopUpInsertPage->setEnabled(application_.IsModelOpen());
  const bool designerData = platform::clipboard::available(static_cast<platform::clipboard::FormatId>(modGlobal::gCF_FGW()));
  frmMainState::ClipboardDocument document = frmMainState::ClipboardDocument::None;
  // An unset count means that no file list could be read, which is kept apart from a list with 0
  // files.
  std::optional<int32_t> fileCount;
  // Designer data comes first: when it is present, a file list on the clipboard is not looked at.
  // If the data cannot be read as a document, the kind stays None.
  if (designerData) {
    if (std::unique_ptr<clsCFDocument> held = modCF::GetClipboardCFDocument())
      document = frmMainState::DocumentKind(held->ObjectName());
  } else {
    clsCustomClipboard clipboard;
    // Opening can fail, for instance while another program holds the clipboard, and then the count
    // stays unset. Once opened it must be closed again on this path, or other programs could not
    // use it.
    if (clipboard.ClipboardOpen(window_.hWnd())) {
      std::vector<std::string> files;
      int32_t count = 0;
      if (clipboard.GetFileList(files, count)) fileCount = count;
      clipboard.ClipboardClose();
    }
  }
  const frmMainState::PasteEntry paste = frmMainState::WorkspacePaste(designerData, document, fileCount);
  mnuPageViewPopUpPaste->setEnabled(paste.enabled);
  // A caption number of 0 keeps the text from the last time the menu was opened.
  if (paste.captionId != 0) mnuPageViewPopUpPaste->setText(QString::fromStdString(modResources::LoadResString(paste.captionId)));
  // These two repeat the state of their File menu entries. Those can be switched by name through
  // Entry, which does not reach the pop-ups.
  mnuPageViewPopUpVerify->setEnabled(mnuFileVerify->isEnabled());
  mnuPageViewPopUpProperties->setEnabled(mnuFileProperties->isEnabled());
}

void frmMainMenus::PopUp(frmMainState::PopUp menu, QPoint screen) {
  QMenu* shown = nullptr;
  // States are set before the menu is shown, and if that fails the error appears and no menu
  // opens. exec stays outside the try block: it waits until the menu closes, and the commands
  // chosen meanwhile handle their own exceptions.
  try {
    if (menu == frmMainState::PopUp::Page) {
      mnuPagePopUp_Open();
      shown = mnuPagePopUp;
    } else if (menu == frmMainState::PopUp::Workspace) {
      mnuPageViewPopUp_Open();
      shown = mnuPageViewPopUp;
    }
  } catch (const std::exception& error) {
    showUnknownError(error);
    return;
  }
  if (shown != nullptr) shown->exec(screen);
}

void frmMainMenus::SetEditStates(const frmMainState::ButtonStates& states) {
  mnuEditCut->setEnabled(states.editCut);
  mnuEditCopy->setEnabled(states.editCopy);
  mnuEditDelete->setEnabled(states.editDelete);
  mnuEditPaste->setEnabled(states.editPaste);
  mnuEditFind->setEnabled(states.editFind);
}

// ---- commands

void frmMainMenus::RecentFile(int32_t index) {
  const std::string path = application_.RecentFiles().File(index);
  // The file may have been moved or deleted since it was listed, so it is checked at the click. A
  // missing file gives a message with its path, and the entry stays in the list.
  if (modFileSystem::FileExists(path)) {
    application_.FileOpen(path);
    return;
  }
  frmError::Display(1, kUnknownError, modUtility::FormatResString(kFileDoesNotExist, path));
}

void frmMainMenus::Exit() {
  // Counts down because unloading a form can shrink the collection and shift the forms after it.
  // With 3 forms it visits 2 and then 1; index 0 is not visited.
  for (int32_t i = Forms::Count() - 1; i >= 1; --i) {
    QWidget* form = Forms::Item(i);
    if (form != nullptr && form != &window_) Forms::Unload(*form);
  }
  // The main window comes last and goes through its close event, which can still refuse. The other
  // forms are already unloaded by then.
  window_.close();
}

void frmMainMenus::SnapToGrid() {
  // The entry's check mark has turned already: it is the new state.
  const bool snap = mnuToolsSnapToGrid->isChecked();
  // The property takes the address of its value, hence the local variable. The setting is saved
  // after the workspace has accepted the change, so a failure raised by Check leaves the saved
  // setting as it was.
  VARIANT_BOOL value = snap ? VARIANT_TRUE : VARIANT_FALSE;
  modAutomation::Check(window_.gvWorkspace()->put_SnapToGrid(&value));
  clsSettings().SnapToGrid(snap);
}

void frmMainMenus::OpenBook(const std::string& book) {
  const std::string path = modUtility::AddBackslash(clsSettings().DocumentationDir()) + book;
  Panel& panel = window_.staMain().Panels()(1);
  panel.setText(modUtility::FormatResString(kOpeningBook, path));
  try {
    // The message stays in the panel only while the book is being opened. The error is handled
    // here and not left to connectCommand, so that the panel is emptied before the error box
    // appears.
    modFileSystem::OpenURL(path, 0);
  } catch (const std::exception& error) {
    panel.setText({});
    showUnknownError(error);
    return;
  }
  panel.setText({});
}

std::string frmMainMenus::SelectedPageFile() {
  ComPtr<IFAModel> model = application_.Model();
  const std::string name = application_.SelectedPageName();
  // No model, no selected page and a page missing from the collection all give an empty string, so
  // callers need no separate check.
  if (!model || name.empty()) return {};
  ComPtr<IFAPageCollection> pages;
  modAutomation::Check(model->get_Pages(pages.put()));
  BSTR key = platform::toBstr(name);
  ComPtr<IFAPage> page;
  const HRESULT found = pages->Item(key, page.put());
  // Freed right after the lookup and before its result is judged, so the early return below does
  // not leak the string.
  SysFreeString(key);
  // A failed lookup counts as no file and is not raised, unlike a failure to get the collection
  // itself.
  if (FAILED(found) || !page) return {};
  return modAutomation::ReadText(page.get(), &IFAPage::get_HtmlFile);
}

void frmMainMenus::ShowPageProperties() {
  const std::string page = application_.SelectedPageName();
  // Without a selected page the command does nothing.
  if (!page.empty()) DesignerEditors().PagePropertiesDisplay(&window_, page);
}

void frmMainMenus::InsertPageAtCursor() {
  // The widget is found by its object name, because gvWorkspace() returns the graph view's
  // interface and not a QWidget. The cursor position is wanted relative to this widget, so the
  // name must stay as it is.
  QWidget* workspace = window_.findChild<QWidget*>(QStringLiteral("gvWorkspace"));
  platform::Point point;
  modUtility::GetClientCursorPos(platform::windowHandle(workspace), point);
  // The place is worked out from the cursor position and the size of a page image, so a change of
  // the model images also moves inserted pages.
  const platform::Point at =
      frmMainState::InsertPosition(point, window_.imlModel().ImageWidth(), window_.imlModel().ImageHeight());
  application_.AddPage({}, {}, at.x, at.y, true);
}

void frmMainMenus::tlbMain_ButtonClick(ToolbarButton& button) {
  // Done before the switch, so Save or Delete, for example, does not run in the middle of a label
  // edit.
  EndLabelEdit();
  switch (button.Index()) {
    case kNew: application_.FileNew(); return;
    case kOpen: application_.FileOpen(""); return;
    case kSave: application_.FileSave(); return;
    case kCut: window_.EditCut(); return;
    case kCopy: window_.EditCopy(); return;
    case kPaste: window_.EditPaste(false); return;
    case kDelete: window_.EditDelete(); return;
    case kDynamoManager:
      // This button works as a switch, and its value at the click decides: pressed opens the
      // manager, released unloads it. The script manager's button below follows the same rule.
      if (button.Value() == tbrPressed) application_.ToolsDynamoManager();
      else DesignerEditors().DynamoManagerUnload();
      return;
    case kScriptManager:
      if (button.Value() == tbrPressed) application_.ToolsScriptManager();
      else DesignerEditors().ScriptManagerUnload();
      return;
    case kRun: application_.ToolsRun(); return;
    case kWhatsThis: QWhatsThis::enterWhatsThisMode(); return;
    case kHelp: application_.ShowHelpContents(); return;
    default: return;
  }
}
