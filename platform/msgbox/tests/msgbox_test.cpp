/*
 * Checks the style functions against a table, then the free functions without a backend and with
 * the scripted one, and last the Qt backend with real message boxes. The Backends fixture clears
 * the process-wide backend after its tests, so no script leaks into the next one. The Qt tests
 * call their backend directly; since exec() blocks, they first arm onModal, whose timer acts on
 * the box from within its event loop.
 */
#include "platform/msgbox.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/qtapplication.h"
#include "platform/window.h"

using namespace platform::msgbox;

namespace {

// One style with what the four style functions must make of it, so that a change to one of them is
// checked against the same combinations as the others.
struct StyleCase {
  uint32_t style;
  std::vector<int32_t> buttons;
  Icon icon;
  int32_t defaultAnswer;
  int32_t cancelAnswer;
};

TEST(MessageBoxStyle, ButtonsIconDefaultAndCancelOfEachSet) {
  const StyleCase cases[] = {
      {MB_OK, {IDOK}, Icon::none, IDOK, IDOK},
      {MB_OKCANCEL | MB_ICONHAND, {IDOK, IDCANCEL}, Icon::error, IDOK, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, {IDABORT, IDRETRY, IDIGNORE}, Icon::none, IDIGNORE, IDABORT},
      {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, {IDYES, IDNO, IDCANCEL}, Icon::question, IDNO, IDCANCEL},
      {MB_YESNO | MB_ICONEXCLAMATION, {IDYES, IDNO}, Icon::warning, IDYES, IDNO},
      {MB_RETRYCANCEL | MB_ICONASTERISK | MB_DEFBUTTON2, {IDRETRY, IDCANCEL}, Icon::information, IDCANCEL, IDCANCEL},
      // A default past the set falls back to the first button; modality bits change nothing.
      {MB_YESNO | MB_DEFBUTTON3 | MB_TASKMODAL, {IDYES, IDNO}, Icon::none, IDYES, IDNO},
      // An unknown set is a box with OK alone.
      {0xE, {IDOK}, Icon::none, IDOK, IDOK},
  };
  for (const StyleCase& c : cases) {
    // Adds the style, as a decimal number, to a failure message; without it a failure in the loop
    // would not tell which row it came from.
    SCOPED_TRACE(c.style);
    EXPECT_EQ(buttonsOf(c.style), c.buttons);
    EXPECT_EQ(iconOf(c.style), c.icon);
    EXPECT_EQ(defaultAnswerOf(c.style), c.defaultAnswer);
    EXPECT_EQ(cancelAnswerOf(c.style), c.cancelAnswer);
  }
}

class Backends : public ::testing::Test {
 protected:
  void TearDown() override { setBackend(nullptr); }
};

TEST_F(Backends, WithoutBackendBoxesCancelAndFormsAreRejected) {
  EXPECT_EQ(messageBox({0, "Save?", "Designer", MB_YESNOCANCEL}), IDCANCEL);
  // With no backend the default button plays no part: MB_DEFBUTTON1 points at IDYES, yet the
  // answer is IDNO.
  EXPECT_EQ(messageBox({0, "Delete?", "Designer", MB_YESNO | MB_DEFBUTTON1}), IDNO);
  QDialog form;
  // Starts from Accepted so that the check proves runModal sets the result and does not just
  // return a fresh dialog's initial value.
  form.setResult(QDialog::Accepted);
  EXPECT_EQ(runModal(form), QDialog::Rejected);
  messageBeep(MB_ICONEXCLAMATION);  // nothing to hear, nothing to fail
}

TEST_F(Backends, ScriptedRecordsEveryBoxAndAnswersInTurn) {
  auto scripted = std::make_shared<ScriptedMessageBoxes>();
  // A single answer for two boxes: the first takes it, the second finds the queue empty.
  scripted->answers = {IDNO};
  setBackend(scripted);
  EXPECT_EQ(messageBox({7, "Overwrite?", "Fieldgate", MB_YESNO | MB_ICONQUESTION}), IDNO);
  // The queue is empty now: the box takes its cancelling answer.
  EXPECT_EQ(messageBox({0, "Save?", "Fieldgate", MB_YESNOCANCEL}), IDCANCEL);
  messageBeep(MB_ICONEXCLAMATION);
  // Both boxes are recorded, the one without a queued answer too. The size is asserted first
  // because the lines below index into the vector.
  ASSERT_EQ(scripted->boxes.size(), 2u);
  EXPECT_EQ(scripted->boxes[0].owner, 7);
  EXPECT_EQ(scripted->boxes[0].text, "Overwrite?");
  EXPECT_EQ(scripted->boxes[0].caption, "Fieldgate");
  EXPECT_EQ(scripted->boxes[0].style, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(scripted->beeps, std::vector<uint32_t>{MB_ICONEXCLAMATION});
}

TEST_F(Backends, ScriptedFormsRunTheActionOnTheShownForm) {
  auto scripted = std::make_shared<ScriptedMessageBoxes>();
  bool wasVisible = false;
  scripted->formActions.push_back([&](QDialog& form) {
    // Noted from inside the action, because accept() hides the form and its visibility can't be
    // checked afterwards.
    wasVisible = form.isVisible();
    form.accept();
  });
  scripted->formActions.push_back([](QDialog&) {});  // the user walks away: rejected
  setBackend(scripted);
  QDialog first;
  first.setWindowTitle("First");
  EXPECT_EQ(runModal(first), QDialog::Accepted);
  EXPECT_TRUE(wasVisible);
  EXPECT_FALSE(first.isVisible());
  QDialog second;
  second.setWindowTitle("Second");
  EXPECT_EQ(runModal(second), QDialog::Rejected);
  EXPECT_FALSE(second.isVisible());
  QDialog third;  // no action left
  EXPECT_EQ(runModal(third), QDialog::Rejected);
  // A form is recorded by its window title before any action is looked for, so the third appears
  // with its empty title though no action was left for it.
  EXPECT_EQ(scripted->forms, (std::vector<std::string>{"First", "Second", ""}));
}

// Acts on the next modal box from inside its event loop, as a user would.
void onModal(std::function<void(QMessageBox*)> act) {
  // Must be armed before the blocking call. The timer then ticks inside the box's own event loop.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // No message box is up yet; the timer keeps running and looks again at the next tick.
    if (!box) return;
    // Stopped before act runs, so a later tick cannot act on a second box.
    timer->stop();
    // Deferred, because the timer is still emitting the signal that runs this lambda; deleting it
    // at once would destroy the closure that holds act.
    timer->deleteLater();
    act(box);
  });
  timer->start(10);
}

