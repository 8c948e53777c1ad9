#pragma once
// The designer's main window as the start-up makes it: frmMain with its controls behind the
// application object's view of the main window (IMainWindow), and the application object
// (gApplication) behind the main window's view of it (IMainWindowApplication).
#include <memory>
#include <string>

#include "shell/IMainWindow.h"

class Application;
class frmMain;

class frmMainBinding final : public IMainWindow {
 public:
  // Makes the window, names it the designer's main window and runs its load handler.
  frmMainBinding();
  ~frmMainBinding() override;
  frmMainBinding(const frmMainBinding&) = delete;
  frmMainBinding& operator=(const frmMainBinding&) = delete;

  // The start-up makes its main window through this binding from now on.
  static void Register();
  // Gives the application object the dialogs its File commands and the HTML editor's offer show.
  static void InstallDialogs(Application& application);

  frmMain& form() { return *form_; }

  QWidget* Window() override;
  platform::WindowHandle hWnd() override;
  std::string Caption() override;
  void Caption(const std::string& caption) override;
  void Refresh() override;
  void ResizeFormContents() override;
  GraphView* gvWorkspace() override;
  int32_t imlModel_hImageList() override;
  std::string staMain_PanelText(int32_t panel) override;
  void staMain_PanelText(int32_t panel, const std::string& text) override;
  void staMain_PanelPicture(int32_t panel, const std::string& imageKey) override;
  void staMain_PanelPicture(int32_t panel, int32_t imageIndex) override;
  void staMain_ClearPanelPicture(int32_t panel) override;
  void staMain_Refresh() override;
  void tlbMain_ButtonEnabled(int32_t index, bool enabled) override;
  void tlbMain_ButtonValue(int32_t index, int32_t value) override;
  void tlbDrawing_ButtonsEnabled(bool enabled) override;
  void mnuEnabled(const std::string& name, bool enabled) override;
  void mnuFileRecentFilesEntry_Caption(int32_t index, const std::string& caption) override;
  void mnuFileRecentFilesEntry_Visible(int32_t index, bool visible) override;
  void mnuFileRecentFilesEntry_Enabled(int32_t index, bool enabled) override;
  QWidget* Bar(int32_t which) override;
  IOptionsWorkspace* OptionsWorkspace() override;

 private:
  class ApplicationLink;
  std::unique_ptr<ApplicationLink> application_;
  std::unique_ptr<frmMain> form_;
};
