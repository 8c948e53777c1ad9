#pragma once
// What the error dialog decides without drawing: its layout in twips, the picture of each
// message type, and the folding of its details pane.
#include <cstdint>
#include <string>

struct frmErrorLayout {
  int32_t left, top, width, height;
};

class frmErrorState {
 public:
  static constexpr int32_t kFormWidth = 5940;
  static constexpr int32_t kFormHeight = 4620;
  static constexpr frmErrorLayout kImgErrorType = {165, 330, 480, 480};
  static constexpr frmErrorLayout kLblError = {825, 330, 4800, 825};
  static constexpr frmErrorLayout kCmdDetails = {2910, 1320, 1365, 345};
  static constexpr frmErrorLayout kCmdOK = {4380, 1320, 1365, 345};
  static constexpr frmErrorLayout kLblLine = {165, 1850, 5595, 45};
  static constexpr frmErrorLayout kRtfDetails = {165, 2115, 5595, 2295};

  // The icon resource of a message type: 145 error (1), 144 warning (2), 142 information (3);
  // 0 for any other type, which keeps the dialog's own picture.
  static int32_t PictureOf(int32_t msgType);

  // The start of every display: the pane counts as shown, the dialog's height (twips) is its
  // full height, and one toggle folds the pane in. The height the dialog takes.
  int32_t BeginDisplay(int32_t height, int32_t clientHeight);
  // A click on the details button; clientHeight is the client area's height now. Shown to
  // collapsed, the client area ends where the separator line begins. The height the dialog takes.
  int32_t ToggleDetails(int32_t clientHeight);

  bool DetailsCollapsed() const { return collapsed_; }
  int32_t FullHeight() const { return fullHeight_; }
  // "   " + string 2059 + " >>" while collapsed, " <<" while shown.
  std::string DetailsCaption() const;

 private:
  int32_t fullHeight_ = kFormHeight;
  bool collapsed_ = false;
};
