/*
 * Wraps the actions of a QToolBar as buttons found by position or key. Each ToolbarButton keeps
 * its key, style and image number, while its pressed, enabled and visible states live in its
 * QAction. ButtonList creates the pair and routes the action's trigger to raiseButtonClick, and
 * the bar's image list turns image numbers into icons.
 */
#include "forms/controls/Toolbar.h"

#include <QAction>
#include <QIcon>
#include <stdexcept>

#include "forms/controls/ImageList.h"
#include "forms/controls/Keys.h"

// The position is searched for on each call; 0 means the button is not in the list.
int32_t ToolbarButton::Index() const {
  for (size_t i = 0; i < owner_.buttons_.size(); ++i) {
    if (owner_.buttons_[i].get() == this) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

int32_t ToolbarButton::Value() const { return action_->isChecked() ? tbrPressed : tbrUnpressed; }

void ToolbarButton::setValue(int32_t value) {
  // A plain button shows itself pressed too, as the control lets it.
  if (!action_->isCheckable()) action_->setCheckable(true);
  // Any value but tbrUnpressed presses the button. This raises no click, since setChecked does not
  // emit triggered.
  action_->setChecked(value != tbrUnpressed);
  // Once released, a plain button stops being checkable, so later clicks do not leave it pressed.
  if (style_ == tbrDefault && value == tbrUnpressed) action_->setCheckable(false);
}

bool ToolbarButton::Enabled() const { return action_->isEnabled(); }
void ToolbarButton::setEnabled(bool enabled) { action_->setEnabled(enabled); }
bool ToolbarButton::Visible() const { return action_->isVisible(); }
void ToolbarButton::setVisible(bool visible) { action_->setVisible(visible); }
std::string ToolbarButton::ToolTipText() const { return action_->toolTip().toStdString(); }
void ToolbarButton::setToolTipText(const std::string& text) { action_->setToolTip(QString::fromStdString(text)); }

void ToolbarButton::setImage(int32_t image) {
  // The number is kept even when no list is set yet; setImageList shows it later.
  image_ = image;
  showImage();
}

void ToolbarButton::showImage() {
  if (style_ == tbrSeparator) return;
  ImageList* list = owner_.imageList_;
  // Images count from 1, so 0 or a number past the list's end clears the icon.
  if (list == nullptr || image_ < 1 || image_ > list->ListImages().Count()) {
    action_->setIcon(QIcon());
    return;
  }
  action_->setIcon(QIcon(list->ListImages().Item(image_).Picture()));
}

Toolbar::Toolbar(QWidget* parent) : QToolBar(parent) { setMovable(false); }

Toolbar::~Toolbar() = default;

platform::WindowHandle Toolbar::hWnd() { return platform::windowHandle(this); }

void Toolbar::setImageList(ImageList* list) {
  imageList_ = list;
  if (list != nullptr) {
    int32_t width = 0, height = 0;
    // The icon size follows the list only when it can be read; a null list leaves the size as it
    // was.
    if (platform::imageListIconSize(list->hImageList(), width, height)) setIconSize(QSize(width, height));
  }
  // Redraws every button, since the same number may mean another picture in the new list, or none.
  for (auto& button : buttons_) button->showImage();
}

ToolbarButton& Toolbar::ButtonList::Add(const std::string& key, int32_t style, int32_t image) {
  // Buttons without a key are not compared, so there may be several of them.
  if (!key.empty()) {
    for (const auto& button : owner_.buttons_)
      if (controls::SameKey(button->key_, key)) throw std::invalid_argument("Key is not unique in collection");
  }
  QAction* action = style == tbrSeparator ? owner_.addSeparator() : owner_.addAction(QString());
  action->setCheckable(style == tbrCheck);
  owner_.buttons_.push_back(std::unique_ptr<ToolbarButton>(new ToolbarButton(owner_, action, key, style)));
  ToolbarButton& button = *owner_.buttons_.back();
  if (style != tbrSeparator) {
    // The captured reference outlasts growth of the vector, because each button is allocated on
    // its own and only the pointers move.
    QObject::connect(action, &QAction::triggered, &owner_, [this, &button] { owner_.raiseButtonClick(button); });
  }
  // Comes last because showImage needs the button's action and style.
  button.setImage(image);
  return button;
}

ToolbarButton& Toolbar::ButtonList::Item(int32_t index) const {
  // Checked before the subtraction, so position 1 reads element 0 and position 0 throws.
  if (index < 1 || index > Count()) throw std::invalid_argument("Index out of bounds");
  return *owner_.buttons_[static_cast<size_t>(index - 1)];
}

ToolbarButton& Toolbar::ButtonList::Item(const std::string& key) const {
  for (const auto& button : owner_.buttons_)
    if (controls::SameKey(button->key_, key)) return *button;
  throw std::invalid_argument("Element not found");
}

void Toolbar::raiseButtonClick(ToolbarButton& button) {
  // A handler may add listeners; walk the ones there were when the click came.
  const std::vector<ButtonClickHandler> handlers = clickHandlers_;
  // The handlers run in the order they were added, and each gets the button itself, not a copy.
  for (const ButtonClickHandler& handler : handlers) handler(button);
}
