#pragma once
// Shapes of the graph: whole-pixel points and rectangles (left and top inside, right and bottom
// outside), rounding with halves to even, and the geometry procedures of the control.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/window.h"

namespace graphview {

using platform::Point;
using platform::Rect;

// The arithmetic of these procedures is 32-bit; leaving that range is this error.
class OverflowError : public std::overflow_error {
 public:
  OverflowError() : std::overflow_error("Overflow") {}
};

int32_t roundHalfEven(double value);  // OverflowError outside the 32-bit range
int32_t checkedAdd(int64_t a, int64_t b);
int32_t checkedMul(int64_t a, int64_t b);
// Integer division truncating toward zero.
inline int32_t idiv(int32_t a, int32_t b) { return a / b; }

namespace modMath {

inline int32_t Max(int32_t a, int32_t b) { return b < a ? a : b; }
inline int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
bool PointInRect(const Rect& rc, int32_t x, int32_t y);
// True when the two share at least one point; rectangles that only touch do not.
bool RectsIntersect(const Rect& a, const Rect& b);
Point MidPoint(Point a, Point b);
void RotatePoints(Point center, double angle, std::vector<Point>& points);
bool LinesIntersect(Point p1, Point p2, Point p3, Point p4, int32_t& x, int32_t& y);
bool LineIntersectsRect(Point p1, Point p2, const Rect& rc, Point& crossing);
double Angle(Point p1, Point p2);

constexpr double kPi = 3.14159265358979;
constexpr double kHalfPi = 1.5707963267949;
constexpr double kThreeHalfPi = 4.71238898038469;
constexpr double kTwoPi = 6.28318530717959;

}  // namespace modMath

// The arrow head shared by every edge.
struct ArrowShape {
  Point tip{};
  int32_t width = 10;
  int32_t height = 13;
  int32_t indent = 3;
  float scaleFactor = 1.0f;
  double angle = 0;
  // Tip, back corner, notch, other back corner.
  std::vector<Point> polygon() const;
};

}  // namespace graphview
