#pragma once
// Keeps a resizable window's controls in place: each registered control moves or stretches by its
// rule when the watched window changes size, and the window can be held above a smallest size.
// Controls are measured in their container's pixels; the minimums are given in twips.
#include <cstdint>
#include <functional>
#include <vector>

#include <QPointer>

#include "shell/SubClassClient.h"

class QWidget;

enum EControlBehaviour : int32_t {
  ecbMoveHorizontal = 1,
  ecbMoveVertical = 2,
  ecbMoveBoth = 3,
  ecbSizeWidth = 4,
  ecbSizeHeight = 5,
  ecbSizeBoth = 6,
  ecbFillWidth = 7,
  ecbFillHeight = 8,
  ecbFillBoth = 9,
};

class clsResizeHandler {
 public:
  clsResizeHandler();
  ~clsResizeHandler();

  void setMinContainerWidth(int32_t twips);
  int32_t MinContainerWidth() const;
  void setMinContainerHeight(int32_t twips);
  int32_t MinContainerHeight() const;

  // Appends an entry; a control registered twice gets both rules, one after the other.
  void ControlBehaviour(QWidget* control, int32_t behaviour);

  void Attach(platform::WindowHandle container);
  void Detach();
  platform::WindowHandle attachedWindow() const { return window_; }

  std::function<void()> EnterSizeMove;
  std::function<void()> ExitSizeMove;

 private:
  struct Entry {
    QPointer<QWidget> control;
    int32_t height;
    int32_t width;
    int32_t behaviour;
  };
  MsgResponseEnum responseFor(uint32_t message) const;
  int32_t windowProc(uint32_t message, int32_t lParam);
  void resizePass();
  // The messages Attach registers, in its order.
  std::vector<uint32_t> messages() const;

  std::vector<Entry> entries_;
  int32_t minWidthPixels_ = 0;
  int32_t minHeightPixels_ = 0;
  platform::WindowHandle window_ = 0;
  SubClassClient client_;
};
