/*
 * Switches pages by moving controls, not by hiding them: showPage puts those of the current tab at
 * their stored places and shifts the others far left. The tab bar's currentChanged signal drives
 * each switch, whether a user or setTab caused it, and shown_ remembers the page so that the click
 * handlers can be told the previous one.
 */
#include "forms/controls/TabStrip.h"

#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>

namespace {

// How far the controls of a hidden tab stand to the left.
int32_t hiddenShift() { return 75000 / platform::twipsPerPixelX(); }

}  // namespace

TabStrip::TabStrip(QWidget* parent) : QWidget(parent) {
  bar_ = new QTabBar(this);
  bar_->setDrawBase(false);
  // Added before the signal is connected, so the first tab raises no click.
  bar_->addTab(QString());
  QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int index) {
    // The index is -1 when the bar has no current tab.
    if (index < 0 || index == shown_) return;
    const int32_t previous = shown_;
    shown_ = index;
    // The controls move first, so handlers already find the new page in place.
    showPage();
    const std::vector<ClickHandler> handlers = click_;
    for (const ClickHandler& handler : handlers) handler(previous);
  });
}

TabStrip::~TabStrip() = default;

platform::WindowHandle TabStrip::hWnd() { return platform::windowHandle(this); }

int32_t TabStrip::Tabs() const { return bar_->count(); }

// Removing the current tab makes the bar choose another, which switches the page and runs the
// click handlers.
void TabStrip::setTabs(int32_t count) {
  if (count < 1) count = 1;
  while (bar_->count() < count) bar_->addTab(QString());
  while (bar_->count() > count) bar_->removeTab(bar_->count() - 1);
}

int32_t TabStrip::Tab() const { return shown_; }

void TabStrip::setTab(int32_t tab) {
  if (tab < 0 || tab >= Tabs() || !bar_->isTabEnabled(tab) || !bar_->isTabVisible(tab)) return;
  // shown_ is left to the signal handler, which needs its old value.
  bar_->setCurrentIndex(tab);
}

std::string TabStrip::TabCaption(int32_t tab) const { return bar_->tabText(tab).toStdString(); }

void TabStrip::setTabCaption(int32_t tab, const std::string& caption) {
  bar_->setTabText(tab, QString::fromStdString(caption));
  bar_->adjustSize();
}

bool TabStrip::TabEnabled(int32_t tab) const { return bar_->isTabEnabled(tab); }
void TabStrip::setTabEnabled(int32_t tab, bool enabled) { bar_->setTabEnabled(tab, enabled); }
bool TabStrip::TabVisible(int32_t tab) const { return bar_->isTabVisible(tab); }
void TabStrip::setTabVisible(int32_t tab, bool visible) { bar_->setTabVisible(tab, visible); }

void TabStrip::PlaceControl(int32_t tab, QWidget* control, int32_t left, int32_t top) {
  control->setParent(this);
  placed_.push_back(Placed{tab, control, left, top});
  // setParent hides a widget, so it must be shown again.
  control->show();
  showPage();
}

int32_t TabStrip::TabHeight() const { return bar_->sizeHint().height(); }

void TabStrip::showPage() {
  for (const Placed& placed : placed_) {
    // The QPointer turns null once the control is deleted elsewhere.
    if (placed.control == nullptr) continue;
    const int32_t shift = placed.tab == shown_ ? 0 : hiddenShift();
    // Counts from the stored left edge, so repeated calls do not add up. At 15 twips a pixel the
    // shift is 5000, and a left edge of 20 becomes -4980.
    placed.control->move(placed.left - shift, placed.top);
  }
}

void TabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  bar_->setGeometry(0, 0, width(), TabHeight());
}

void TabStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(this);
  // The frame starts one pixel inside the tab row so that they join: with tabs 30 high in a height
  // of 200 it runs from 29 for 171 pixels.
  frame.rect = QRect(0, TabHeight() - 1, width(), height() - TabHeight() + 1);
  style()->drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter, this);
}
