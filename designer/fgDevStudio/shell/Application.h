#pragma once
// The designer's application object: the open application (one model of the model server and the
// path of its model file), the File commands, the pages and links changed in the model, the page
// files and the graph together, the backup folder of the page files and the watch on the
// application folder. One object for the whole run, reached through modGlobal::gApplication.
// User-interface thread only, except the folder watch's event, which only sets one atomic flag.
// Once bound to its main window it is the application object of the clipboard routines (modCF).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FGAUTOMODELLib.h"
#include "editors/IEditorsApplication.h"
#include "platform/com/comptr.h"
#include "shell/IMainWindow.h"
#include "shell/IRunApplication.h"
#include "shell/clsBackupCopies.h"
#include "shell/clsModelLock.h"

class clsMRUFileList;
class clsSettings;
class IFindApplication;
class IFolderWatcher;
class GraphView;
class QWidget;

class Application : public IEditorsApplication, public IRunApplication {
 public:
  // The dialogs of other windows the File commands show. Each gets the main window as owner;
  // until the window is built, the application says in the error dialog that it is missing and
  // takes the answer Cancel (2).
  // frmNewApp::Display: fills and hands back the name, the folder and the report; 1 OK, 2 Cancel.
  using NewAppDisplay =
      std::function<int32_t(QWidget* owner, std::string& name, std::string& folder, std::string& report)>;
  // frmAppProperties::Display.
  using AppPropertiesDisplay = std::function<void(QWidget* owner)>;

  Application();
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Binds the main window and serves the clipboard routines from then on; run once by gApplication.
  void Init(IMainWindow& mainWindow);
  IMainWindow& MainWindow();
  void SetNewAppDisplay(NewAppDisplay display) { newAppDisplay_ = std::move(display); }
  void SetAppPropertiesDisplay(AppPropertiesDisplay display) { appPropertiesDisplay_ = std::move(display); }

  // ---- State ----
  platform::ComPtr<IFAModel> Model() override;
  clsSettings& Settings() override;
  std::string ModelFilePath() override { return modelFilePath_; }
  std::string ModelFolder() override;
  bool Modified() override;
  bool IsModelOpen() override { return !modelFilePath_.empty(); }
  std::string ModelFileName() const;
  clsMRUFileList& RecentFiles();
  // Set from the folder watch's thread; read anywhere.
  bool FolderFilesChanged() const { return folderFilesChanged_.load(); }

  // The three built-in page texts, CR LF after every line.
  static std::string EntryPageText();
  static std::string ErrorPageText();
  static std::string ExitPageText();

  // ---- The model file's life cycle ----
  void FileNew(const std::string& appName, const std::string& location, const std::string& reportToRun,
               bool showDialog);
  bool FileOpen(const std::string& path);
  bool FileClose(bool askToSave);
  bool FileSave() override;
  void FileSaveAs(const std::string& path);
  void FileProperties();
  void FileVerifyApp();
  void SetModelFilePath(const std::string& path);
  void UpdateCaption();
  bool IsOpenInOtherDesigner(const std::string& path);
  platform::ComPtr<IFAModel> BuildDefaultModel(const std::string& appFolder);
  bool StoreModel(IFAModel* model, const std::string& path);
  void EnableModelCommands();
  void RefreshRecentFilesMenu();
  void RefreshToolWindows();
  // What the editors call it.
  void ReopenToolWindows() { RefreshToolWindows(); }

