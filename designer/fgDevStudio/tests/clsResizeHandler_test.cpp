// The resize handler keeps a form's controls in place through real resizes of the window.
#include "shell/clsResizeHandler.h"

#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "platform/qtapplication.h"
#include "designer_fixture.h"
#include "subclasser_fixture.h"

using namespace platform;

namespace {

// A real window with a button, a frame and two controls inside the frame is resized, and the
// handler must move or size each control by the rule registered for it. Rules are given first,
// then the handler is attached to the window handle, and from there it works off the window's
// messages. The helpers therefore wait for the new size and run the pending events before any
// geometry is compared. The handlers are locals of the tests and end before the form does, except
// where the form is destroyed on purpose.
class ResizeHandlerTest : public SubClasserFixture {
 protected:
  void SetUp() override {
    SubClasserFixture::SetUp();
    form_ = std::make_unique<QWidget>();
    form_->setObjectName("frmTest");
    form_->setGeometry(100, 100, 400, 300);
    button_ = new QPushButton("OK", form_.get());
    button_->setGeometry(300, 250, 80, 30);
    frame_ = new QFrame(form_.get());
    frame_->setFrameStyle(QFrame::Box);
    frame_->setGeometry(10, 10, 200, 150);
    combo_ = new QComboBox(frame_);
    combo_->setGeometry(5, 5, 100, combo_->sizeHint().height());
    filler_ = new QWidget(frame_);
    filler_->setGeometry(20, 40, 50, 50);
  }
  // The form and its children go first, while the base fixture is still set up.
  void TearDown() override {
    form_.reset();
    SubClasserFixture::TearDown();
  }

  void showForm() {
    form_->show();
    ASSERT_TRUE(test::waitUntil([&] { return form_->isVisible(); }));
    test::processEvents();
  }
  // Resizes the form as the user would and lets the messages run.
  void resizeForm(int width, int height) {
    form_->resize(width, height);
    ASSERT_TRUE(test::waitUntil([&] { return form_->size() == QSize(width, height); }));
    test::processEvents();
  }

