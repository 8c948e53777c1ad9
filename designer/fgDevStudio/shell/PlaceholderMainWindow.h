#pragma once
// The main window the start-up makes while no other is registered: a plain window around a graph
// view control (when the control can be made) that keeps what the application object sets
// (caption, status texts and pictures, enabled commands, recent-file entries) where it can be
// read back.
#include <map>
#include <memory>
#include <string>

#include <QWidget>

#include "shell/IMainWindow.h"

class PlaceholderMainWindow final : public QWidget, public IMainWindow {
 public:
  PlaceholderMainWindow();
  ~PlaceholderMainWindow() override;

  QWidget* Window() override { return this; }
  platform::WindowHandle hWnd() override;
  std::string Caption() override;
  void Caption(const std::string& caption) override;
  void Refresh() override { update(); }
  void ResizeFormContents() override;
  GraphView* gvWorkspace() override { return graph_; }
  int32_t imlModel_hImageList() override { return 0; }
  std::string staMain_PanelText(int32_t panel) override { return panelTexts[panel]; }
  void staMain_PanelText(int32_t panel, const std::string& text) override { panelTexts[panel] = text; }
  void staMain_PanelPicture(int32_t panel, const std::string& imageKey) override { panelPictures[panel] = imageKey; }
  void staMain_PanelPicture(int32_t panel, int32_t imageIndex) override {
    panelPictures[panel] = "#" + std::to_string(imageIndex);
  }
  void staMain_ClearPanelPicture(int32_t panel) override { panelPictures[panel].clear(); }
  void staMain_Refresh() override { ++statusRepaints; }
  void tlbMain_ButtonEnabled(int32_t index, bool enabled) override { enabledCommands["tlbMain" + std::to_string(index)] = enabled; }
  void tlbMain_ButtonValue(int32_t index, int32_t value) override { buttonValues[index] = value; }
  void tlbDrawing_ButtonsEnabled(bool enabled) override { enabledCommands["tlbDrawing"] = enabled; }
  void mnuEnabled(const std::string& name, bool enabled) override { enabledCommands[name] = enabled; }
  void mnuFileRecentFilesEntry_Caption(int32_t index, const std::string& caption) override {
    recentEntries[index].caption = caption;
  }
  void mnuFileRecentFilesEntry_Visible(int32_t index, bool visible) override { recentEntries[index].visible = visible; }
  void mnuFileRecentFilesEntry_Enabled(int32_t index, bool enabled) override { recentEntries[index].enabled = enabled; }

  // What was set, as the window would show it.
  struct RecentEntry {
    std::string caption;
    bool visible = true;
    bool enabled = true;
  };
  std::map<int32_t, std::string> panelTexts;
  std::map<int32_t, std::string> panelPictures;
  std::map<std::string, bool> enabledCommands;
  std::map<int32_t, int32_t> buttonValues;
  std::map<int32_t, RecentEntry> recentEntries;
  int statusRepaints = 0;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Site;
  std::unique_ptr<Site> site_;
  GraphView* graph_ = nullptr;
  QWidget* graphWindow_ = nullptr;
};
