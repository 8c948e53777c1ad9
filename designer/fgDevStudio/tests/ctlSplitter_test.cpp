// A splitter bar and its handler on a real form: the drag with the mouse, the confinement the
// handler leaves, the layout after the drop, a lost capture, and the saved properties.
#include "forms/ctlSplitter.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <memory>

#include "forms/PropertyBag.h"
#include "platform/cursor.h"
#include "platform/qtapplication.h"
#include "platform/systemmetrics.h"
#include "shell/clsSplitterHandler.h"
#include "designer_fixture.h"
#include "subclasser_fixture.h"

using namespace platform;

namespace {

// The bar's Top and the minimums are in twips, while Qt's geometry is in pixels; this converts
// between them.
int tppY() { return twipsPerPixelY(); }

// Builds a 400 by 400 pixel container with two panes and a bar 200 pixels down. Nothing is laid
// out until showAndSplit creates the handler, so a test can still change the bar before that, as
// the one for the vertical bar does.
class SplitterTest : public SubClasserFixture {
 protected:
  void SetUp() override {
    SubClasserFixture::SetUp();
    form_ = std::make_unique<QWidget>();
    form_->setGeometry(50, 60, 400, 400);
    container_ = new QWidget(form_.get());
    container_->setGeometry(0, 0, 400, 400);
    // The container and panes paint plain known colours, so that a single pixel of a grab tells
    // what is drawn there.
    container_->setAutoFillBackground(true);
    QPalette palette = container_->palette();
    palette.setColor(QPalette::Window, QColor(0xF0, 0xF0, 0xF0));
    container_->setPalette(palette);
    pane1_ = coloured(QColor(0xC8, 0xDC, 0xF0));
    pane2_ = coloured(QColor(0xF0, 0xE8, 0xC0));
    bar_ = new ctlSplitter(container_);
    bar_->setName("splMain");
    bar_->setTop(static_cast<float>(200 * tppY()));
    bar_->addSplitComplete([this] { ++completed_; });
  }
  void TearDown() override {
    // Frees the cursor first, in case a test stopped in the middle of a drag. The handler goes
    // before the form, because it was given the bar and the panes that the form owns.
    clipCursor(nullptr);
    handler_.reset();
    form_.reset();
    SubClasserFixture::TearDown();
  }

  QWidget* coloured(QColor colour) {
    auto* pane = new QWidget(container_);
    pane->setAutoFillBackground(true);
    QPalette palette = pane->palette();
    palette.setColor(QPalette::Window, colour);
    pane->setPalette(palette);
    return pane;
  }

  // The minimums are in twips: 1500 are 100 pixels at 15 twips to the pixel. A failed ASSERT
  // leaves only this helper, and the test itself goes on.
  void showAndSplit(int32_t min1, int32_t min2) {
    form_->show();
    ASSERT_TRUE(test::waitUntil([&] { return bar_->isVisible(); }));
    handler_ = std::make_unique<clsSplitterHandler>();
    handler_->Init(bar_, windowHandle(container_), pane1_, pane2_, min1, min2);
    test::processEvents();
  }

  // A left-button press on the bar, y pixels below its top.
  void press(int y, Qt::MouseButton button = Qt::LeftButton) {
    // The sent press does not move the real cursor, so it is put on the same spot first.
    QCursor::setPos(bar_->mapToGlobal(QPoint(10, y)));
    QTest::mousePress(bar_, button, {}, QPoint(10, y));
  }
  // Moves to a point of the container, as the user would: the cursor goes there and the move
  // reaches the bar, which holds the mouse.
  void moveTo(int containerY) {
    const QPoint global = container_->mapToGlobal(QPoint(10, containerY));
    QCursor::setPos(global);
    // The event carries the point asked for, even where the confinement keeps the cursor itself
    // elsewhere. A move has no button of its own, so the left one is given as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(bar_->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar_, &move);
  }
  // Lets go where the cursor really is, which after a confined move may not be the point last
  // asked for.
  void release() { QTest::mouseRelease(bar_, Qt::LeftButton, {}, bar_->mapFromGlobal(QCursor::pos())); }

  // The thickness of a horizontal bar. A vertical one takes SM_CXFRAME.
  int thickness() const { return systemMetric(SM_CYFRAME); }

