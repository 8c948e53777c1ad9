// The loaded forms: load order, leaving on unload or when the window goes, the exact-name test
// and showing every form.
#include "shell/Forms.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include "platform/qtapplication.h"
#include "shell/modUtility.h"

namespace {

QWidget* form(const char* name) {
  auto* widget = new QWidget;
  widget->setObjectName(name);
  return widget;
}

class FormsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (Forms::Count() > 0) delete Forms::Item(0);
  }
};

TEST_F(FormsTest, KeepLoadOrderAndLeaveWhenUnloadedOrGone) {
  QWidget* main = form("frmMain");
  QWidget* dynamos = form("frmDynamoManager");
  QWidget* scripts = form("frmScriptManager");
  Forms::Load(*main);
  Forms::Load(*dynamos);
  Forms::Load(*scripts);
  Forms::Load(*dynamos);  // already loaded: keeps its place
  ASSERT_EQ(Forms::Count(), 3);
  EXPECT_EQ(Forms::Item(0), main);
  EXPECT_EQ(Forms::Item(1), dynamos);
  EXPECT_EQ(Forms::Item(2), scripts);
  EXPECT_EQ(Forms::Item(3), nullptr);
  EXPECT_EQ(Forms::Item(-1), nullptr);

  QPointer<QWidget> unloaded = dynamos;
  Forms::Unload(*dynamos);
  EXPECT_EQ(Forms::Count(), 2);
  EXPECT_EQ(Forms::Item(1), scripts);
  // The window goes once the event loop runs the deferred deletions.
  EXPECT_NE(unloaded, nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(unloaded, nullptr);

  // A form whose window goes by other means leaves too.
  delete scripts;
  EXPECT_EQ(Forms::Count(), 1);
  EXPECT_EQ(Forms::Item(0), main);
}

TEST_F(FormsTest, IsFormLoadedComparesTheNameExactly) {
  Forms::Load(*form("frmDynamoManager"));
  EXPECT_TRUE(modUtility::IsFormLoaded("frmDynamoManager"));
  EXPECT_FALSE(modUtility::IsFormLoaded("frmdynamomanager"));
  EXPECT_FALSE(modUtility::IsFormLoaded("frmDynamo"));
  EXPECT_FALSE(modUtility::IsFormLoaded("frmScriptManager"));
  EXPECT_FALSE(modUtility::IsFormLoaded(""));
}

TEST_F(FormsTest, SetVisibleShowsAndHidesEveryLoadedForm) {
  QWidget* first = form("frmMain");
  QWidget* second = form("frmAppVerify");
  QWidget* notLoaded = form("frmOptions");
  Forms::Load(*first);
  Forms::Load(*second);
  Forms::SetVisible(true);
  EXPECT_TRUE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  EXPECT_FALSE(notLoaded->isVisible());
  Forms::SetVisible(false);
  EXPECT_FALSE(first->isVisible());
  EXPECT_FALSE(second->isVisible());
  delete notLoaded;
}

}  // namespace
