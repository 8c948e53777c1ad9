/*
 * Builds a fixed-size about box from twip measures and plays a title animation in it, first when
 * the box is shown and again when the icon is clicked. AnimateTitle draws two title lines through
 * AnimateText, then the version in one step. AboutAnimation decides the letter spacing of each
 * frame, while the callbacks here draw the frame and wait out its time. The wait runs a nested
 * event loop, so clicks and closing arrive while AnimateTitle is still on the stack; begin(),
 * end() and closeRequested() keep those cases apart.
 */
#include "frmabout.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <cmath>

#include "platform/window.h"

namespace graphview {

using platform::PictureBox;

const char* const kLibraryTitle = "GraphView ActiveX Control";
const LibraryVersion kLibraryVersion = {6, 0, 506};

namespace {

// Red sits in the lowest byte: 0x00C08040 gives red 0x40, green 0x80 and blue 0xC0. The top byte
// is ignored.
QColor colorOf(uint32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

// At 15 twips to the pixel, 3825 twips become 255 pixels. Halves round away from zero: at 10 twips
// to the pixel, 382.5 becomes 383. The two axes are separate because their scale may differ.
int pixelsX(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / platform::twipsPerPixelX())); }
int pixelsY(int twips) { return static_cast<int>(std::lround(static_cast<double>(twips) / platform::twipsPerPixelY())); }

// Position and size are each rounded on their own. At 15 twips to the pixel, the title box's 825,
// 165, 3315, 1335 become 55, 11, 221, 89.
QRect pixelsOf(int left, int top, int width, int height) {
  return QRect(pixelsX(left), pixelsY(top), pixelsX(width), pixelsY(height));
}

// Goes from edges to a size: left 10 and right 50 give a width of 40.
QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The library's mark: two pages joined by an arrow.
QImage libraryMark() {
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(QColor(64, 64, 64));
  painter.setBrush(QColor(255, 255, 255));
  // With a one-pixel pen the outline adds a pixel to each dimension, so this page covers columns 1
  // to 12 and rows 1 to 15.
  painter.drawRect(1, 1, 11, 14);
  painter.drawRect(19, 16, 11, 14);
  painter.setBrush(QColor(0, 64, 200));
  painter.setPen(Qt::NoPen);
  painter.drawRect(4, 5, 6, 6);
  painter.drawRect(22, 20, 6, 6);
  painter.setPen(QPen(QColor(0, 0, 0), 2));
  painter.drawLine(12, 12, 19, 21);
  // The head is painted after the line, so that it covers the line's blunt end.
  const QPoint head[] = {QPoint(20, 23), QPoint(14, 20), QPoint(19, 16)};
  painter.setBrush(QColor(0, 0, 0));
  painter.setPen(Qt::NoPen);
  painter.drawPolygon(head, 3);
  return image;
}

}  // namespace

QImage bitmapResource(int id) { return id == 1 ? libraryMark() : QImage(); }

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(kLibraryTitle));
  setFixedSize(pixelsX(3825), pixelsY(2085));
  QPalette face = palette();
  face.setColor(QPalette::Window, colorOf(platform::sysColor(platform::COLOR_BTNFACE)));
  setPalette(face);
  setAutoFillBackground(true);

  picTitle_ = new PictureBox(this);
  picTitle_->setObjectName(QStringLiteral("picTitle"));
  picTitle_->setGeometry(pixelsOf(825, 165, 3315, 1335));
  picTitle_->setPersistentImage(true);

  picIcon_ = new PictureBox(this);
  picIcon_->setObjectName(QStringLiteral("picIcon"));
  picIcon_->setGeometry(pixelsOf(165, 330, 540, 540));
  picIcon_->setAutoSize(true);
  picIcon_->setPicture(bitmapResource(1));
  // A click during a running animation does nothing, since AnimateTitle gives up when begin()
  // refuses.
  picIcon_->clicked = [this] { AnimateTitle(); };

  cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
  cmdOK_->setObjectName(QStringLiteral("cmdOK"));
  cmdOK_->setGeometry(pixelsOf(2475, 1650, 1260, 345));
  // Default and cancel at once: Enter presses it, and Escape closes the box as the button does.
  cmdOK_->setDefault(true);
  // Closing a visible QDialog leads to reject(), so the button takes the same way out as Escape
  // and the title bar.
  QObject::connect(cmdOK_, &QPushButton::clicked, this, [this] { close(); });
}

// This can run inside the nested event loop of AnimateText. The animation is told before the
// dialog hides, so the loop further down the stack learns that it should not go on as usual.
void frmAbout::reject() {
  animation_.closeRequested();
  QDialog::reject();
}

void frmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event comes again when the box is hidden and shown anew; centring and the automatic
  // animation belong to the first one only.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (QWidget* owner = parentWidget()) {
    QRect frame = frameGeometry();
    // The owner may be a child widget, so its top-level window is used. Frame rectangles include
    // the title bar, which matches move(), as that places the frame's corner.
    frame.moveCenter(owner->window()->frameGeometry().center());
    move(frame.topLeft());
  }
  // A modal box becomes active as it is shown; the title animates from the event loop then.
  QTimer::singleShot(0, this, [this] { AnimateTitle(); });
}

QFont frmAbout::titleFont(int points) const {
  QFont font(QStringLiteral("Arial"));
  font.setBold(true);
  font.setPointSize(points);
  return font;
}

void frmAbout::AnimateTitle() {
  // A box closed before its first animation began stays still.
  if (!isVisible() || !animation_.begin()) return;
  const int32_t twipsY = platform::twipsPerPixelY();
  // Font metrics are in pixels and titleLayout is given twips: a height of 34 pixels at 15 twips
  // each is passed as 510.
  auto heightOfA = [&](const QFont& font) { return static_cast<double>(QFontMetrics(font).height()) * twipsY; };
  const QColor black(0, 0, 0);

  picTitle_->clear();
  picTitle_->setFont(titleFont(22));
  AnimateText(QStringLiteral("GraphView"), 0, 0, black);
  const double a = heightOfA(titleFont(22));
  picTitle_->setFont(titleFont(14));
  const double b = heightOfA(titleFont(14));
  const TitleLayout layout = titleLayout(a, b, heightOfA(titleFont(12)), twipsY);
  AnimateText(QStringLiteral("ActiveX Control"), 0, layout.secondLineY, black);

  picTitle_->setFont(titleFont(12));
  const QString version = QString::number(kLibraryVersion.major) + "." + QString::number(kLibraryVersion.minor) + "." +
                          QString::number(kLibraryVersion.revision);
  {
    // The inner block ends the device context before repaint() is called on the box.
    PictureBox::DeviceContext dc(*picTitle_);
    if (QPainter* painter = dc.painter()) {
      QFont font = titleFont(12);
      // The version is not animated, but takes the spacing that the last frame of the line above
      // left behind.
      font.setLetterSpacing(QFont::AbsoluteSpacing, characterExtra_);
      painter->setFont(font);
      painter->setPen(colorOf(platform::sysColor(platform::COLOR_BTNSHADOW)));
      // versionY still needs converting to pixels, whereas secondLineY went to AnimateText, which
      // takes pixels, as it was.
      const int top = picTitle_->toPixelsY(layout.versionY);
      painter->drawText(QRect(0, top, picTitle_->width(), picTitle_->height() - top), Qt::AlignLeft | Qt::AlignTop,
                        version);
    }
  }
  picTitle_->repaint();
  // Pairs with the begin() at the top; a return added between the two would leave the animation
  // marked as running.
  animation_.end();
}

// Both callbacks use this call's locals by reference, so they may only run before animateText
// returns.
void frmAbout::AnimateText(const QString& text, int x, int y, QColor color) {
  const QColor background = colorOf(platform::sysColor(platform::COLOR_BTNFACE));
  // Starts with no width or height, so the first frame has nothing to erase.
  Rect last{x, y, x, y};
  QElapsedTimer clock;
  animation_.animateText(
      [&](int32_t spacing) {
        // The clock starts before drawing, so the time spent drawing is taken off the wait that
        // follows.
        clock.start();
        characterExtra_ = spacing;
        QFont font = picTitle_->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        const QFontMetrics metrics(font);
        {
          PictureBox::DeviceContext dc(*picTitle_);
          QPainter* painter = dc.painter();
          if (painter == nullptr) return;
          // The previous frame's text is erased first, since its letters stood at a different
          // spacing and would show beside the new ones.
          painter->fillRect(toQRect(last), background);
          const Rect frame = textFrameRect(x, y, metrics.horizontalAdvance(text), metrics.height(), picTitle_->width());
          painter->setFont(font);
          painter->setPen(color);
          painter->drawText(toQRect(frame), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
          last = frame;
        }
        picTitle_->repaint();
      },
      [&] {
        // Other events run for the rest of the frame, at least once, so the box can always be
        // closed.
        const qint64 left = AboutAnimation::kFrameMilliseconds - clock.elapsed();
        if (left <= 0) {
          QCoreApplication::processEvents();
          return;
        }
        // The timer ends the local loop when the frame is over. Until then other handlers run,
        // among them reject() and the icon's click.
        QEventLoop wait;
        QTimer::singleShot(static_cast<int>(left), &wait, &QEventLoop::quit);
        wait.exec();
      });
}

}  // namespace graphview
