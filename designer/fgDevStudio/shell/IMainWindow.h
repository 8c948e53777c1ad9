#pragma once
// What the application object reaches of the main window frmMain: its graph view, its page image
// list, the status bar staMain, the two toolbars, the caption, the model-dependent menu entries
// and the recent-file entries, and the window that owns the dialogs. Members are named after the
// control and its member. The main window registers a factory at start-up; until it does, the
// start-up makes a plain placeholder window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"

class GraphView;
class IOptionsWorkspace;
class QWidget;

class IMainWindow {
 public:
  virtual ~IMainWindow() = default;

  // The window itself: the owner of the designer's dialogs and message boxes.
  virtual QWidget* Window() = 0;
  virtual platform::WindowHandle hWnd() = 0;
  virtual std::string Caption() = 0;
  virtual void Caption(const std::string& caption) = 0;
  // Repaints the window.
  virtual void Refresh() = 0;
  // frmMain::ResizeFormContents: lays the children out again.
  virtual void ResizeFormContents() = 0;

  // gvWorkspace, the page graph; owned by the window (null only in a window without one).
  virtual GraphView* gvWorkspace() = 0;
  // imlModel's image list handle (page pictures 1 normal, 2 entry, 3 exit, 4 error).
  virtual int32_t imlModel_hImageList() = 0;

  // staMain's panels, counted from 1: 1 the message, 2 the activity picture, 3 the clock.
  virtual std::string staMain_PanelText(int32_t panel) = 0;
  virtual void staMain_PanelText(int32_t panel, const std::string& text) = 0;
  // The picture of a panel: an image of tlbMain's image list by key or by index (from 1).
  virtual void staMain_PanelPicture(int32_t panel, const std::string& imageKey) = 0;
  virtual void staMain_PanelPicture(int32_t panel, int32_t imageIndex) = 0;
  virtual void staMain_ClearPanelPicture(int32_t panel) = 0;
  virtual void staMain_Refresh() = 0;

  // tlbMain's buttons by index (from 1): enabled state and value (0 released, 1 pressed).
  virtual void tlbMain_ButtonEnabled(int32_t index, bool enabled) = 0;
  virtual void tlbMain_ButtonValue(int32_t index, int32_t value) = 0;
  // Every button of tlbDrawing.
  virtual void tlbDrawing_ButtonsEnabled(bool enabled) = 0;

  // The model-dependent menu entries, by name: "mnuFileClose", "mnuFileSave", "mnuFileSaveAs",
  // "mnuFileImportHTML", "mnuFileVerify", "mnuFileProperties", "mnuToolsRun",
  // "mnuToolsScriptManager", "mnuToolsDynamoManager".
  virtual void mnuEnabled(const std::string& name, bool enabled) = 0;

  // mnuFileRecentFilesEntry 1 to 10.
  virtual void mnuFileRecentFilesEntry_Caption(int32_t index, const std::string& caption) = 0;
  virtual void mnuFileRecentFilesEntry_Visible(int32_t index, bool visible) = 0;
  virtual void mnuFileRecentFilesEntry_Enabled(int32_t index, bool enabled) = 0;

  // The bars around the workspace: 0 the standard tool bar's band CoolBar1, 1 the drawing tool
  // bar's band CoolBar2, 2 the status bar staMain. Null in a window without it.
  virtual QWidget* Bar(int32_t /*which*/) { return nullptr; }
  // The workspace as the options dialog changes its look; null in a window without one.
  virtual IOptionsWorkspace* OptionsWorkspace() { return nullptr; }
};

// Makes the main window; its load handler runs inside.
using MainWindowFactory = std::function<std::unique_ptr<IMainWindow>()>;

// The factory the main window registers; null puts the placeholder back.
void RegisterMainWindowFactory(MainWindowFactory factory);
// Through the registered factory, else the placeholder: a plain window that hosts a graph view
// when the control can be made and otherwise none.
std::unique_ptr<IMainWindow> MakeMainWindow();
