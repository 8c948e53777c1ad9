// Window centring on real widgets (offscreen): over a visible parent, on the work area when the
// parent is minimised, against the area's edges, and a child inside its parent's client area.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

#include "centerWindow.h"
#include "platform/qtapplication.h"
#include "platform/window.h"

namespace {

QRect workArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(CenterWindowTest, TopLevelOverItsParentOrTheWorkArea) {
  platform::test::processEvents();
  const QRect area = workArea();
  auto owner = std::make_unique<QWidget>();
  owner->setGeometry(area.left() + 10, area.top() + 10, 300, 200);
  owner->show();
  auto dialog = std::make_unique<QWidget>();
  dialog->resize(100, 50);
  const int32_t dialogHandle = platform::windowHandle(dialog.get());
  const int32_t ownerHandle = platform::windowHandle(owner.get());
  ASSERT_TRUE(centerWindow(dialogHandle, ownerHandle));
  const QRect frame = owner->frameGeometry();
  const int width = dialog->frameGeometry().width();
  EXPECT_EQ(dialog->frameGeometry().left(), (frame.left() + frame.left() + frame.width()) / 2 - width / 2);
  owner->showMinimized();
  ASSERT_TRUE(platform::test::waitUntil([&] { return owner->isMinimized(); }));
  ASSERT_TRUE(centerWindow(dialogHandle, ownerHandle));
  EXPECT_EQ(dialog->frameGeometry().left(), (area.left() + area.left() + area.width()) / 2 - width / 2);
  // Larger than the work area: at its left and top edges.
  dialog->resize(area.width() + 100, area.height() + 100);
  ASSERT_TRUE(centerWindow(dialogHandle, 0));
  EXPECT_EQ(dialog->frameGeometry().topLeft(), area.topLeft());
  EXPECT_FALSE(centerWindow(0, 0));
}

TEST(CenterWindowTest, ChildInsideItsParent) {
  auto parent = std::make_unique<QWidget>();
  parent->resize(400, 300);
  auto* child = new QWidget(parent.get());
  child->resize(100, 60);
  ASSERT_TRUE(centerWindow(platform::windowHandle(child), 0));
  EXPECT_EQ(child->pos(), QPoint(150, 120));
  child->resize(500, 60);
  ASSERT_TRUE(centerWindow(platform::windowHandle(child), 0));
  EXPECT_EQ(child->pos().x(), 0);
}

}  // namespace