  // ---- Tools and views the start-up and the editors use ----
  void ToolsDynamoManager();
  void ToolsScriptManager();
  // Tries the open application in the user's browser against the installed run time.
  void ToolsRun();
  void StatusBarMessage(const std::string& text);
  void Visible(bool visible);
  bool Visible();
  // The options dialog on that tab, owned by the main window.
  void ToolsOptions(int32_t tab);
  // A page file of the application folder in the HTML editor (a missing file is made with the
  // entry page's text first); an empty name starts the editor alone.
  void ToolsHtmlEditor(const std::string& fileName);
  // The find dialog beside the main window.
  void EditFind();
  // Rebuilds the graph from the model and repaints it.
  void ViewRefresh();
  void ShowHelpContents();
  void ShowAboutBox();
  // 0 normal, 1 minimised, 2 maximised.
  int32_t WindowState();
  void WindowState(int32_t state);
  // Which: 0 the standard tool bar, 1 the drawing tool bar; false for any other. Showing or
  // hiding the standard bar or the status bar makes a window in the normal state taller or
  // shorter by the bar, so the workspace keeps its size.
  bool ShowToolbar(int32_t which);
  void ShowToolbar(int32_t which, bool visible);
  bool ShowStatusbar();
  void ShowStatusbar(bool visible);

  // ---- Pages and links ----
  void LoadGraphFromModel(bool repaint);
  platform::ComPtr<IFAPage> AddPage(const std::string& pageName, const std::string& description, int32_t x,
                                    int32_t y, bool repaint);
  void DeletePages(std::vector<std::string> names, bool repaint);
  void DeletePage(const std::string& pageName, bool repaint);
  bool RenamePage(const std::string& oldName, const std::string& newName, bool repaint);
  platform::ComPtr<IFALink> AddLink(const std::string& fromPage, const std::string& toPage, const std::string& label,
                                    bool repaint);
  void RemoveLink(const std::string& fromPage, const std::string& toPage, bool repaint);
  void RemoveLinksFrom(const std::string& fromPage, bool repaint);
  void SetEntryPage(const std::string& pageName, bool repaint);
  void SelectPage(const std::string& pageName);
  bool EnsurePageIsVisible(const std::string& pageName);
  void DeselectAllPages();
  std::string SelectedPageName();
  std::vector<std::string> SelectedPageNames();
  platform::ComPtr<IFAPage> SelectedPage() override;
  std::string UniquePageName(const std::string& name);
  std::string UniqueDynamoName(const std::string& name);
  // Not empty, no blank, a valid file name without a folder separator: a page name may become a
  // file name in the application folder and nothing else.
  static bool IsValidPageName(const std::string& name);
  void FileImportHTMLFile();
  // True when the file's text became the new page's; raises when no page was added.
  bool ImportHtmlPage(const std::string& htmlFilePath, int32_t x, int32_t y);

  // ---- Backup folder and folder watch ----
  std::string BackupFolderPath();
  bool RefreshBackupFolder(const std::string& modelFilePath, IFAModel* model);
  // Raises with the list of failed copies.
  void RestoreFromBackupFolder();
  IFolderWatcher& ModelFolderWatcher();

 private:
  class WatchSink;
  class ClipboardLink;
  class FindLink;

  GraphView& Graph();
  void EnableWatch(bool enabled);
  bool BackupOwnedHere(const std::string& backupFolder) const;
  void ShowPanelPicture(const std::string& key);
  void ClearPanelPicture();
  bool PageFileExists(const std::string& pageName);
  std::string PageFilePath(const std::string& fileName);
  bool AddPageWroteFile() const { return addPageWroteFile_; }

  IMainWindow* mainWindow_ = nullptr;
  platform::ComPtr<IFAModel> model_;
  std::string modelFilePath_;
  std::unique_ptr<clsSettings> settings_;
  std::unique_ptr<clsMRUFileList> recentFiles_;
  IFolderWatcher* m_ModelFolderWatcher = nullptr;
  WatchSink* watchSink_ = nullptr;
  uint32_t watchCookie_ = 0;
  std::atomic<bool> folderFilesChanged_{false};
  std::string m_LaunchPageFile;
  clsModelLock modelLock_;
  clsBackupCopies backupCopies_;
  bool addPageWroteFile_ = false;
  NewAppDisplay newAppDisplay_;
  AppPropertiesDisplay appPropertiesDisplay_;
  std::unique_ptr<ClipboardLink> clipboardLink_;
  std::unique_ptr<IFindApplication> findLink_;
};