TEST(QtMessageBoxes, ShowsTheSetWithItsDefaultAndAnswersTheButtonPressed) {
  QWidget owner;
  owner.show();
  platform::test::processEvents();
  QtMessageBoxes boxes;
  QStringList shown;
  QString defaultText;
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // The box lives on the stack of messageBox and is gone once that returns, so everything to be
  // checked is copied out here.
  onModal([&](QMessageBox* box) {
    for (QAbstractButton* button : box->buttons()) shown << button->text();
    defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
    title = box->windowTitle();
    text = box->text();
    icon = box->icon();
    box->grab().save(QString::fromStdString(platform::test::artifactFolder() + "/msgbox_yesnocancel.png"));
    // Clicks Yes although No is the default, so the answer must come from the pressed button and
    // not from the default one.
    box->button(QMessageBox::Yes)->click();
  });
  const int32_t answer = boxes.messageBox(
      {platform::windowHandle(&owner), "Save changes?", "Fieldgate Developer Studio",
       MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2});
  EXPECT_EQ(answer, IDYES);
  EXPECT_EQ(shown.size(), 3);
  // Compared loosely, since a button's text may carry a mnemonic mark such as "&No".
  EXPECT_TRUE(defaultText.contains("No", Qt::CaseInsensitive)) << defaultText.toStdString();
  EXPECT_EQ(title, "Fieldgate Developer Studio");
  EXPECT_EQ(text, "Save changes?");
  EXPECT_EQ(icon, QMessageBox::Question);
}

TEST(QtMessageBoxes, EscapeGivesTheCancellingAnswer) {
  QtMessageBoxes boxes;
  // reject() closes the box without a click on any button, so the answer has to be the cancelling
  // one of the set.
  onModal([](QMessageBox* box) { box->reject(); });
  EXPECT_EQ(boxes.messageBox({0, "Delete the page?", "Fieldgate", MB_YESNO}), IDNO);
  // A new timer is needed for each box, as the first one stopped itself after acting.
  onModal([](QMessageBox* box) { box->reject(); });
  EXPECT_EQ(boxes.messageBox({0, "Save?", "Fieldgate", MB_YESNOCANCEL}), IDCANCEL);
}

}  // namespace