  std::unique_ptr<QWidget> form_;
  QWidget* container_ = nullptr;
  QWidget* pane1_ = nullptr;
  QWidget* pane2_ = nullptr;
  ctlSplitter* bar_ = nullptr;
  std::unique_ptr<clsSplitterHandler> handler_;
  int completed_ = 0;
};

TEST_F(SplitterTest, TheBarStretchesAcrossAndThePanesLieAboveAndBelowIt) {
  showAndSplit(1500, 1500);
  EXPECT_EQ(bar_->geometry(), QRect(0, 200, 400, thickness()));
  EXPECT_EQ(pane1_->geometry(), QRect(0, 0, 400, 200));
  EXPECT_EQ(pane2_->geometry(), QRect(0, 200 + thickness(), 400, 400 - 200 - thickness()));
  // The container grows: the bar stretches again and the second pane takes the room.
  form_->resize(500, 600);
  // No layout ties the container to the form, so both are resized by hand.
  container_->resize(500, 600);
  test::processEvents();
  EXPECT_EQ(bar_->width(), 500);
  EXPECT_EQ(pane1_->geometry(), QRect(0, 0, 500, 200));
  // The first pane keeps its 200 pixels, and all the added height goes to the second.
  EXPECT_EQ(pane2_->geometry(), QRect(0, 200 + thickness(), 500, 600 - 200 - thickness()));
}

TEST_F(SplitterTest, ADragMovesThePanesAndTheCursorKeepsTheMinimumsAway) {
  showAndSplit(1500, 1500);
  press(2);
  ASSERT_TRUE(bar_->dragging());
  EXPECT_EQ(captureWindow(), windowHandle(bar_));
  // The cursor may come no nearer the top than the first pane's minimum (100 pixels).
  const Rect clip = cursorClip();
  EXPECT_EQ(clip.top, container_->mapToGlobal(QPoint(0, 100)).y());
  // The second pane's 100 pixels are kept free at the bottom in the same way: 400 less 100.
  EXPECT_EQ(clip.bottom, container_->mapToGlobal(QPoint(0, 300)).y());
  form_->grab().save(QString::fromStdString(test::artifactFolder()) + "/splitter_drag.png");

  // Aims 80 pixels above the limit, so the cursor must not follow all the way.
  moveTo(20);
  EXPECT_GE(QCursor::pos().y(), clip.top);
  moveTo(150);
  EXPECT_EQ(bar_->y(), 148);  // grabbed 2 pixels below its top
  release();
  EXPECT_FALSE(bar_->dragging());
  EXPECT_EQ(completed_, 1);
  EXPECT_EQ(captureWindow(), 0);
  EXPECT_TRUE(cursorClip().empty());
  EXPECT_EQ(pane1_->geometry(), QRect(0, 0, 400, 148));
  EXPECT_EQ(pane2_->geometry(), QRect(0, 148 + thickness(), 400, 400 - 148 - thickness()));
  form_->grab().save(QString::fromStdString(test::artifactFolder()) + "/splitter_dropped.png");
}

TEST_F(SplitterTest, DuringADragTheBarShowsTheShadowUnlessItIsToldNotTo) {
  showAndSplit(0, 0);
  // The centre of the bar, half its thickness below its top edge at 200.
  const QPoint middle(200, 200 + thickness() / 2);
  const QColor background(0xF0, 0xF0, 0xF0);
  EXPECT_EQ(form_->grab().toImage().pixelColor(middle), background);
  press(1);
  test::processEvents();
  const uint32_t shadow = sysColor(COLOR_BTNSHADOW);
  // The system colour holds red in its lowest byte and blue in its highest, so it is taken apart
  // from the low end up.
  EXPECT_EQ(form_->grab().toImage().pixelColor(middle), QColor(shadow & 0xFF, (shadow >> 8) & 0xFF, (shadow >> 16) & 0xFF));
  release();
  test::processEvents();
  EXPECT_EQ(form_->grab().toImage().pixelColor(middle), background);

  bar_->setShowShadow(false);
  press(1);
  test::processEvents();
  EXPECT_EQ(form_->grab().toImage().pixelColor(middle), background);
  release();
}

TEST_F(SplitterTest, ADoSplitThatSaysNoStartsNothing) {
  showAndSplit(1500, 1500);
  // The last argument is passed by reference, and a handler that sets it to false stops the drag
  // before the capture or the confinement is taken.
  bar_->addDoSplit([](int32_t&, int32_t&, int32_t&, int32_t&, bool& split) { split = false; });
  press(2);
  EXPECT_FALSE(bar_->dragging());
  EXPECT_EQ(captureWindow(), 0);
  EXPECT_TRUE(cursorClip().empty());
  release();
  EXPECT_EQ(completed_, 0);
}

TEST_F(SplitterTest, ARightButtonReleasesTheCaptureAndStartsNothing) {
  showAndSplit(1500, 1500);
  // The capture is given to a pane first; without that, the check for no capture would pass even
  // if the press released nothing.
  setCapture(windowHandle(pane1_));
  press(2, Qt::RightButton);
  EXPECT_EQ(captureWindow(), 0);
  EXPECT_FALSE(bar_->dragging());
}

TEST_F(SplitterTest, LosingTheCaptureDropsTheBarWhereTheCursorIsOnce) {
  showAndSplit(1500, 1500);
  press(2);
  moveTo(250);
  // Another window taking the capture ends the drag like a drop: the bar lands at 250 less the 2
  // pixels of the grab. The later release must not report a second completion.
  setCapture(windowHandle(pane2_));
  EXPECT_FALSE(bar_->dragging());
  EXPECT_EQ(completed_, 1);
  EXPECT_EQ(bar_->y(), 248);
  EXPECT_EQ(pane1_->height(), 248);
  release();
  EXPECT_EQ(completed_, 1);
}

TEST_F(SplitterTest, AContainerBelowTheMinimumsGivesWayFromTheSecondPaneThenSplitsTheRest) {
  showAndSplit(1500, 1500);
  // 150 pixels: neither pane can keep 100.
  designertest::TraceCapture trace;
  // The trace capture already exists here, because the message it must catch is written while the
  // resize is handled.
  container_->resize(400, 150);
  test::processEvents();
  EXPECT_NE(std::find(trace.texts.begin(), trace.texts.end(), "Splitter sized below minimums"), trace.texts.end());
  // Halved in twips and only then turned into pixels, so the rounding comes last. With a frame of
  // 4 pixels and 15 twips to the pixel, 2250 less 60 is 2190, half of it 1095, which gives 73
  // pixels.
  const int half = (150 * tppY() - thickness() * tppY()) / 2 / tppY();
  EXPECT_EQ(pane1_->geometry(), QRect(0, 0, 400, half));
  EXPECT_EQ(bar_->y(), half);
  EXPECT_EQ(pane2_->height(), half);
}

TEST_F(SplitterTest, AVerticalBarSplitsLeftAndRight) {
  // The orientation is set before the handler is created, so that the first layout already splits
  // left and right. From then on Left gives the bar's place, as Top does for a horizontal one.
  bar_->setOrientation(esoVertical);
  bar_->setLeft(static_cast<float>(120 * twipsPerPixelX()));
  showAndSplit(600, 600);
  EXPECT_EQ(bar_->cursor().shape(), Qt::SplitHCursor);
  EXPECT_EQ(bar_->geometry(), QRect(120, 0, systemMetric(SM_CXFRAME), 400));
  EXPECT_EQ(pane1_->geometry(), QRect(0, 0, 120, 400));
  EXPECT_EQ(pane2_->geometry().left(), 120 + systemMetric(SM_CXFRAME));
}

TEST(SplitterProperties, DefaultsAreNotWrittenAndReadingAppliesTheOrientation) {
  QWidget container;
  ctlSplitter bar(&container);
  PropertyBag bag;
  bar.WriteProperties(bag);
  // A property that still has its default leaves no entry in the bag, so reading it back must
  // supply the same default.
  EXPECT_FALSE(bag.contains("Orientation"));
  EXPECT_FALSE(bag.contains("BorderSize"));
  EXPECT_FALSE(bag.contains("ShowShadow"));
  EXPECT_EQ(bar.cursor().shape(), Qt::SplitVCursor);

  PropertyBag stored;
  // Stored under a lower-case name, yet found as Orientation below: the bag ignores letter case.
  // The last argument is the default, and the value is kept because it differs.
  stored.WriteProperty("orientation", esoVertical, esoHorizontal);
  stored.WriteProperty("BorderSize", 120, 0);
  stored.WriteProperty("ShowShadow", false, true);
  bar.ReadProperties(stored);
  EXPECT_EQ(bar.Orientation(), esoVertical);
  EXPECT_EQ(bar.BorderSize(), 120);
  EXPECT_FALSE(bar.ShowShadow());
  // Reading the orientation also changes the bar itself, both its thickness and its cursor,
  // without a handler being present.
  EXPECT_EQ(bar.width(), systemMetric(SM_CXFRAME));
  EXPECT_EQ(bar.cursor().shape(), Qt::SplitHCursor);
}

}  // namespace
