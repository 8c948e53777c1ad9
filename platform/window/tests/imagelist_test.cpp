// Image lists by handle, window style bits and the texts a message carries.
#include "platform/imagelist.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>
#include <memory>

#include "platform/messagetext.h"
#include "platform/qtapplication.h"
#include "platform/window.h"
#include "platform/windowstyle.h"

namespace {

using namespace platform;

// One solid colour, so a single pixel is enough to recognise the picture later.
QImage filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(colour);
  return image;
}

// Types each character as a key press and release.
void type(QWidget& widget, const QString& text) {
  // The key code is 0 because a line edit inserts the event's text. Sending one character at a
  // time lets a validator refuse some and accept others.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&widget, &release);
  }
}

// Follows one list from creation to destruction, so the later expectations build on the earlier
// calls: red is at 0, blue at 1 and green, added without a key, at 2.
TEST(ImageLists, HoldImagesOfOneSizeByIndexAndKey) {
  const ImageListHandle list = imageListCreate(16, 16);
  ASSERT_NE(list, 0);
  EXPECT_TRUE(isImageList(list));
  EXPECT_EQ(imageListAdd(list, filled(16, 16, Qt::red), "NormalPage"), 0);
  // A picture of another size is made to fit.
  EXPECT_EQ(imageListAdd(list, filled(32, 8, Qt::blue), "EntryPage"), 1);
  EXPECT_EQ(imageListAdd(list, filled(16, 16, Qt::green)), 2);
  EXPECT_EQ(imageListCount(list), 3);
  ASSERT_NE(imageListImage(list, 1), nullptr);
  EXPECT_EQ(imageListImage(list, 1)->size(), QSize(16, 16));
  // Read in the middle, away from edges that scaling could blend. The 32 by 8 picture has to be
  // both narrowed and stretched to reach 16 by 16.
  EXPECT_EQ(imageListImage(list, 1)->pixelColor(8, 8), QColor(Qt::blue));
  // Lookup ignores letter case, while imageListKey gives the key back as it was written.
  EXPECT_EQ(imageListIndexOfKey(list, "entrypage"), 1);
  EXPECT_EQ(imageListKey(list, 0), "NormalPage");
  EXPECT_EQ(imageListIndexOfKey(list, ""), -1);
  EXPECT_EQ(imageListIndexOfKey(list, "ExitPage"), -1);
  int32_t width = 0, height = 0;
  EXPECT_TRUE(imageListIconSize(list, width, height));
  EXPECT_EQ(width, 16);
  EXPECT_EQ(height, 16);

  // Refused: a key already there in other letter case, a null image, an index beyond the list.
  EXPECT_EQ(imageListAdd(list, filled(16, 16, Qt::red), "NORMALPAGE"), -1);
  EXPECT_EQ(imageListAdd(list, QImage(), "Other"), -1);
  EXPECT_EQ(imageListImage(list, 3), nullptr);
  EXPECT_EQ(imageListImage(list, -1), nullptr);

  // Removing index 0 moves the later images down by one, so EntryPage goes from 1 to 0. Indexes
  // kept from before a removal no longer fit.
  EXPECT_TRUE(imageListRemove(list, 0));
  EXPECT_EQ(imageListIndexOfKey(list, "EntryPage"), 0);
  EXPECT_TRUE(imageListClear(list));
  EXPECT_EQ(imageListCount(list), 0);
  EXPECT_TRUE(imageListDestroy(list));
  EXPECT_FALSE(isImageList(list));
  // A destroyed handle is refused by each call tried here rather than reaching another list.
  EXPECT_EQ(imageListAdd(list, filled(16, 16, Qt::red)), -1);
  EXPECT_FALSE(imageListIconSize(list, width, height));
  // A list needs a positive width; failure is reported as handle 0.
  EXPECT_EQ(imageListCreate(0, 16), 0);
}

// The first list is destroyed before the second is made, since that is when a freed number could
// come back. A stale handle must not reach a newer list.
TEST(ImageLists, HandlesAreNeverGivenOutAgainAndNameNoWindow) {
  const ImageListHandle first = imageListCreate(8, 8);
  imageListDestroy(first);
  const ImageListHandle second = imageListCreate(8, 8);
  EXPECT_NE(first, second);
  EXPECT_FALSE(isWindow(second));
  imageListDestroy(second);
}

