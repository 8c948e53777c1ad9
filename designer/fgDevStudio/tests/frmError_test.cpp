/*
 * Checks the error dialog in two layers: a plain state object that works out picture numbers,
 * captions and heights without a display, then the dialog itself offscreen, together with the
 * numbered message boxes. A dialog test queues its action in user_->formActions before calling
 * Display, because the action runs while the form is up and Display returns afterwards. What the
 * action sees is carried out in captured locals. The scripted user also records window titles,
 * beeps and boxes, which are checked once the call is back.
 */
#include "forms/frmError.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "designer_fixture.h"
#include "platform/cursor.h"
#include "forms/frmErrorState.h"
#include "platform/qtapplication.h"
#include "platform/window.h"
#include "shell/modAppUtility.h"

namespace {

namespace mb = platform::msgbox;

// ---- without a display

TEST(frmErrorState, PictureOfEachMessageType) {
  // Types 1 to 3 have a picture number; the values next to that range, 0 and 4, and a negative one
  // give 0 for no picture.
  const std::pair<int32_t, int32_t> pictures[] = {{1, 145}, {2, 144}, {3, 142}, {0, 0}, {4, 0}, {-1, 0}};
  for (const auto& [type, picture] : pictures) EXPECT_EQ(frmErrorState::PictureOf(type), picture) << type;
}

TEST(frmErrorState, EveryDisplayStartsCollapsedAtTheSeparatorLine) {
  frmErrorState state;
  // Client 4620 twips: collapsing leaves the client area ending at the line (1850).
  EXPECT_EQ(state.BeginDisplay(4620, 4620), 1850);
  EXPECT_TRUE(state.DetailsCollapsed());
  EXPECT_EQ(state.DetailsCaption(), "   &Details >>");
  EXPECT_EQ(state.ToggleDetails(1850), 4620);
  EXPECT_FALSE(state.DetailsCollapsed());
  EXPECT_EQ(state.DetailsCaption(), "   &Details <<");
  // With a frame around the client area the frame stays: full height 4920, client 4620.
  frmErrorState framed;
  // The frame is 4920 - 4620 = 300 twips, so collapsing the client area to 1850 needs a form
  // height of 1850 + 300 = 2150.
  EXPECT_EQ(framed.BeginDisplay(4920, 4620), 2150);
  EXPECT_EQ(framed.FullHeight(), 4920);
  // The user left it open; the next display starts collapsed again.
  EXPECT_EQ(framed.ToggleDetails(1850), 4920);
  // The same full heights are passed again, and the result must not depend on the unfolded state
  // left by the toggle above.
  EXPECT_EQ(framed.BeginDisplay(4920, 4620), 2150);
  EXPECT_TRUE(framed.DetailsCollapsed());
}

// ---- the dialog, offscreen

class ErrorDialog : public designertest::ScriptedUser {
 protected:
  // The division drops the remainder: at 15 twips to a pixel, 1850 gives 123 and 4620 gives 308.
  static int px(int32_t twips) { return twips / platform::twipsPerPixelY(); }
  static void shoot(QWidget& form, const char* name) {
    form.grab().save(QString::fromStdString(platform::test::artifactFolder() + "/" + name));
  }
  static frmError& asError(QDialog& form) {
    auto* error = dynamic_cast<frmError*>(&form);
    EXPECT_NE(error, nullptr);
    return *error;
  }
};

TEST_F(ErrorDialog, ShowsTheMessageCollapsedAndUnfoldsTheDetails) {
  // Set at the very end of the action. Without it the test would pass with nothing checked if the
  // dialog never came up.
  bool checked = false;
  user_->formActions.push_back([&](QDialog& form) {
    frmError& error = asError(form);
    EXPECT_EQ(form.windowTitle(), "Fieldgate Error");
    EXPECT_EQ(error.lblError->text(), "Unknown error occurred.");
    EXPECT_EQ(error.cmdDetails->text(), "   &Details >>");
    EXPECT_EQ(form.width(), 5940 / platform::twipsPerPixelX());
    EXPECT_EQ(form.height(), px(1850));
    // Collapsing only shortens the form. The details box keeps its place and is cut off by the
    // lower edge.
    EXPECT_GE(error.rtfDetails->y(), form.height()) << "the details lie below the client area";
    EXPECT_FALSE(error.imgErrorType->pixmap().isNull());
    EXPECT_TRUE(error.cmdOK->isDefault());
    shoot(form, "frmError_collapsed.png");

    QTest::mouseClick(error.cmdDetails, Qt::LeftButton);
    EXPECT_EQ(form.height(), px(4620));
    EXPECT_EQ(error.cmdDetails->text(), "   &Details <<");
    EXPECT_EQ(error.rtfDetails->toPlainText(), "Saving the model: the disk is full");
    EXPECT_LE(error.rtfDetails->geometry().bottom(), form.height());
    shoot(form, "frmError_expanded.png");

    QTest::mouseClick(error.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    checked = true;
  });
  // The number 1024 is looked up in the string table and gives the message checked above;
  // DisplayNoResource, used below, takes the message text itself.
  frmError::Display(1, 1024, "Saving the model: the disk is full");
  EXPECT_TRUE(checked);
  EXPECT_EQ(user_->forms, std::vector<std::string>{"Fieldgate Error"});
}

TEST_F(ErrorDialog, TwoDisplaysInARowEachStartCollapsed) {
  int collapsedStarts = 0;
  auto openAndLeaveUnfolded = [&](QDialog& form) {
    frmError& error = asError(form);
    // Height and state are checked together, so a dialog whose state was reset but whose window
    // kept its unfolded size is not counted.
    if (form.height() == px(1850) && error.State().DetailsCollapsed()) ++collapsedStarts;
    QTest::mouseClick(error.cmdDetails, Qt::LeftButton);
    // Enter takes the default button, also while the details have the focus.
    error.rtfDetails->setFocus();
    QTest::keyClick(&form, Qt::Key_Return);
  };
  // Both copies of the action count in the same variable. The first leaves the dialog unfolded,
  // which makes the second display a real test of the reset.
  user_->formActions = {openAndLeaveUnfolded, openAndLeaveUnfolded};
  frmError::DisplayNoResource(2, "First", "");
  frmError::DisplayNoResource(3, "Second", "more");
  EXPECT_EQ(collapsedStarts, 2);
}

TEST_F(ErrorDialog, AnEmptyDetailsTextUnfoldsToAnEmptyBox) {
  user_->formActions.push_back([&](QDialog& form) {
    frmError& error = asError(form);
    QTest::mouseClick(error.cmdDetails, Qt::LeftButton);
    EXPECT_TRUE(error.rtfDetails->toPlainText().isEmpty());
    EXPECT_EQ(form.height(), px(4620));
    // Esc closes, caught before the control with the focus.
    error.rtfDetails->setFocus();
    QTest::keyClick(error.rtfDetails, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
  });
  frmError::DisplayNoResource(1, "Nothing more to say", "");
  // The queue is empty only if the dialog appeared and took the action, so the checks inside it
  // did run.
  EXPECT_TRUE(user_->formActions.empty());
}

TEST_F(ErrorDialog, OtherMessageTypesKeepTheDialogsOwnPicture) {
  bool blank = false;
  user_->formActions.push_back([&](QDialog& form) { blank = asError(form).imgErrorType->pixmap().isNull(); });
  frmError::DisplayNoResource(7, "No picture", "");
  EXPECT_TRUE(blank);
}

TEST_F(ErrorDialog, TheCallersHourglassIsAnArrowWhileTheDialogShows) {
  ASSERT_TRUE(platform::setScreenMousePointer(platform::mousepointer::kHourglass));
  // Starts as the wait cursor, so the check fails if the action never runs.
  Qt::CursorShape during = Qt::WaitCursor;
  user_->formActions.push_back([&](QDialog&) {
    // No override cursor at all also counts as an arrow, since the form then shows its ordinary
    // cursor.
    during = QApplication::overrideCursor() == nullptr ? Qt::ArrowCursor : QApplication::overrideCursor()->shape();
  });
  frmError::DisplayNoResource(1, "Busy", "");
  EXPECT_EQ(during, Qt::ArrowCursor);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Going back to the default must remove the last override. One left over from the dialog would
  // still be found by the next check, and later tests would inherit it.
  platform::setScreenMousePointer(platform::mousepointer::kDefault);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ErrorDialog, OwnedByTheActiveFormAndBeepsWhenActivated) {
  QWidget owner;
  owner.show();
  owner.activateWindow();
  // Activation arrives through the event loop, and the dialog takes the form that is active at the
  // moment of the call as its owner.
  ASSERT_TRUE(platform::test::waitUntil([&] { return QApplication::activeWindow() == &owner; }));
  QWidget* parent = nullptr;
  user_->formActions.push_back([&](QDialog& form) {
    parent = form.parentWidget();
    form.activateWindow();
    // Keeps handling events until the dialog is active, because the beep belongs to its
    // activation.
    platform::test::waitUntil([&] { return QApplication::activeWindow() == &form; });
  });
  frmError::DisplayNoResource(1, "Owned", "");
  EXPECT_EQ(parent, &owner);
  ASSERT_FALSE(user_->beeps.empty());
  EXPECT_EQ(user_->beeps[0], mb::MB_ICONEXCLAMATION);
}

TEST_F(ErrorDialog, AStringTheTableLacksFailsBeforeAnythingShows) {
  // The text is fetched before the form is shown, so an unknown number ends in an exception and
  // leaves no window behind.
  EXPECT_THROW(frmError::Display(1, 9999, "details"), modResources::ResourceError);
  EXPECT_TRUE(user_->forms.empty());
}

// ---- numbered message boxes

TEST_F(ErrorDialog, ResMsgBoxAsksWithTheStringAndTheProgramsTitle) {
  // One answer is queued for two boxes: the first takes it, and the second has to manage without.
  user_->answers = {mb::IDYES};
  EXPECT_EQ(modAppUtility::ResMsgBox(2068, mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION), mb::IDYES);
  // No answer scripted: the box is closed, which cancels it.
  EXPECT_EQ(modAppUtility::ResMsgBox(2057, mb::MB_YESNO | mb::MB_ICONEXCLAMATION), mb::IDNO);
  ASSERT_EQ(user_->boxes.size(), 2u);
  EXPECT_EQ(user_->boxes[0].text, "Save changes before running?");
  EXPECT_EQ(user_->boxes[0].caption, "Fieldgate Developer Studio");
  EXPECT_EQ(user_->boxes[0].style, mb::MB_YESNOCANCEL | mb::MB_ICONQUESTION);
  EXPECT_EQ(user_->boxes[1].text, "Continue anyway?");
  EXPECT_THROW(modAppUtility::ResMsgBox(9999, mb::MB_OK), modResources::ResourceError);
  // Still two: the unknown number threw before a third box could be asked for.
  EXPECT_EQ(user_->boxes.size(), 2u);
}

}  // namespace
