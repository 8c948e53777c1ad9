#pragma once
// Ties a splitter bar to the two controls it divides inside a container window: the drag keeps
// each pane at its minimum size (twips), and the bar and both panes are laid out when a drag ends
// and whenever the container changes size.
#include <cstdint>

#include <QPointer>

#include "forms/ctlSplitter.h"
#include "shell/SubClassClient.h"

class QWidget;

class clsSplitterHandler {
 public:
  clsSplitterHandler();
  ~clsSplitterHandler();
  clsSplitterHandler(const clsSplitterHandler&) = delete;
  clsSplitterHandler& operator=(const clsSplitterHandler&) = delete;

  // A second Init while attached keeps the first container window and takes the rest anew.
  void Init(ctlSplitter* rSplitter, platform::WindowHandle hWndContainerBeingSplit, QWidget* rControl1,
            QWidget* rControl2, int32_t lMinSize1, int32_t lMinSize2);
  void Detach();
  platform::WindowHandle attachedWindow() const { return window_; }

 private:
  void listenTo(ctlSplitter* splitter);
  void forgetSplitter();
  void onDoSplit(int32_t& leftX, int32_t& topY, int32_t& rightX, int32_t& bottomY, bool& split) const;
  void layout();
  int32_t windowProc(uint32_t message);

  QPointer<ctlSplitter> m_rSplitter;
  int32_t doSplitListener_ = 0;
  int32_t completeListener_ = 0;
  QPointer<QWidget> control1_;
  QPointer<QWidget> control2_;
  int32_t lMinSize1_ = 0;
  int32_t lMinSize2_ = 0;
  bool horizontal_ = true;
  platform::WindowHandle window_ = 0;
  SubClassClient client_;
};
