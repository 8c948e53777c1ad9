#pragma once
// The about box's title animation without pixels: the letter spacing of each frame of one text,
// the flag that lets one title animation run at a time, and where the title's lines go.
#include <cstdint>
#include <functional>

#include "geometry.h"

namespace graphview {

// The spacing frames of one text: the letters close in one pixel a frame from the start
// spacing to -4, then spring back to the target.
class TextAnimation {
 public:
  TextAnimation(int32_t startSpacing, int32_t targetSpacing)
      : start_(startSpacing), target_(targetSpacing), spacing_(startSpacing) {}
  // The spacing of the next frame; false once the text is finished.
  bool next(int32_t& spacing);

 private:
  int32_t start_;
  int32_t target_;
  int32_t spacing_;
  int32_t step_ = -1;
  int32_t wait_ = 0;
  bool finished_ = false;
};

class AboutAnimation {
 public:
  static constexpr int32_t kStartSpacing = 128;
  static constexpr int32_t kTargetSpacing = -1;
  static constexpr int32_t kFrameMilliseconds = 20;

  // Starts a title animation; false while one runs.
  bool begin();
  // The title is done.
  void end() { animating_ = false; }
  // The form is asked to close: a running animation stops after its current frame.
  void closeRequested() { animating_ = false; }
  bool animating() const { return animating_; }
  // One text's frames while the animation runs: frame(spacing) draws one, then wait() lets other
  // events run for the rest of the frame's time. The number of frames drawn.
  int32_t animateText(const std::function<void(int32_t spacing)>& frame, const std::function<void()>& wait);

 private:
  bool animating_ = false;
};

// The title's lines, from the height of "A" in twips at 22, 14 and 12 points.
struct TitleLayout {
  int32_t secondLineY;  // pixels
  double versionY;      // twips
};
TitleLayout titleLayout(double height22, double height14, double height12, int32_t twipsPerPixelY);

// The text's frame rectangle: measured from (x, y), four pixels wider, cut at the box's width.
Rect textFrameRect(int32_t x, int32_t y, int32_t textWidth, int32_t textHeight, int32_t boxWidth);

}  // namespace graphview
