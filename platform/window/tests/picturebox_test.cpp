// The picture box: its size and scale, the persistent image, clearing, drawing through its
// device context, and its automation form as the only thing that counts as a picture box.
#include "platform/picturebox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "platform/com/font.h"
#include "platform/com/variant.h"
#include "platform/qtapplication.h"
#include "platform/window.h"

namespace {

using namespace platform;

QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }

// What the window really shows.
QImage shown(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Calls a member by name as a late-bound client does: the name is turned into an id, and the id is
// invoked. An unknown name returns its error before anything is invoked. Automation requires the
// new value of a property put to be a named argument with the id DISPID_PROPERTYPUT, so puts pass
// one named argument while gets and methods pass none.
HRESULT invoke(IDispatch* object, const char16_t* name, uint16_t kind, VARIANT* argument, VARIANT* result) {
  // GetIDsOfNames takes non-const strings, hence the cast.
  OLECHAR* names[] = {const_cast<OLECHAR*>(name)};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  if (FAILED(found)) return found;
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params = {argument, kind == DISPATCH_PROPERTYPUT ? &named : nullptr, argument != nullptr ? 1u : 0u,
                       kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
  return object->Invoke(id, IID_NULL, 0, kind, &params, result, nullptr, nullptr);
}

class PictureBoxTest : public ::testing::Test {
 protected:
  // Each test gets a fresh visible box of 40 by 30 pixels; several pixel positions below depend on
  // that size.
  void SetUp() override {
    box_ = std::make_unique<PictureBox>();
    box_->resize(40, 30);
    box_->show();
  }
  // Held by pointer so that a test can end the box while still holding its automation object.
  std::unique_ptr<PictureBox> box_;
};

// Sizes are multiples of the twips per pixel, so the results hold at any resolution: at 15 twips a
// pixel, 1500 twips make 100 pixels. The scale starts in twips, where scaleWidth equals
// widthTwips, and after the change to pixels the same box measures 100 by 50.
TEST_F(PictureBoxTest, SizesInTwipsAndScalesInItsOwnUnit) {
  const int tx = twipsPerPixelX();
  const int ty = twipsPerPixelY();
  box_->setSizeTwips(100.0 * tx, 50.0 * ty);
  EXPECT_EQ(box_->size(), QSize(100, 50));
  EXPECT_DOUBLE_EQ(box_->widthTwips(), 100.0 * tx);
  EXPECT_DOUBLE_EQ(box_->scaleWidth(), 100.0 * tx);
  EXPECT_EQ(box_->toPixelsY(10.0 * ty), 10);
  ASSERT_TRUE(box_->setScaleMode(kScalePixels));
  EXPECT_DOUBLE_EQ(box_->scaleWidth(), 100);
  EXPECT_DOUBLE_EQ(box_->scaleHeight(), 50);
  EXPECT_EQ(box_->toPixelsX(7), 7);
  // A refused mode leaves the current one in place.
  EXPECT_FALSE(box_->setScaleMode(0));
  EXPECT_EQ(box_->scaleMode(), kScalePixels);
}

TEST_F(PictureBoxTest, KeepsItsDrawingOnlyWithThePersistentImage) {
  box_->setBackColor(0x00FF00);  // green, as 0x00BBGGRR
  {
    PictureBox::DeviceContext dc(*box_);
    // Without the persistent image there is nothing to draw on, so callers must be ready for a
    // null painter.
    EXPECT_EQ(dc.painter(), nullptr);
  }
  EXPECT_EQ(shown(*box_).pixel(5, 5), rgb(0, 255, 0));

  box_->setPersistentImage(true);
  {
    // The block ends the device context, and its painter with it, before the box is repainted and
    // read.
    PictureBox::DeviceContext dc(*box_);
    ASSERT_NE(dc.painter(), nullptr);
    dc.painter()->fillRect(QRect(0, 0, 10, 10), Qt::red);
  }
  platform::test::processEvents();
  // The drawing survives any number of repaints.
  box_->repaint();
  box_->repaint();
  EXPECT_EQ(shown(*box_).pixel(5, 5), rgb(255, 0, 0));
  EXPECT_EQ(shown(*box_).pixel(20, 20), rgb(0, 255, 0));
  // Checks the kept image itself, while the lines above check what the widget paints from it.
  EXPECT_EQ(box_->image().pixel(5, 5), rgb(255, 0, 0));

  // A grown box keeps it too.
  box_->resize(60, 40);
  platform::test::processEvents();
  EXPECT_EQ(shown(*box_).pixel(5, 5), rgb(255, 0, 0));
  // The point (55, 35) lies outside the old 40 by 30 area, so the part gained must be filled with
  // the back colour.
  EXPECT_EQ(shown(*box_).pixel(55, 35), rgb(0, 255, 0));

  box_->clear();
  EXPECT_EQ(shown(*box_).pixel(5, 5), rgb(0, 255, 0));

  {
    PictureBox::DeviceContext dc(*box_);
    // Red is drawn once more after the clearing, so that switching the persistent image off has
    // something to lose.
    dc.painter()->fillRect(QRect(0, 0, 10, 10), Qt::red);
  }
  box_->setPersistentImage(false);
  EXPECT_EQ(shown(*box_).pixel(5, 5), rgb(0, 255, 0));
}

// Qt holds back the resize event of a widget that has not been shown, so the image cannot rely on
// that event to grow. The second drawing covers 45..49 by 35..39, which lies wholly outside the
// first 10 by 10 area.
TEST_F(PictureBoxTest, AHiddenBoxDrawsAtItsNewSize) {
  PictureBox hidden;
  hidden.setBackColor(0xFFFFFF);
  hidden.setPersistentImage(true);
  hidden.resize(10, 10);
  {
    PictureBox::DeviceContext dc(hidden);
    dc.painter()->fillRect(QRect(0, 0, 5, 5), Qt::red);
  }
  hidden.resize(50, 40);
  {
    PictureBox::DeviceContext dc(hidden);
    dc.painter()->fillRect(QRect(45, 35, 5, 5), Qt::blue);
  }
  const QImage image = hidden.image();
  ASSERT_EQ(image.size(), QSize(50, 40));
  // In turn: the old drawing kept, the new one in the gained area, and the back colour between
  // them.
  EXPECT_EQ(image.pixel(2, 2), rgb(255, 0, 0));
  EXPECT_EQ(image.pixel(47, 37), rgb(0, 0, 255));
  EXPECT_EQ(image.pixel(30, 20), rgb(255, 255, 255));
}

TEST_F(PictureBoxTest, DeviceContextDrawsWithForeColourAndFill) {
  box_->setPersistentImage(true);
  box_->setBackColor(0xFFFFFF);
  box_->setForeColor(0x000000);
  box_->setFillColor(0xFF0000);  // blue
  ASSERT_TRUE(box_->setFillStyle(kFillSolid));
  EXPECT_FALSE(box_->setFillStyle(7));
  {
    // The test sets no pen or brush, so the outline and filling come from the box's fore colour
    // and fill. Pixel (2, 2) is on the outline, (10, 10) inside it and (30, 25) beyond the
    // rectangle.
    PictureBox::DeviceContext dc(*box_);
    dc.painter()->drawRect(QRect(2, 2, 20, 20));
  }
  const QImage image = box_->image();
  EXPECT_EQ(image.pixel(2, 2), rgb(0, 0, 0));
  EXPECT_EQ(image.pixel(10, 10), rgb(0, 0, 255));
  EXPECT_EQ(image.pixel(30, 25), rgb(255, 255, 255));

  box_->setFillStyle(kFillTransparent);
  box_->clear();
  {
    PictureBox::DeviceContext dc(*box_);
    dc.painter()->drawRect(QRect(2, 2, 20, 20));
  }
  // With a transparent fill the inside keeps the back colour that clear has just laid down.
  EXPECT_EQ(box_->image().pixel(10, 10), rgb(255, 255, 255));
}

TEST_F(PictureBoxTest, ShowsItsPictureSizedToItWhenAsked) {
  QImage picture(12, 8, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  box_->setBackColor(0xFFFFFF);
  // Set before the picture, which then shrinks the box from 40 by 30 to 12 by 8. Pixel (11, 7) is
  // the last one of both.
  box_->setAutoSize(true);
  box_->setPicture(picture);
  EXPECT_EQ(box_->size(), QSize(12, 8));
  EXPECT_EQ(shown(*box_).pixel(11, 7), rgb(0, 0, 255));
  int clicks = 0;
  box_->clicked = [&] { ++clicks; };
  // A press and its release at the same point inside the box make one click.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton, {});
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton, {});
  QApplication::sendEvent(box_.get(), &press);
  QApplication::sendEvent(box_.get(), &release);
  EXPECT_EQ(clicks, 1);
}

// Sets the box up through its automation object alone and then checks the result on the widget.
// Each value is passed as a double, so the properties have to convert it to their own types.
TEST_F(PictureBoxTest, AutomationFormSetsUpTheBox) {
  IPictureBox* object = box_->object();
  struct Put {
    const char16_t* name;
    double value;
  };
  const int tx = twipsPerPixelX();
  // Width and Height are in twips even though ScaleMode has just been set to pixels: 30 times the
  // twips per pixel gives 30 pixels. The -1 at the end is automation's value for true.
  const Put puts[] = {{u"ScaleMode", kScalePixels},
                      {u"Width", 30.0 * tx},
                      {u"Height", 20.0 * twipsPerPixelY()},
                      {u"BackColor", 0xFFFFFF},
                      {u"ForeColor", 0},
                      {u"FillStyle", kFillSolid},
                      {u"FillColor", 0xFFFFFF},
                      {u"PersistentImage", -1}};
  for (const Put& put : puts) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R8;
    value.dblVal = put.value;
    ASSERT_EQ(invoke(object, put.name, DISPATCH_PROPERTYPUT, &value, nullptr), S_OK);
  }
  EXPECT_EQ(invoke(object, u"Cls", DISPATCH_METHOD, nullptr, nullptr), S_OK);
  EXPECT_EQ(box_->size(), QSize(30, 20));
  EXPECT_TRUE(box_->persistentImage());
  EXPECT_EQ(box_->fillStyle(), kFillSolid);
  VARIANT width;
  VariantInit(&width);
  ASSERT_EQ(invoke(object, u"ScaleWidth", DISPATCH_PROPERTYGET, nullptr, &width), S_OK);
  EXPECT_EQ(width.vt, VT_R4);
  // ScaleWidth follows the scale mode, so the width put in twips reads back as 30 pixels, in a
  // single-precision variant.
  EXPECT_FLOAT_EQ(width.fltVal, 30);
  int32_t handle = 0;
  ASSERT_EQ(object->get_hWnd(&handle), S_OK);
  EXPECT_EQ(handle, windowHandle(box_.get()));
  EXPECT_EQ(object->put_ScaleMode(2), E_INVALIDARG);
  // The reference obtained from object() is given back here.
  object->Release();
}

TEST_F(PictureBoxTest, OnlyAPictureBoxCountsAsOne) {
  IPictureBox* object = box_->object();
  EXPECT_EQ(pictureBoxOf(object), box_.get());
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  // The box is recognised through its plain IDispatch as well. QueryInterface added a reference,
  // which the next line returns.
  EXPECT_EQ(pictureBoxOf(dispatch), box_.get());
  dispatch->Release();

  // A font object is an object but no picture box.
  CY size;
  // A currency value counts in ten-thousandths, so 80000 is a font size of 8 points.
  size.int64 = 80000;
  FONTDESC description = {sizeof(FONTDESC), u"Arial", size, 400, 0, 0, 0, 0};
  IFont* font = nullptr;
  ASSERT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
  EXPECT_EQ(pictureBoxOf(font), nullptr);
  font->Release();
  EXPECT_EQ(pictureBoxOf(nullptr), nullptr);

  // The object outlives its box without reaching for it.
  box_.reset();
  // The test's reference keeps the object alive after the box is gone. It no longer leads to a
  // box, and its members answer RPC_E_DISCONNECTED.
  EXPECT_EQ(pictureBoxOf(object), nullptr);
  int32_t handle = 1;
  EXPECT_EQ(object->get_hWnd(&handle), RPC_E_DISCONNECTED);
  EXPECT_EQ(object->Cls(), RPC_E_DISCONNECTED);
  object->Release();
}

}  // namespace
