// The rubber-band line over a window: what it leaves on the window's pixels.
#include "shell/clsLine.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <memory>

#include "platform/qtapplication.h"

using namespace platform;

namespace {

// A window with a pattern of its own, so that an inverting line shows on every pixel.
class Patterned : public QWidget {
 protected:
  // Two plain halves whose channels all differ from their complements, for instance 0x30 against
  // 0xCF, so an inverted pixel cannot look unchanged on either side.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x30, 0x60, 0x90));
    painter.fillRect(QRect(0, 0, width() / 2, height()), QColor(0xD0, 0xA0, 0x70));
  }
};

class LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_unique<Patterned>();
    window_->resize(200, 150);
    window_->show();
    // The reference picture may be taken only once the window is visible; every test compares
    // against it.
    ASSERT_TRUE(test::waitUntil([&] { return window_->isVisible(); }));
    before_ = shot();
  }
  QImage shot() {
    // Pending events run first, so outstanding paints are done before the picture is taken. The
    // fixed format makes pixel values comparable between pictures.
    test::processEvents();
    return window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // The pixels that differ from the window's own picture.
  static std::vector<QPoint> changed(const QImage& a, const QImage& b) {
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        if (a.pixel(x, y) != b.pixel(x, y)) out.emplace_back(x, y);
      }
    }
    return out;
  }
  // Every pixel lies within a pixel of the segment from a to b.
  static bool onSegment(const std::vector<QPoint>& pixels, QPointF a, QPointF b) {
    // Each pixel is projected onto the segment, with t running from 0 at a to 1 at b, and measured
    // against the nearest point. An empty list passes, so callers check separately that something
    // was drawn.
    const QPointF d = b - a;
    const double length2 = QPointF::dotProduct(d, d);
    for (const QPoint& p : pixels) {
      // Without the test for length 0, a segment that is a single point would divide by zero.
      double t = length2 > 0 ? QPointF::dotProduct(QPointF(p) - a, d) / length2 : 0;
      t = std::clamp(t, 0.0, 1.0);
      const QPointF nearest = a + t * d;
      // The limit of 1.5 lets through a diagonal neighbour, about 1.41 away, but not a pixel two
      // steps off.
      if (QLineF(nearest, QPointF(p)).length() > 1.5) return false;
    }
    return true;
  }

  std::unique_ptr<Patterned> window_;
  QImage before_;
};

TEST_F(LineTest, ALineOfNoLengthLeavesTheWindowUntouched) {
  clsLine line;
  line.sethWnd(windowHandle(window_.get()));
  line.Init({40, 40}, {40, 40});
  line.setVisible(true);
  EXPECT_TRUE(changed(before_, shot()).empty());
  // Switching on a line that is already on must not draw either.
  line.setVisible(true);
  EXPECT_TRUE(changed(before_, shot()).empty());
}

TEST_F(LineTest, ThreeMovesLeaveOneLineAndHidingItLeavesTheWindowAsItWas) {
  clsLine line;
  line.sethWnd(windowHandle(window_.get()));
  line.Init({20, 20}, {20, 20});
  line.setVisible(true);
  // Each move has to erase the line before it. Remains of the ones to (180, 30) or (150, 120)
  // would lie off the final segment and fail the check below.
  line.setPt2({180, 30});
  line.setPt2({150, 120});
  line.setPt2({60, 130});
  const QImage drawn = shot();
  drawn.save(QString::fromStdString(test::artifactFolder()) + "/rubberband_line.png");
  const std::vector<QPoint> pixels = changed(before_, drawn);
  // The segment spans 110 rows, so more than 20 pixels leaves room for the gaps between dots while
  // ruling out a near-empty picture.
  ASSERT_GT(pixels.size(), 20u) << "a dotted line from (20, 20) to (60, 130)";
  EXPECT_TRUE(onSegment(pixels, {20, 20}, {60, 130}));
  // Inverted where it lies: the pattern's two colours turn into their complements.
  for (const QPoint& p : pixels) {
    const QRgb was = before_.pixel(p), now = drawn.pixel(p);
    EXPECT_EQ(qRed(now), 255 - qRed(was));
    EXPECT_EQ(qBlue(now), 255 - qBlue(was));
  }

  // Hiding must restore every inverted pixel, not just clear the flag.
  line.setVisible(false);
  EXPECT_TRUE(changed(before_, shot()).empty());
  EXPECT_FALSE(line.Visible());
}

TEST_F(LineTest, TurningItOnDrawsNothingUntilAnEndMoves) {
  clsLine line;
  line.sethWnd(windowHandle(window_.get()));
  line.Init({100, 100}, {100, 100});
  line.setVisible(true);
  EXPECT_TRUE(changed(before_, shot()).empty());
  // Moving the first end is enough to make the line appear, from the new point to the unmoved
  // second end.
  line.setPt1({12, 10});
  const std::vector<QPoint> pixels = changed(before_, shot());
  EXPECT_FALSE(pixels.empty());
  EXPECT_TRUE(onSegment(pixels, {12, 10}, {100, 100}));
}

TEST_F(LineTest, WithoutAWindowNothingIsDrawn) {
  clsLine line;
  line.Init({10, 10}, {10, 10});
  line.setVisible(true);
  // The same kind of move draws in the other tests; here no window handle was set, so the call
  // must pass without effect.
  line.setPt2({50, 50});
  EXPECT_TRUE(changed(before_, shot()).empty());
}

}  // namespace
