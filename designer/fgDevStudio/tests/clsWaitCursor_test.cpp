/*
 * Checks that a clsWaitCursor puts back the screen pointer that was set before it, whether its
 * scope ends normally, by an exception or after an early Restore. The pointer is application-wide
 * state, so each test first sets the one it expects to find again and leaves the default behind at
 * its end.
 */
#include "shell/clsWaitCursor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <stdexcept>

#include "platform/cursor.h"
#include "platform/qtapplication.h"

using namespace platform;

TEST(WaitCursor, ThePointerOfItsMakingComesBackWhicheverWayTheProcedureEnds) {
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kHourglass));
  {
    clsWaitCursor wait;
    wait.SetCursor(mousepointer::kDefault);
    // The default pointer stands for no Qt override cursor, hence null here and not an arrow.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
  EXPECT_EQ(screenMousePointer(), mousepointer::kHourglass);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

  ASSERT_TRUE(setScreenMousePointer(mousepointer::kDefault));
  try {
    clsWaitCursor wait;
    wait.SetCursor(mousepointer::kHourglass);
    // Unwinding destroys wait before the handler is entered, so the checks below see the pointer
    // already restored.
    throw std::runtime_error("a failing command");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(screenMousePointer(), mousepointer::kDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WaitCursor, OneThatIsNeverSetChangesNothingAndRestoreComesEarly) {
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kArrowQuestion));
  {
    clsWaitCursor untouched;
  }
  EXPECT_EQ(screenMousePointer(), mousepointer::kArrowQuestion);
  {
    clsWaitCursor wait;
    wait.SetCursor(mousepointer::kHourglass);
    wait.Restore();
    EXPECT_EQ(screenMousePointer(), mousepointer::kArrowQuestion);
  }
  ASSERT_TRUE(setScreenMousePointer(mousepointer::kDefault));
}
