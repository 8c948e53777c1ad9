#pragma once
// What the main window asks of the shell's application object (Application). The main window
// takes it at its making; tests give a stand-in over the real model server.
#include <cstdint>
#include <string>
#include <vector>

#include "FGAUTOMODELLib.h"
#include "platform/com/comptr.h"

class clsMRUFileList;

class IMainWindowApplication {
 public:
  virtual ~IMainWindowApplication() = default;
  virtual bool IsModelOpen() = 0;
  // The open model; null when none is open.
  virtual platform::ComPtr<IFAModel> Model() = 0;
  // An empty name takes the next free default name. Left and top are workspace pixels. Adds the
  // page's node to the workspace and selects it; null when cancelled or failed.
  virtual platform::ComPtr<IFAPage> AddPage(const std::string& PageName, const std::string& Description,
                                            int32_t Left, int32_t Top, bool Repaint) = 0;
  // Null on failure.
  virtual platform::ComPtr<IFALink> AddLink(const std::string& FromPage, const std::string& ToPage,
                                            const std::string& Label, bool Repaint) = 0;
  // True when the page has the new name afterwards.
  virtual bool RenamePage(const std::string& OldName, const std::string& NewName, bool Repaint) = 0;
  // The key of the first selected node; empty when none is selected.
  virtual std::string SelectedPageName() = 0;
  // False when the user cancelled or the save asked for failed.
  virtual bool FileClose(bool AskToSave) = 0;
  virtual clsMRUFileList& RecentFiles() = 0;
  // The open model has unsaved changes.
  virtual bool Modified() = 0;
  // The caption with the application's name and its modified mark.
  virtual void UpdateCaption() = 0;

  // What the edit commands and drops use.
  // Opens a model file (closing the open one first, asking to save); false when it was not opened.
  virtual bool FileOpen(const std::string& Path) = 0;
  // The open application's folder.
  virtual std::string ModelFolder() = 0;
  // The first selected page; null when none is selected.
  virtual platform::ComPtr<IFAPage> SelectedPage() = 0;
  // The keys of the selected nodes in the graph's node order.
  virtual std::vector<std::string> SelectedPageNames() = 0;
  virtual void DeselectAllPages() = 0;
  // Refuses the exit and error pages; deletes the others with their page files.
  virtual void DeletePages(std::vector<std::string> Names, bool Repaint) = 0;
  // True when the file's text became the new page's; raises when no page was added.
  virtual bool ImportHtmlPage(const std::string& HtmlFilePath, int32_t X, int32_t Y) = 0;
  // Tries the open application in the browser.
  virtual void ToolsRun() = 0;

  // What the menus and tool bars call.
  // Asks for the new application's name, folder and report in the New Application dialog.
  virtual void FileNew() = 0;
  virtual bool FileSave() = 0;
  // Asks for the path.
  virtual void FileSaveAs() = 0;
  virtual void FileImportHTMLFile() = 0;
  virtual void FileVerifyApp() = 0;
  // The open application's properties dialog.
  virtual void FileProperties() = 0;
  // Fills the recent-file entries of the File menu from RecentFiles.
  virtual void RefreshRecentFilesMenu() = 0;
  virtual void SetEntryPage(const std::string& PageName, bool Repaint) = 0;
  // The tool windows: each presses its tool bar button and shows the window.
  virtual void ToolsScriptManager() = 0;
  virtual void ToolsDynamoManager() = 0;
  // A page file of the application folder in the HTML editor; empty starts the editor alone.
  virtual void ToolsHtmlEditor(const std::string& PageFile) = 0;
  virtual void ToolsOptions(int32_t Tab) = 0;
  virtual void EditFind() = 0;
  // Rebuilds the graph from the model.
  virtual void ViewRefresh() = 0;
  virtual void ShowHelpContents() = 0;
  virtual void ShowAboutBox() = 0;
  // Which: 0 the standard tool bar, 1 the drawing tool bar.
  virtual void ShowToolbar(int32_t Which, bool Visible) = 0;
  virtual void ShowStatusbar(bool Visible) = 0;
};
