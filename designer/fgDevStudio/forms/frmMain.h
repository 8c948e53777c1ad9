#pragma once
// The designer's main window: the page graph in the graph view gvWorkspace, the standard and the
// drawing tool bars, the status bar and their image lists; its start, its window messages, its
// close, the drawing tools with their mouse handling in the workspace, the Edit commands, and
// drag and drop of pages and files.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "forms/frmMainState.h"
#include "platform/com/comptr.h"
#include "platform/window.h"

class DataObject;
class GraphNode;
class IFont;
class GraphView;
class IMainWindowApplication;
class IOptionsWorkspace;
class IPicture;
class ImageList;
class QMimeData;
class StatusBar;
class Toolbar;
class clsClipboardViewer;
class clsLine;
class clsSettings;
class frmMainMenus;

class frmMain : public QWidget {
 public:
  // The application object outlives the window.
  explicit frmMain(IMainWindowApplication& application, QWidget* parent = nullptr);
  ~frmMain() override;
  frmMain(const frmMain&) = delete;
  frmMain& operator=(const frmMain&) = delete;

  // The window's Load event: configures and shows the window and subclasses its messages.
  void Load();

  platform::WindowHandle hWnd();
  GraphView* gvWorkspace() const { return workspace_; }
  Toolbar& tlbMain() const { return *tlbMain_; }
  Toolbar& tlbDrawing() const { return *tlbDrawing_; }
  StatusBar& staMain() const { return *staMain_; }
  QWidget& CoolBar1() const { return *coolBar1_; }
  QWidget& CoolBar2() const { return *coolBar2_; }
  ImageList& imlModel() const { return *imlModel_; }
  ImageList& imlTools() const { return *imlTools_; }
  ImageList& imlMainToolbar() const { return *imlMainToolbar_; }

  void ResizeFormContents();

  int16_t CurrentTool();
  void SelectTool(int16_t index);
  void StartClipCursor(GraphNode* node);
  void EndLinkDrag();
  bool LinkDragging() const { return linkDragging_; }
  const std::string& SourcePageName() const { return sourcePage_; }
  platform::Point LastMouseDownPoint() const { return lastMouseDown_; }
  const clsLine* RubberBand() const { return line_.get(); }

  // The menu bar, the pop-up menus and the standard tool bar's commands.
  frmMainMenus& Menus() const { return *menus_; }
  // The workspace as the options dialog changes its look.
  IOptionsWorkspace& OptionsWorkspace();

  void RefreshButtonStates();
  bool Active() const { return active_; }
  bool ClipboardChanged() const { return clipboardChanged_; }

  // The window message procedure of the subclassed messages.
  int32_t WindowProc(platform::WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

  // Shows the workspace's pop-up menus at a screen point: the window's own unless replaced.
  std::function<void(frmMainState::PopUp menu, QPoint screen)> PopUpMenu;

  // The Edit commands of the menus, the tool bar and the workspace keys.
  void EditCut();
  void EditCopy();
  void EditDelete();
  // Pages land at (20, 20) at a fixed point, else at the last point pressed in the workspace.
  void EditPaste(bool atFixedPoint);

  // The drags over and drops on the window, its cool bars, its status bar and its standard tool
  // bar: a model file that leads the file list is opened, nothing else is taken.
  void HandleOLEDragOver(const QMimeData& data, int32_t& effect);
  void HandleOLEDragDrop(const QMimeData& data, int32_t& effect);
  // From the start to the end of a drag of pages out of the workspace.
  bool WorkspaceDragging() const { return workspaceDrag_; }

  // The graph view's events, by their position in its event interface.
  void gvWorkspace_Event(int position, DISPPARAMS* params);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Site;
  class Events;
  class TimerEvents;
  class Workspace;

  void createWorkspace();
  void loadPageIcons();
  void configureWorkspace();
  void setFont(DISPID member, const platform::ComPtr<IFont>& font);
  void buildDrawingToolbar();
  void buildMainToolbar();
  bool QueryUnload();
  void Form_KeyDown(int16_t keyCode);
  void setStatusText(const std::string& text);
  void setPointer(frmMainState::Pointer pointer);
  frmMainState::ModelPages modelPages();
  bool linkExists(const std::string& from, const std::string& to);
  platform::ComPtr<GraphNode> nodeAt(float x, float y);

  void gvWorkspace_MouseDown(int16_t button, int16_t shift, float x, float y);
  void gvWorkspace_MouseMove(int16_t button, int16_t shift, float x, float y);
  void gvWorkspace_MouseUp(int16_t button, int16_t shift, float x, float y);
  void gvWorkspace_DblClick();
  void gvWorkspace_AfterNodeLabelEdit(const std::string& oldLabel, const std::string& newLabel, VARIANT_BOOL& cancel);
  void gvWorkspace_NodeMoved(GraphNode* node);
  void gvWorkspace_KeyDown(int16_t keyCode, int16_t shift);
  void gvWorkspace_OLEStartDrag(DataObject& data, int32_t& allowedEffects);
  void gvWorkspace_OLESetData(DataObject& data, int16_t format);
  void gvWorkspace_OLEDragOver(DataObject& data, int32_t& effect);
  void gvWorkspace_OLEDragDrop(DataObject& data, int32_t& effect, float x, float y);

  // False when nothing was selected; raises when the clipboard could not take the pages.
  bool copySelection();
  void deleteSelection();
  void paste(bool atFixedPoint);
  void pasteFileList(platform::Point at);
  void importDroppedFiles(const std::vector<std::string>& files, platform::Point at);
  std::vector<std::string> pageFilePaths();
  bool handleWindowDrag(QObject* watched, QEvent* event);

  IMainWindowApplication& application_;
  std::unique_ptr<clsSettings> settings_;
  std::unique_ptr<Site> site_;
  std::unique_ptr<ImageList> imlModel_;
  std::unique_ptr<ImageList> imlTools_;
  std::unique_ptr<ImageList> imlMainToolbar_;
  QWidget* coolBar1_ = nullptr;
  QWidget* coolBar2_ = nullptr;
  Toolbar* tlbMain_ = nullptr;
  Toolbar* tlbDrawing_ = nullptr;
  StatusBar* staMain_ = nullptr;
  GraphView* workspace_ = nullptr;
  QWidget* workspaceWindow_ = nullptr;
  Events* events_ = nullptr;
  uint32_t eventsCookie_ = 0;
  struct Subclassing;
  std::unique_ptr<Subclassing> subclassing_;
  std::unique_ptr<clsClipboardViewer> m_ClipboardViewer;
  IDispatch* buttonStateTimer_ = nullptr;
  TimerEvents* timerEvents_ = nullptr;
  uint32_t timerCookie_ = 0;
  platform::ComPtr<IPicture> cursors_[5];
  std::unique_ptr<frmMainMenus> menus_;
  std::unique_ptr<Workspace> optionsWorkspace_;

  bool active_ = false;
  bool clipboardChanged_ = true;
  bool canPaste_ = false;
  bool lastModified_ = false;
  bool linkDragging_ = false;
  bool workspaceDrag_ = false;
  std::string sourcePage_;
  std::string targetPage_;
  std::unique_ptr<clsLine> line_;
  platform::Rect clipRect_;
  platform::Point lastMouseDown_;
  platform::Point panAnchor_;
};
