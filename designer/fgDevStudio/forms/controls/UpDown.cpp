/*
 * Turns arrow clicks into steps of a bounded integer. Both arrows lead to Step, which takes over a
 * number typed in the buddy box, moves it by the increment and hands the result to setValue. There
 * the value is bounded, shown in the box and, if it differs, announced to the handlers.
 */
#include "forms/controls/UpDown.h"

#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::UpArrow);
  up_->setAutoRepeat(true);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::DownArrow);
  down_->setAutoRepeat(true);
  QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
  resize(17, 24);
}

UpDown::~UpDown() = default;

platform::WindowHandle UpDown::hWnd() { return platform::windowHandle(this); }

// The bounds are put in order first, as std::clamp needs low <= high: Min 10 with Max 0 still
// allows 0 to 10.
int32_t UpDown::clamped(int64_t value) const {
  const int64_t low = std::min(min_, max_);
  const int64_t high = std::max(min_, max_);
  return static_cast<int32_t>(std::clamp(value, low, high));
}

void UpDown::setValue(int32_t value) {
  const int32_t kept = clamped(value);
  const bool changed = kept != value_;
  value_ = kept;
  if (buddy_ != nullptr) buddy_->setText(QString::number(value_));
  if (!changed) return;
  // A copy, so that a handler may add another without upsetting the loop.
  const std::vector<Handler> handlers = change_;
  for (const Handler& handler : handlers) handler();
}

void UpDown::setMin(int32_t min) {
  min_ = min;
  setValue(value_);
}

void UpDown::setMax(int32_t max) {
  max_ = max;
  setValue(value_);
}

void UpDown::setBuddyControl(QLineEdit* buddy) {
  buddy_ = buddy;
  if (buddy_ != nullptr) buddy_->setText(QString::number(value_));
}

void UpDown::Step(bool up) {
  if (buddy_ != nullptr) {
    // The box may have been given a number since the last step.
    bool number = false;
    const qlonglong shown = buddy_->text().trimmed().toLongLong(&number);
    if (number) value_ = clamped(shown);
  }
  // Summed in 64 bits: 2147483647 plus 1 would overflow int32_t, but here it is clamped to the
  // upper bound.
  setValue(clamped(static_cast<int64_t>(value_) + (up ? 1 : -1) * static_cast<int64_t>(increment_)));
}

void UpDown::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}
