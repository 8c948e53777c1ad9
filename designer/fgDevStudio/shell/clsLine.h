#pragma once
// A straight line drawn over a window outside its own painting, in a raster mode that inverts
// what lies under it: drawing the same line again takes it away. The line lives in a transparent
// overlay over the window, which shows exactly the lines drawn an odd number of times.
#include <cstdint>

#include <QPointer>

#include "platform/window.h"

class clsLineOverlay;

class clsLine {
 public:
  clsLine() = default;
  ~clsLine();
  clsLine(const clsLine&) = delete;
  clsLine& operator=(const clsLine&) = delete;

  // The window to draw on; 0 would be the whole screen, which this window system does not offer.
  void sethWnd(platform::WindowHandle window) { window_ = window; }

  void Init(platform::Point pt1, platform::Point pt2);
  bool Visible() const { return visible_; }
  void setVisible(bool visible);
  platform::Point pt1() const { return pt1_; }
  void setPt1(platform::Point point);
  platform::Point pt2() const { return pt2_; }
  void setPt2(platform::Point point);

  // Meant to be set while the line is not visible.
  uint32_t Color() const { return color_; }
  void setColor(uint32_t color) { color_ = color; }
  int32_t Width() const { return width_; }
  void setWidth(int32_t width) { width_ = width; }
  int32_t PenStyle() const { return penStyle_; }
  void setPenStyle(int32_t style) { penStyle_ = style; }
  int32_t DrawMode() const { return drawMode_; }
  void setDrawMode(int32_t mode) { drawMode_ = mode; }

 private:
  void draw();

  platform::WindowHandle window_ = 0;
  bool visible_ = false;
  platform::Point pt1_;
  platform::Point pt2_;
  uint32_t color_ = 0;
  int32_t width_ = 0;
  int32_t penStyle_ = 2;   // dotted
  int32_t drawMode_ = 10;  // not-xor-pen
  QPointer<clsLineOverlay> overlay_;
};
