// Mouse pointers, the cursor's confinement and the system's sizes.
#include "platform/cursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <memory>

#include "platform/qtapplication.h"
#include "platform/systemmetrics.h"

namespace {

using namespace platform;

// Covers 0 to 15 except 4, and 99, which gives the arrow when no image is passed. 0 and 1 share
// the arrow, 5 and 15 the four-way shape.
TEST(MousePointers, EveryNumberOfTheRunTimeHasItsShape) {
  struct Case {
    int32_t pointer;
    Qt::CursorShape shape;
  } cases[] = {
      {0, Qt::ArrowCursor},          {1, Qt::ArrowCursor},       {2, Qt::CrossCursor},     {3, Qt::IBeamCursor},
      {5, Qt::SizeAllCursor},        {6, Qt::SizeBDiagCursor},   {7, Qt::SizeVerCursor},   {8, Qt::SizeFDiagCursor},
      {9, Qt::SizeHorCursor},        {10, Qt::UpArrowCursor},    {11, Qt::WaitCursor},     {12, Qt::ForbiddenCursor},
      {13, Qt::BusyCursor},          {14, Qt::WhatsThisCursor},  {15, Qt::SizeAllCursor},  {99, Qt::ArrowCursor},
  };
  for (const Case& c : cases) {
    QCursor cursor;
    ASSERT_TRUE(cursorOfPointer(c.pointer, nullptr, &cursor)) << c.pointer;
    EXPECT_EQ(cursor.shape(), c.shape) << c.pointer;
  }
  for (int32_t unknown : {-1, 16, 98, 100}) {
    // Starts as a cross because a default cursor is an arrow: a refused call that wrote an arrow
    // into it would otherwise go unnoticed.
    QCursor cursor(Qt::CrossCursor);
    EXPECT_FALSE(cursorOfPointer(unknown, nullptr, &cursor)) << unknown;
    EXPECT_EQ(cursor.shape(), Qt::CrossCursor);
  }
}

TEST(MousePointers, ACustomPointerIsTheIconWithItsHotSpotInTheMiddle) {
  QImage icon(32, 24, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  QCursor cursor;
  ASSERT_TRUE(cursorOfPointer(mousepointer::kCustom, &icon, &cursor));
  EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
  // Half of each side: 32 / 2 = 16 and 24 / 2 = 12. The sides differ so that swapped axes would
  // show.
  EXPECT_EQ(cursor.hotSpot(), QPoint(16, 12));
  EXPECT_EQ(cursor.pixmap().size(), QSize(32, 24));
}

TEST(MousePointers, AWindowKeepsItsPointerAndTheDefaultGivesBackItsOwn) {
  QWidget form;
  auto* widget = new QWidget(&form);
  WindowHandle window = windowHandle(widget);
  ASSERT_TRUE(setWindowMousePointer(window, mousepointer::kNoDrop));
  EXPECT_EQ(widget->cursor().shape(), Qt::ForbiddenCursor);
  EXPECT_EQ(windowMousePointer(window), mousepointer::kNoDrop);
  // A refused number must leave the earlier pointer in force, both on the widget's record and in
  // what is reported.
  EXPECT_FALSE(setWindowMousePointer(window, 42));
  EXPECT_EQ(windowMousePointer(window), mousepointer::kNoDrop);
  ASSERT_TRUE(setWindowMousePointer(window, mousepointer::kDefault));
  // The attribute tells an unset cursor from one set to the arrow. Without it the widget takes its
  // parent's cursor again.
  EXPECT_FALSE(widget->testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(windowMousePointer(window), mousepointer::kDefault);
  EXPECT_FALSE(setWindowMousePointer(0, mousepointer::kCross));
}

// Qt keeps override cursors on a stack, so pushing one for each call would need as many restores.
// The test sets three pointers and expects a single default to leave the stack empty. The override
// belongs to the whole application, so it has to be gone again before other tests run.
TEST(MousePointers, TheApplicationsPointerStandsOverEveryWindowUntilItIsTheDefault) {
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kHourglass));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Setting it again replaces it: one default undoes any number of changes.
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kArrowHourglass));
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kHourglass));
  EXPECT_EQ(screenMousePointer(), mousepointer::kHourglass);
  EXPECT_FALSE(setScreenMousePointer(-5));
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kDefault));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // With no override left, asking for the default still succeeds and changes nothing.
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kDefault));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(CursorClip, TheCursorStaysInsideTheRectangleUntilItIsFreed) {
  auto widget = std::make_unique<QWidget>();
  widget->setGeometry(0, 0, 400, 300);
  widget->show();
  ASSERT_TRUE(test::waitUntil([&] { return widget->isVisible(); }));
  // A known start to the left of and above the rectangle used below. The wait is needed because
  // the window system may move the pointer with a delay.
  QCursor::setPos(5, 5);
  ASSERT_TRUE(test::waitUntil([] { return QCursor::pos() == QPoint(5, 5); }));

  // Left, top, right, bottom. From (5, 5) the nearest inside point is the corner (50, 40); from
  // (300, 250) it is (149, 139), one less than right and bottom.
  Rect area{50, 40, 150, 140};
  ASSERT_TRUE(clipCursor(&area));
  EXPECT_EQ(cursorClip(), area);
  // A cursor outside is brought in at once, to the nearest inside point.
  EXPECT_TRUE(test::waitUntil([] { return QCursor::pos() == QPoint(50, 40); }));

  // A move out of the rectangle ends at its edge (right and bottom are outside).
  QMouseEvent move(QEvent::MouseMove, QPointF(300, 250), QPointF(300, 250), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCursor::setPos(300, 250);
  // Sent by hand so that the move reaches the application even where the platform delivers none
  // for setPos.
  QApplication::sendEvent(widget.get(), &move);
  EXPECT_TRUE(test::waitUntil([] { return QCursor::pos() == QPoint(149, 139); }));

  // Null lifts the confinement, and the clip then reads as an empty rectangle.
  ASSERT_TRUE(clipCursor(nullptr));
  EXPECT_TRUE(cursorClip().empty());
  QCursor::setPos(300, 250);
  QApplication::sendEvent(widget.get(), &move);
  // Lets pending events run first, so that a late pull back into the old rectangle would show in
  // the position read next.
  test::processEvents();
  EXPECT_EQ(QCursor::pos(), QPoint(300, 250));
}

// Expected values are read from the same Qt sources, so the test holds on any screen and style.
// The frame's thickness depends on the style and is checked just for being positive and equal both
// ways.
TEST(SystemMetrics, SizesComeFromTheScreenAndTheStyle) {
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(systemMetric(SM_CXSCREEN), screen->geometry().width());
  EXPECT_EQ(systemMetric(SM_CYSCREEN), screen->geometry().height());
  EXPECT_EQ(systemMetric(SM_CXBORDER), 1);
  EXPECT_EQ(systemMetric(SM_CYBORDER), 1);
  EXPECT_GT(systemMetric(SM_CXFRAME), 0);
  EXPECT_EQ(systemMetric(SM_CXFRAME), systemMetric(SM_CYFRAME));
  EXPECT_EQ(systemMetric(SM_CXVSCROLL), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  EXPECT_EQ(systemMetric(SM_CXDRAG), QApplication::startDragDistance());
  EXPECT_EQ(systemMetric(12345), 0);
}

}  // namespace
