#pragma once
// The tabbed dialog of the forms: a row of tabs over one page area. Controls are placed on a
// tab; those of the tabs not shown stand far to the left (a negative left edge), which is how
// the forms tell the visible page's controls from the others. Tabs count from 0.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/window.h"

class QTabBar;

class TabStrip : public QWidget {
 public:
  // The tab shown before the click.
  using ClickHandler = std::function<void(int32_t PreviousTab)>;

  explicit TabStrip(QWidget* parent = nullptr);
  ~TabStrip() override;

  platform::WindowHandle hWnd();

  int32_t Tabs() const;
  // Adds tabs at the end or takes them from it; at least 1.
  void setTabs(int32_t count);
  // The tab shown; choosing a disabled or hidden tab, or one beyond the tabs, changes nothing.
  int32_t Tab() const;
  void setTab(int32_t tab);
  std::string TabCaption(int32_t tab) const;
  void setTabCaption(int32_t tab, const std::string& caption);
  bool TabEnabled(int32_t tab) const;
  void setTabEnabled(int32_t tab, bool enabled);
  bool TabVisible(int32_t tab) const;
  void setTabVisible(int32_t tab, bool visible);

  // Places a control on a tab at (left, top) pixels of this control; it becomes its child.
  void PlaceControl(int32_t tab, QWidget* control, int32_t left, int32_t top);
  // The height of the row of tabs, where the page area begins.
  int32_t TabHeight() const;

  void addClick(ClickHandler handler) { click_.push_back(std::move(handler)); }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Placed {
    int32_t tab;
    QPointer<QWidget> control;
    int32_t left;
    int32_t top;
  };
  void showPage();
  QTabBar* bar_;
  std::vector<Placed> placed_;
  int32_t shown_ = 0;
  std::vector<ClickHandler> click_;
};
