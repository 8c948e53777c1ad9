// The control's about box shown modally by ShowAboutBox, driven from a timer while it runs: its
// layout, the title animation, a click on the icon animating again, and closing in the middle of
// an animation ending the box at once. The finished box is kept as a PNG artifact.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "widget_fixture.h"
#include "platform/picturebox.h"
#include "platform/qtapplication.h"
#include "platform/window.h"

namespace {

using platform::PictureBox;

using graphtest::countOf;
using graphtest::rgbOf;

int pixels(int twips, int twipsPerPixel) { return (twips + twipsPerPixel / 2) / twipsPerPixel; }

// Steps run one after the other from a timer while the box's modal loop runs; a step returns
// true when it is done. Any step not done by the deadline closes the box and fails the test.
class Script {
 public:
  using Step = std::function<bool(QDialog&)>;
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    clock_.start();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }
  bool finished() const { return next_ == steps_.size(); }
  QDialog* box() const {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->objectName() != QStringLiteral("frmAbout")) return nullptr;
    return qobject_cast<QDialog*>(modal);
  }

 private:
  void tick() {
    QDialog* dialog = box();
    if (dialog == nullptr || finished()) return;
    if (clock_.elapsed() > 60000) {
      ADD_FAILURE() << "step " << next_ << " not done in time";
      next_ = steps_.size();
      dialog->close();
      return;
    }
    if (steps_[next_](*dialog)) ++next_;
  }
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
  QElapsedTimer clock_;
};

class AboutTest : public graphtest::ShownControlFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(showControl(400, 300));
  }
  static PictureBox* title(QDialog& box) { return box.findChild<PictureBox*>(QStringLiteral("picTitle")); }
  static QImage titleImage(QDialog& box) { return title(box)->image().convertToFormat(QImage::Format_RGB32); }
  // The version line is the last thing the title animation draws.
  static bool versionShown(QDialog& box) {
    return countOf(titleImage(box), rgbOf(platform::sysColor(platform::COLOR_BTNSHADOW))) > 10;
  }
  static bool titleDrawn(QDialog& box) { return countOf(titleImage(box), qRgb(0, 0, 0)) > 10; }
};

TEST_F(AboutTest, ShowsTheFinishedBoxAndAnimatesAgainOnAClickOfTheIcon) {
  const int tx = platform::twipsPerPixelX();
  const int ty = platform::twipsPerPixelY();
  QElapsedTimer closed;
  Script script({
      [&](QDialog& box) {
        // The layout of the box.
        EXPECT_EQ(box.windowTitle().toStdString(), "About GraphView ActiveX Control");
        EXPECT_TRUE(box.isModal());
        EXPECT_EQ(box.size(), QSize(pixels(3825, tx), pixels(2085, ty)));
        EXPECT_FALSE(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(title(box)->geometry(), QRect(pixels(825, tx), pixels(165, ty), pixels(3315, tx), pixels(1335, ty)));
        EXPECT_TRUE(title(box)->persistentImage());
        PictureBox* icon = box.findChild<PictureBox*>(QStringLiteral("picIcon"));
        EXPECT_EQ(icon->pos(), QPoint(pixels(165, tx), pixels(330, ty)));
        EXPECT_EQ(icon->size(), icon->picture().size());
        EXPECT_FALSE(icon->picture().isNull());
        QPushButton* ok = box.findChild<QPushButton*>(QStringLiteral("cmdOK"));
        EXPECT_EQ(ok->text().toStdString(), "OK");
        EXPECT_TRUE(ok->isDefault());
        EXPECT_EQ(ok->geometry(), QRect(pixels(2475, tx), pixels(1650, ty), pixels(1260, tx), pixels(345, ty)));
        // Centred on its owner.
        const QPoint ownerCentre = window_->window()->frameGeometry().center();
        EXPECT_LE((box.frameGeometry().center() - ownerCentre).manhattanLength(), 2);
        return true;
      },
      [&](QDialog& box) { return versionShown(box) && titleDrawn(box); },
      [&](QDialog& box) {
        const QImage shot = box.grab().toImage();
        EXPECT_TRUE(shot.save(QString::fromStdString(platform::test::artifactFolder() + "/graphview_about.png")));
        // The title's words are black, in the upper part of the title box.
        const QImage image = titleImage(box);
        EXPECT_GT(countOf(image.copy(0, 0, image.width(), image.height() / 2), qRgb(0, 0, 0)), 50);
        // A click on the icon clears the title and animates it again.
        PictureBox* icon = box.findChild<PictureBox*>(QStringLiteral("picIcon"));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(icon, &press);
        // Released from an event of its own: the animation it starts runs its frames there, and
        // this script goes on meanwhile.
        QTimer::singleShot(0, icon, [icon] {
          QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, {});
          QApplication::sendEvent(icon, &release);
        });
        return true;
      },
      [&](QDialog& box) { return !versionShown(box) && titleDrawn(box); },
      [&](QDialog& box) {
        // Enter presses the default button, which closes the box, animating or not.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        closed.start();
        return true;
      },
  });
  EXPECT_EQ(control_->ShowAboutBox(), S_OK);
  EXPECT_TRUE(script.finished());
  ASSERT_TRUE(closed.isValid());
  EXPECT_LT(closed.elapsed(), 2000);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AboutTest, ClosingDuringTheAnimationEndsTheBoxAtOnce) {
  QElapsedTimer closed;
  Script script({
      [&](QDialog& box) { return titleDrawn(box); },
      [&](QDialog& box) {
        EXPECT_FALSE(versionShown(box));
        box.close();
        closed.start();
        return true;
      },
  });
  EXPECT_EQ(control_->ShowAboutBox(), S_OK);
  EXPECT_TRUE(script.finished());
  // The whole title takes more than five seconds; a stopped one ends within a frame or two.
  ASSERT_TRUE(closed.isValid());
  EXPECT_LT(closed.elapsed(), 2000);
  // The box can be shown again and closed with Escape.
  Script again({
      [&](QDialog& box) { return titleDrawn(box); },
      [&](QDialog& box) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&box, &escape);
        return true;
      },
  });
  EXPECT_EQ(control_->ShowAboutBox(), S_OK);
  EXPECT_TRUE(again.finished());
}

}  // namespace