  // Owns the controls below through Qt's parent relation; their pointers dangle once it's reset.
  std::unique_ptr<QWidget> form_;
  QPushButton* button_ = nullptr;
  QFrame* frame_ = nullptr;
  QComboBox* combo_ = nullptr;
  QWidget* filler_ = nullptr;
};

TEST_F(ResizeHandlerTest, ControlsFollowTheirRulesAndComeBackWhenTheFormShrinksBack) {
  showForm();
  clsResizeHandler handler;
  handler.ControlBehaviour(button_, ecbMoveBoth);
  handler.ControlBehaviour(frame_, ecbSizeBoth);
  handler.Attach(windowHandle(form_.get()));
  ASSERT_EQ(handler.attachedWindow(), windowHandle(form_.get()));

  // 300 twips across and down, at 15 twips per pixel.
  const int step = 300 / twipsPerPixelX();
  // At 15 twips per pixel the step is 20, so the form grows to 420 by 320 and the button moves
  // from 300, 250 to 320, 270.
  resizeForm(400 + step, 300 + step);
  EXPECT_EQ(button_->geometry(), QRect(300 + step, 250 + step, 80, 30));
  EXPECT_EQ(frame_->geometry(), QRect(10, 10, 200 + step, 150 + step));

  // Going back must restore the exact start, with no drift from the first resize.
  resizeForm(400, 300);
  EXPECT_EQ(button_->geometry(), QRect(300, 250, 80, 30));
  EXPECT_EQ(frame_->geometry(), QRect(10, 10, 200, 150));
}

TEST_F(ResizeHandlerTest, InnerContainersFillTheirComboBoxesKeepTheirHeightAndSizesStopAtZero) {
  showForm();
  clsResizeHandler forForm;
  forForm.ControlBehaviour(frame_, ecbSizeBoth);
  forForm.Attach(windowHandle(form_.get()));
  // A second handler on the frame itself. It's driven by the resize that the form's handler
  // causes, so one change of the form passes through both.
  clsResizeHandler forFrame;
  forFrame.ControlBehaviour(filler_, ecbFillBoth);
  forFrame.ControlBehaviour(combo_, ecbSizeBoth);
  forFrame.Attach(windowHandle(frame_));
  const int comboHeight = combo_->height();

  // 60 wider and 40 higher. The frame passes the 60 on, so the combo box goes from 100 to 160 but
  // keeps its height. The filler keeps its corner at 20, 40 and reaches to the inner edge.
  resizeForm(460, 340);
  const QRect inner = frame_->contentsRect();
  EXPECT_EQ(filler_->geometry(), QRect(20, 40, inner.width() - 20, inner.height() - 40));
  EXPECT_EQ(combo_->geometry(), QRect(5, 5, 160, comboHeight));

  // Far too small: what would be negative is 0.
  resizeForm(30, 30);
  // The form is 370 narrower than at the start, so the frame's width would be 200 - 370 = -170.
  EXPECT_EQ(frame_->geometry().size(), QSize(0, 0));
  EXPECT_EQ(filler_->geometry().size(), QSize(0, 0));
  EXPECT_EQ(combo_->geometry().height(), comboHeight);
}

TEST_F(ResizeHandlerTest, AControlRegisteredTwiceGetsBothRules) {
  showForm();
  clsResizeHandler handler;
  handler.ControlBehaviour(button_, ecbMoveHorizontal);
  // Added to the first rule, not in place of it: 50 more in width moves x from 300 to 350, and 20
  // more in height makes 30 into 50.
  handler.ControlBehaviour(button_, ecbSizeHeight);
  button_->setObjectName("cmdOK");
  handler.ControlBehaviour(button_, 42);  // unknown: traced, nothing changes
  handler.Attach(windowHandle(form_.get()));
  // Begins after attaching, so it holds only what the resize traces: one text, with the object
  // name set above.
  designertest::TraceCapture trace;
  resizeForm(450, 320);
  EXPECT_EQ(button_->geometry(), QRect(350, 250, 80, 50));
  EXPECT_EQ(trace.texts, std::vector<std::string>{"Unknown behaviour for: cmdOK"});
}

TEST_F(ResizeHandlerTest, TheMinimumSizeHoldsOnlyWhileOneIsSet) {
  clsResizeHandler unbounded;
  unbounded.Attach(windowHandle(form_.get()));
  showForm();
  EXPECT_EQ(form_->minimumSize(), QSize(0, 0));
  // Releases the window so that the next handler can be attached to it.
  unbounded.Detach();
  form_->hide();

  clsResizeHandler bounded;
  bounded.setMinContainerWidth(5000);
  bounded.setMinContainerHeight(5000);
  // 5000 twips at 15 per pixel are 333 whole pixels, which read back as 4995.
  EXPECT_EQ(bounded.MinContainerWidth(), 5000 / twipsPerPixelX() * twipsPerPixelX());
  bounded.Attach(windowHandle(form_.get()));
  showForm();
  const QSize least(5000 / twipsPerPixelX(), 5000 / twipsPerPixelY());
  EXPECT_EQ(form_->minimumSize(), least);
  // Asks for less than the minimum; the window must not follow.
  form_->resize(100, 100);
  test::processEvents();
  EXPECT_GE(form_->width(), least.width());
  EXPECT_GE(form_->height(), least.height());
}

TEST(ResizeHandlerUnits, MinimumsAreKeptInWholePixels) {
  clsResizeHandler handler;
  handler.setMinContainerWidth(5000);
  // Less than one pixel at 15 twips, so it reads back as 0.
  handler.setMinContainerHeight(14);
  // 333 whole pixels at 15 twips per pixel.
  EXPECT_EQ(handler.MinContainerWidth(), (5000 / twipsPerPixelX()) * twipsPerPixelX());
  EXPECT_EQ(handler.MinContainerHeight(), (14 / twipsPerPixelY()) * twipsPerPixelY());
  // The fixed number holds only at this screen scale.
  if (twipsPerPixelX() == 15) {
    EXPECT_EQ(handler.MinContainerWidth(), 4995);
  }
}

TEST_F(ResizeHandlerTest, TheWindowsEndDetachesAndSizeMovesAreReported) {
  clsResizeHandler handler;
  int entered = 0, exited = 0;
  handler.EnterSizeMove = [&] { ++entered; };
  handler.ExitSizeMove = [&] { ++exited; };
  handler.Attach(windowHandle(form_.get()));
  showForm();
  resizeForm(420, 320);
  // The end of the resize may be reported late, so it's awaited before the two counts are
  // compared.
  EXPECT_TRUE(test::waitUntil([&] { return exited > 0; }));
  EXPECT_EQ(entered, exited);
  // Destroys the window while the handler is still attached; the handler must let go by itself and
  // report no window.
  form_.reset();
  EXPECT_EQ(handler.attachedWindow(), 0);
}

}  // namespace
