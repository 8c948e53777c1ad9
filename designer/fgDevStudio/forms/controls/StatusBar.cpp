/*
 * Shows a row of panels, or one label in their place when the style is sbrSimple. The bar owns the
 * Panel objects in panels_, whose order gives their positions, while Qt's parent chain owns the
 * widgets they point to. PanelList adds and finds panels, and each panel reaches back to the bar
 * for its layout and for the one timer that refreshes the clock panels.
 */
#include "forms/controls/StatusBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QTime>
#include <QTimer>
#include <stdexcept>

#include "forms/controls/Keys.h"

// The frame is only a child of the bar here; Add puts it into the row. The text label takes the
// spare width inside the frame.
Panel::Panel(StatusBar& owner, std::string key) : owner_(owner), key_(std::move(key)) {
  frame_ = new QFrame(&owner);
  static_cast<QFrame*>(frame_)->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* layout = new QHBoxLayout(frame_);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(3);
  pictureLabel_ = new QLabel(frame_);
  pictureLabel_->hide();
  textLabel_ = new QLabel(frame_);
  layout->addWidget(pictureLabel_);
  layout->addWidget(textLabel_, 1);
}

// Searches by address on each call; 0 means the panel is not in the list.
int32_t Panel::Index() const {
  for (size_t i = 0; i < owner_.panels_.size(); ++i) {
    if (owner_.panels_[i].get() == this) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

std::string Panel::Text() const { return textLabel_->text().toStdString(); }

void Panel::setText(const std::string& text) {
  // A clock panel ignores texts, which the next tick would overwrite.
  if (style_ == sbrTime) return;
  textLabel_->setText(QString::fromStdString(text));
}

void Panel::setPicture(const QPixmap& picture) {
  picture_ = picture;
  pictureLabel_->setPixmap(picture);
  pictureLabel_->setVisible(!picture.isNull());
}

void Panel::setStyle(int32_t style) {
  style_ = style;
  if (style_ == sbrTime) {
    owner_.clockNeeded();
    // Shows the time at once instead of waiting for the first tick. A panel that stops being a
    // clock keeps the last time as its text.
    showTime();
  }
}

void Panel::setAutoSize(int32_t autoSize) {
  autoSize_ = autoSize;
  auto* layout = static_cast<QHBoxLayout*>(owner_.layout());
  // Spring panels share the spare width of the row; any other setting gives stretch 0.
  layout->setStretchFactor(frame_, autoSize == sbrSpring ? 1 : 0);
}

void Panel::showTime() {
  if (style_ == sbrTime) textLabel_->setText(QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
}

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(2);
  simple_ = new QLabel(this);
  simple_->hide();
  layout->addWidget(simple_, 1);
}

StatusBar::~StatusBar() = default;

platform::WindowHandle StatusBar::hWnd() { return platform::windowHandle(this); }

void StatusBar::setStyle(int32_t style) {
  style_ = style;
  simple_->setVisible(style == sbrSimple);
  for (auto& panel : panels_) panel->frame_->setVisible(style != sbrSimple);
}

std::string StatusBar::SimpleText() const { return simple_->text().toStdString(); }

void StatusBar::setSimpleText(const std::string& text) { simple_->setText(QString::fromStdString(text)); }

void StatusBar::clockNeeded() {
  // One timer serves all clock panels, so later calls find it running.
  if (clock_ != nullptr) return;
  clock_ = new QTimer(this);
  clock_->setInterval(1000);
  QObject::connect(clock_, &QTimer::timeout, this, [this] {
    for (auto& panel : panels_) panel->showTime();
  });
  clock_->start();
}

Panel& StatusBar::PanelList::Add(const std::string& key, const std::string& text) {
  for (const auto& panel : owner_.panels_)
    if (controls::SameKey(panel->key_, key)) throw std::invalid_argument("Key is not unique in collection");
  owner_.panels_.push_back(std::unique_ptr<Panel>(new Panel(owner_, key)));
  // Each panel has its own allocation, so this reference stays good when the vector grows.
  Panel& panel = *owner_.panels_.back();
  owner_.layout()->addWidget(panel.frame_);
  // A panel added during the simple style stays hidden until setStyle leaves it.
  panel.frame_->setVisible(owner_.style_ != sbrSimple);
  panel.setText(text);
  return panel;
}

Panel& StatusBar::PanelList::Item(int32_t index) const {
  if (index < 1 || index > Count()) throw std::invalid_argument("Index out of bounds");
  return *owner_.panels_[static_cast<size_t>(index - 1)];
}

Panel& StatusBar::PanelList::Item(const std::string& key) const {
  for (const auto& panel : owner_.panels_)
    if (controls::SameKey(panel->key_, key)) return *panel;
  throw std::invalid_argument("Element not found");
}