// The picture has one opaque pixel, at (1, 1). Drawn at (2, 3) it lands on (3, 4), and drawn
// selected at (6, 3) on (7, 4). The corners (2, 3) and (6, 3) are transparent in the picture and
// must stay white.
TEST(ImageLists, DrawKeepsTransparencyAndBlendsTheSelected) {
  const ImageListHandle list = imageListCreate(4, 4);
  QImage dot(4, 4, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  dot.setPixelColor(1, 1, Qt::black);
  ASSERT_EQ(imageListAdd(list, dot), 0);
  QImage target = filled(10, 10, Qt::white);
  {
    // The inner block ends the painter before the target's pixels are read.
    QPainter painter(&target);
    EXPECT_TRUE(imageListDraw(list, 0, painter, 2, 3));
    EXPECT_TRUE(imageListDraw(list, 0, painter, 6, 3, true));
    // The list holds one image, so index 1 is already out of range.
    EXPECT_FALSE(imageListDraw(list, 1, painter, 0, 0));
  }
  EXPECT_EQ(target.pixelColor(3, 4), QColor(Qt::black));
  EXPECT_EQ(target.pixelColor(2, 3), QColor(Qt::white));
  // The selected copy is the highlight blended over the picture only where it has pixels.
  EXPECT_NE(target.pixelColor(7, 4), QColor(Qt::black));
  EXPECT_EQ(target.pixelColor(6, 3), QColor(Qt::white));
  imageListDestroy(list);
}

// Goes through real key events, because a validator acts on typing and not on setText. From "1a2-3
// " the letter, the dash and the space are refused one by one, which leaves 123.
TEST(WindowStyles, NumbersOnlyMakesATextBoxTakeDigitsAlone) {
  QLineEdit box;
  box.show();
  const WindowHandle window = windowHandle(&box);
  EXPECT_EQ(windowStyle(window) & ES_NUMBER, 0u);
  setWindowStyle(window, windowStyle(window) | ES_NUMBER);
  EXPECT_EQ(windowStyle(window) & ES_NUMBER, ES_NUMBER);
  type(box, "1a2-3 ");
  EXPECT_EQ(box.text(), "123");
  // Clears one bit and keeps the others. The digits already typed stay, and the next letter is
  // accepted after them.
  setWindowStyle(window, windowStyle(window) & ~ES_NUMBER);
  type(box, "x");
  EXPECT_EQ(box.text(), "123x");
  EXPECT_EQ(box.validator(), nullptr);
}

TEST(WindowStyles, ButtonStyleDecidesWhetherHeaderSectionsAnswerClicks) {
  QTreeWidget tree;
  tree.setColumnCount(2);
  QHeaderView* header = tree.header();
  header->setSectionsClickable(true);
  const WindowHandle window = windowHandle(header);
  // No style has been set yet, so the bit is derived from the header being clickable.
  EXPECT_EQ(windowStyle(window) & HDS_BUTTONS, HDS_BUTTONS);
  // Bits that mean nothing to a header are kept as they are.
  const uint32_t previous = setWindowStyle(window, 0x40000000u);
  // The returned style is the one from before the call, here still the derived one, although the
  // call itself switched the clicks off.
  EXPECT_EQ(previous & HDS_BUTTONS, HDS_BUTTONS);
  EXPECT_FALSE(header->sectionsClickable());
  EXPECT_EQ(windowStyle(window), 0x40000000u);
  EXPECT_EQ(setWindowStyle(0, ES_NUMBER), 0u);
}

// A text can be found by its token for as long as its MessageText lives. Two are alive at once to
// show that their tokens differ, and after the block the first token finds nothing.
TEST(MessageTexts, LiveWhileTheSenderKeepsThem) {
  int32_t token = 0;
  {
    MessageText text("clip.gif");
    token = text.lParam();
    EXPECT_GE(token, 0x10000);
    ASSERT_NE(messageTextOf(token), nullptr);
    EXPECT_EQ(*messageTextOf(token), "clip.gif");
    MessageText other("other");
    EXPECT_NE(other.lParam(), token);
  }
  EXPECT_EQ(messageTextOf(token), nullptr);
  // Below 0x10000, the lowest value a token is expected to have, so a plain small number is not
  // taken for a text.
  EXPECT_EQ(messageTextOf(150), nullptr);
}

}  // namespace
