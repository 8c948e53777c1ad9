/*
 * Computes the letter spacing of each title frame and where the title's lines go, leaving drawing
 * and waiting to the caller's functions. begin must come before animateText, which draws nothing
 * while no animation runs and stops early once the flag is cleared during a wait.
 */
#include "aboutanimation.h"

#include <algorithm>

namespace graphview {

bool TextAnimation::next(int32_t& spacing) {
  if (finished_) return false;
  if (spacing_ < -3) {
    step_ = 1;
    wait_ = spacing_ + 4;
  } else if (spacing_ > start_) {
    step_ = -1;
  }
  // The way back slows down: -3 lasts one frame and -2 two. With a target of -1 the frames after
  // -4 are -3, -2, -2, -1, -1, the last one setting finished_.
  if (step_ == 1) {
    if (spacing_ == target_) {
      finished_ = true;
    } else if (--wait_ <= 0) {
      ++spacing_;
      wait_ = spacing_ + 4;
    }
  }
  if (step_ == -1) spacing_ += step_;
  spacing = spacing_;
  return true;
}

bool AboutAnimation::begin() {
  if (animating_) return false;
  animating_ = true;
  return true;
}

int32_t AboutAnimation::animateText(const std::function<void(int32_t)>& frame, const std::function<void()>& wait) {
  TextAnimation text(kStartSpacing, kTargetSpacing);
  int32_t frames = 0;
  int32_t spacing = 0;
  while (animating_ && text.next(spacing)) {
    frame(spacing);
    ++frames;
    wait();
  }
  return frames;
}

TitleLayout titleLayout(double height22, double height14, double height12, int32_t twipsPerPixelY) {
  // Whole numbers divided, as the box's co-ordinates are.
  const int32_t second = twipsPerPixelY > 0 ? roundHalfEven(height22) / twipsPerPixelY : 0;
  return TitleLayout{second, height22 + height14 + height12 / 2.0};
}

Rect textFrameRect(int32_t x, int32_t y, int32_t textWidth, int32_t textHeight, int32_t boxWidth) {
  return Rect{x, y, std::min(x + textWidth + 4, boxWidth), y + textHeight};
}

}  // namespace graphview
