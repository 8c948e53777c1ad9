// A window's own device context: one handle per window, of its own kind, ending with the window.
#include "platform/devicecontext.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <memory>

#include "platform/qtapplication.h"

namespace {

using namespace platform;

TEST(DeviceContext, AWindowHasOneOwnDeviceContextUntilItEnds) {
  auto first = std::make_unique<QWidget>();
  QWidget second;
  const WindowHandle window = windowHandle(first.get());
  const DeviceContextHandle dc = windowDC(window);
  ASSERT_NE(dc, 0);
  EXPECT_EQ(windowDC(window), dc) << "the same on every call";
  EXPECT_EQ(windowFromDC(dc), window);
  EXPECT_NE(windowDC(windowHandle(&second)), dc);
  // A device context is no window, and a window handle (or one with its low bit set) no device context.
  EXPECT_FALSE(isWindow(dc));
  EXPECT_EQ(windowFromDC(window), 0);
  EXPECT_EQ(windowFromDC(window | 1), 0);
  first.reset();
  EXPECT_EQ(windowFromDC(dc), 0);
  EXPECT_EQ(windowDC(window), 0);
  EXPECT_EQ(windowDC(0), 0);
}

}  // namespace
