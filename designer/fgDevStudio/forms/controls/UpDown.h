#pragma once
// The up-down control of the forms: two arrows that step Value by Increment between Min and Max
// (no wrapping). With a buddy text box the control steps from the number the box shows and
// writes each new value into it.
#include <cstdint>
#include <functional>
#include <vector>

#include <QWidget>

#include "platform/window.h"

class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
 public:
  using Handler = std::function<void()>;

  explicit UpDown(QWidget* parent = nullptr);
  ~UpDown() override;

  platform::WindowHandle hWnd();

  int32_t Value() const { return value_; }
  // Kept between Min and Max; the buddy shows it.
  void setValue(int32_t value);
  int32_t Min() const { return min_; }
  void setMin(int32_t min);
  int32_t Max() const { return max_; }
  void setMax(int32_t max);
  int32_t Increment() const { return increment_; }
  void setIncrement(int32_t increment) { increment_ = increment; }
  // Not owned; null for none.
  QLineEdit* BuddyControl() const { return buddy_; }
  void setBuddyControl(QLineEdit* buddy);

  // A click on the upper arrow (up true) or the lower one.
  void Step(bool up);

  QToolButton* upArrow() const { return up_; }
  QToolButton* downArrow() const { return down_; }

  // Raised when Value changes.
  void addChange(Handler handler) { change_.push_back(std::move(handler)); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int32_t clamped(int64_t value) const;
  int32_t value_ = 0;
  int32_t min_ = 0;
  int32_t max_ = 10;
  int32_t increment_ = 1;
  QLineEdit* buddy_ = nullptr;
  QToolButton* up_;
  QToolButton* down_;
  std::vector<Handler> change_;
};
