/*
 * Does the whole-pixel arithmetic and plane geometry on which layout, hit tests and arrow heads
 * rest. Results are brought back to 32 bits through a range check that throws OverflowError
 * instead of wrapping. The functions keep no state and build on each other: the rectangle test
 * tries each side with the segment test, and the arrow polygon is laid out pointing right, scaled,
 * then rotated about its tip. Since y grows downward, positive angles turn clockwise on the
 * screen.
 */
#include "geometry.h"

#include <cmath>
#include <limits>

namespace graphview {

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int32_t roundHalfEven(double value) {
  const double rounded = std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
  // Written as a negated range test so that NaN, which fails every comparison, throws as well.
  if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
    throw OverflowError();
  return static_cast<int32_t>(rounded);
}

namespace {
int32_t narrow(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) throw OverflowError();
  return static_cast<int32_t>(value);
}
}  // namespace

// The sum is formed in 64 bits and then checked, so two 32-bit operands cannot overflow on the
// way.
int32_t checkedAdd(int64_t a, int64_t b) { return narrow(a + b); }
int32_t checkedMul(int64_t a, int64_t b) { return narrow(a * b); }

namespace modMath {

bool PointInRect(const Rect& rc, int32_t x, int32_t y) {
  return x >= rc.left && x < rc.right && y >= rc.top && y < rc.bottom;
}

bool RectsIntersect(const Rect& a, const Rect& b) {
  // The overlap runs from the larger start to the smaller end. The strict comparison also makes an
  // empty rectangle intersect nothing.
  return Max(a.left, b.left) < Min(a.right, b.right) && Max(a.top, b.top) < Min(a.bottom, b.bottom);
}

Point MidPoint(Point a, Point b) {
  // The halving truncates toward zero: a sum of -3 gives -1.
  return Point{checkedAdd(a.x, b.x) / 2, checkedAdd(a.y, b.y) / 2};
}

void RotatePoints(Point center, double angle, std::vector<Point>& points) {
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  for (Point& p : points) {
    const double dx = static_cast<double>(p.x) - center.x;
    const double dy = static_cast<double>(p.y) - center.y;
    // Both new co-ordinates come from the old offsets. Turning (10, 0) about the origin by a
    // quarter turn gives (0, 10).
    const int32_t x = roundHalfEven(c * dx - s * dy + center.x);
    const int32_t y = roundHalfEven(c * dy + s * dx + center.y);
    p = Point{x, y};
  }
}

// Each segment's line is written as a*x + b*y + c = 0, and the other segment's ends are put into
// it; two nonzero results of the same sign mean both ends lie on one side. A zero means an end
// lies on the line and counts as touching. For (0,0)-(10,10) and (0,10)-(10,0) the results are
// -100 and 100, then 100 and -100, and the crossing is (5, 5).
bool LinesIntersect(Point p1, Point p2, Point p3, Point p4, int32_t& x, int32_t& y) {
  auto sub = [](int32_t a, int32_t b) { return checkedAdd(a, -static_cast<int64_t>(b)); };
  auto sameSign = [](int32_t a, int32_t b) { return (a < 0) == (b < 0); };
  const int32_t a1 = sub(p2.y, p1.y);
  const int32_t b1 = sub(p1.x, p2.x);
  const int32_t c1 = sub(checkedMul(p2.x, p1.y), checkedMul(p1.x, p2.y));
  const int32_t r3 = checkedAdd(checkedAdd(checkedMul(a1, p3.x), checkedMul(b1, p3.y)), c1);
  const int32_t r4 = checkedAdd(checkedAdd(checkedMul(a1, p4.x), checkedMul(b1, p4.y)), c1);
  if (r3 != 0 && r4 != 0 && sameSign(r3, r4)) return false;
  const int32_t a2 = sub(p4.y, p3.y);
  const int32_t b2 = sub(p3.x, p4.x);
  const int32_t c2 = sub(checkedMul(p4.x, p3.y), checkedMul(p3.x, p4.y));
  const int32_t r1 = checkedAdd(checkedAdd(checkedMul(a2, p1.x), checkedMul(b2, p1.y)), c2);
  const int32_t r2 = checkedAdd(checkedAdd(checkedMul(a2, p2.x), checkedMul(b2, p2.y)), c2);
  if (r1 != 0 && r2 != 0 && sameSign(r1, r2)) return false;
  const int32_t denom = sub(checkedMul(a1, b2), checkedMul(a2, b1));
  // Parallel segments report no crossing, even when they lie on top of each other.
  if (denom == 0) return false;
  // Half the divisor is added away from zero, so the truncating division rounds to nearest: 7 / 4
  // becomes (7 + 2) / 4 = 2.
  const int32_t offset = (denom < 0 ? -denom : denom) / 2;
  int32_t num = sub(checkedMul(b1, c2), checkedMul(b2, c1));
  const int32_t outX = (num < 0 ? sub(num, offset) : checkedAdd(num, offset)) / denom;
  num = sub(checkedMul(a2, c1), checkedMul(a1, c2));
  const int32_t outY = (num < 0 ? sub(num, offset) : checkedAdd(num, offset)) / denom;
  x = outX;
  y = outY;
  return true;
}

bool LineIntersectsRect(Point p1, Point p2, const Rect& rc, Point& crossing) {
  const Point sides[4][2] = {
      {{rc.left, rc.top}, {rc.left, rc.bottom}},
      {{rc.right, rc.bottom}, {rc.left, rc.bottom}},
      {{rc.right, rc.top}, {rc.right, rc.bottom}},
      {{rc.left, rc.top}, {rc.right, rc.top}},
  };
  // The sides are tried in the order left, bottom, right, top, and the first hit is returned,
  // which need not be the one nearest p1. A segment wholly inside meets no side, and crossing is
  // then left as it was.
  for (const auto& side : sides) {
    int32_t x = 0;
    int32_t y = 0;
    if (LinesIntersect(p1, p2, side[0], side[1], x, y)) {
      crossing = Point{x, y};
      return true;
    }
  }
  return false;
}

double Angle(Point p1, Point p2) {
  const double dx = static_cast<double>(p2.x) - p1.x;
  const double dy = static_cast<double>(p2.y) - p1.y;
  // Level and upright directions are settled first, which also avoids dividing by zero. Two equal
  // points give 0.
  if (dy == 0) return dx < 0 ? kPi : 0;
  if (dx == 0) return dy > 0 ? kHalfPi : kThreeHalfPi;
  const double t = std::atan(dy / dx);
  if (dx > 0 && dy > 0) return t;
  // atan covers only half a turn, so the left half gets kPi added: from (0,0) to (-10,10) it
  // yields -kPi/4, and the result is three quarters of kPi.
  if (dx < 0) return t + kPi;
  return t + kTwoPi;
}

}  // namespace modMath

std::vector<Point> ArrowShape::polygon() const {
  std::vector<Point> points(4);
  points[0] = tip;
  // With the default sizes and the tip at (100, 50), the back corners are (87, 45) and (87, 55)
  // and the notch is (90, 50).
  points[1] = Point{checkedAdd(tip.x, -static_cast<int64_t>(height)), checkedAdd(tip.y, -static_cast<int64_t>(width / 2))};
  points[2] = Point{checkedAdd(points[1].x, indent), tip.y};
  points[3] = Point{points[1].x, checkedAdd(tip.y, width / 2)};
  const double scale = static_cast<double>(scaleFactor);
  for (Point& p : points) {
    p.x = roundHalfEven(scale * (static_cast<double>(p.x) - tip.x) + tip.x);
    p.y = roundHalfEven(scale * (static_cast<double>(p.y) - tip.y) + tip.y);
  }
  modMath::RotatePoints(tip, angle, points);
  return points;
}

}  // namespace graphview
