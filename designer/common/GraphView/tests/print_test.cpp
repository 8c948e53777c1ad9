// Printing the graph into a picture box: the box is prepared to hold the whole graph, the graph
// is drawn from its own origin whatever the view's scrolling, selected nodes keep their look,
// and anything but a picture box is refused by the control's error convention.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "widget_fixture.h"
#include "platform/com/bstr.h"
#include "platform/com/errorinfo.h"
#include "platform/com/font.h"
#include "platform/picturebox.h"
#include "platform/qtapplication.h"
#include "platform/window.h"

namespace {

using platform::PictureBox;

using graphtest::countOf;
using graphtest::rgbOf;

class PrintTest : public graphtest::ShownControlFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(showControl(200, 150));
    control_->put_BackColor(0x00C0FF);
    box_ = std::make_unique<PictureBox>();
    box_->resize(10, 10);
  }
  void TearDown() override {
    box_.reset();
    ShownControlFixture::TearDown();
  }
  // Prints through Invoke by DISPID with the box's object in a variant passed by reference.
  HRESULT print(IUnknown* object, EXCEPINFO* error = nullptr) {
    VARIANT inner;
    VariantInit(&inner);
    if (object != nullptr) {
      inner.vt = VT_UNKNOWN;
      inner.punkVal = object;
    }
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BYREF | VT_VARIANT;
    argument.pvarVal = &inner;
    DISPPARAMS params = {&argument, nullptr, 1, 0};
    return control_->Invoke(0x60030081, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, error, nullptr);
  }
  HRESULT printToBox() {
    IPictureBox* object = box_->object();
    const HRESULT hr = print(object);
    object->Release();
    return hr;
  }
  int32_t graphWidth() {
    int32_t value = 0;
    control_->get_GraphWidth(&value);
    return value;
  }
  int32_t graphHeight() {
    int32_t value = 0;
    control_->get_GraphHeight(&value);
    return value;
  }
  bool hitsNode(float x, float y) {
    GraphNode* node = nullptr;
    control_->NodeHitTest(x, y, &node);
    if (node == nullptr) return false;
    node->Release();
    return true;
  }

  std::unique_ptr<PictureBox> box_;
};

TEST_F(PrintTest, AScrolledViewPrintsFromTheGraphsOriginAndKeepsItsOffsets) {
  add("Near", 40, 40)->Release();
  add("Far", 400, 300)->Release();
  ASSERT_EQ(control_->ScrollBy(30, 20), S_OK);
  ASSERT_TRUE(hitsNode(40 - 30 + 5, 40 - 20 + 5));

  ASSERT_EQ(printToBox(), S_OK);
  // The box was prepared: pixels, the whole graph and a margin, white, keeping its drawing.
  EXPECT_EQ(box_->scaleMode(), platform::kScalePixels);
  EXPECT_EQ(box_->size(), QSize(graphWidth() + 10, graphHeight() + 10));
  EXPECT_TRUE(box_->persistentImage());
  EXPECT_EQ(box_->backColor(), 0xFFFFFFu);
  EXPECT_EQ(box_->fillStyle(), platform::kFillSolid);
  EXPECT_EQ(box_->fillColor(), 0xFFFFFFu);

  // The icons sit at their graph positions (the mark of the first page icon is grey), and the
  // box has no trace of the view's back colour.
  const QImage image = box_->image();
  EXPECT_EQ(image.pixel(40 + 15, 40 + 18), qRgb(128, 128, 128));
  EXPECT_EQ(image.pixel(400 + 15, 300 + 18), qRgb(128, 128, 128));
  EXPECT_EQ(countOf(image, image.rect(), qRgb(255, 192, 0)), 0);
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));

  // The view is still scrolled as it was.
  EXPECT_TRUE(hitsNode(40 - 30 + 5, 40 - 20 + 5));
  EXPECT_FALSE(hitsNode(40 + 5, 40 + 5));
  platform::ScrollInfo horizontal;
  ASSERT_TRUE(platform::getScrollInfo(platform::windowHandle(window_), platform::SB_HORZ, &horizontal));
  EXPECT_EQ(horizontal.pos, 30);
}

TEST_F(PrintTest, SelectedNodesKeepTheirLookAndLabelsAreFilledWhite) {
  GraphNode* chosen = add("Chosen", 20, 20);
  add("Plain", 120, 20)->Release();
  ASSERT_EQ(chosen->put_Selected(VARIANT_TRUE), S_OK);
  chosen->Release();
  ASSERT_EQ(printToBox(), S_OK);
  const QImage image = box_->image();
  const QRgb highlight = rgbOf(platform::sysColor(platform::COLOR_HIGHLIGHT));
  // Under each icon, its label.
  const QRect chosenLabel(0, 20 + 33, 80, 20);
  const QRect plainLabel(100, 20 + 33, 80, 20);
  EXPECT_GT(countOf(image, chosenLabel, highlight), 50);
  EXPECT_EQ(countOf(image, plainLabel, highlight), 0);
  EXPECT_EQ(countOf(image, image.rect(), qRgb(255, 192, 0)), 0);
  // A hidden selection prints like no selection.
  VARIANT_BOOL hide = VARIANT_TRUE;
  ASSERT_EQ(control_->put_HideNodeSelection(&hide), S_OK);
  ASSERT_EQ(printToBox(), S_OK);
  EXPECT_EQ(countOf(box_->image(), chosenLabel, highlight), 0);
}

TEST_F(PrintTest, TheGridStaysWithinTheGraphsRectangle) {
  add("A", 0, 0)->Release();
  add("B", 60, 30)->Release();
  VARIANT_BOOL on = VARIANT_TRUE;
  ASSERT_EQ(control_->put_ShowGrid(&on), S_OK);
  ASSERT_EQ(printToBox(), S_OK);
  const QImage image = box_->image();
  const int width = graphWidth();
  const int height = graphHeight();
  ASSERT_GT(width, 80);
  // A dot one pixel before every multiple of the grid size, none in the margin.
  EXPECT_EQ(image.pixel(79, 19), qRgb(0, 0, 0));
  EXPECT_EQ(countOf(image, QRect(width, 0, 10, height + 10), qRgb(0, 0, 0)), 0);
  EXPECT_EQ(countOf(image, QRect(0, height, width + 10, 10), qRgb(0, 0, 0)), 0);
}

TEST_F(PrintTest, AnythingButAPictureBoxIsRefused) {
  add("A", 10, 10)->Release();
  CY size;
  size.int64 = 80000;
  FONTDESC description = {sizeof(FONTDESC), u"Arial", size, 400, 0, 0, 0, 0};
  IFont* font = nullptr;
  ASSERT_EQ(OleCreateFontIndirect(&description, IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
  // A box whose window is gone is no picture box any more.
  auto gone = std::make_unique<PictureBox>();
  IPictureBox* orphan = gone->object();
  gone.reset();
  struct Case {
    const char* what;
    IUnknown* object;
  };
  const Case cases[] = {{"a font object", font}, {"nothing", nullptr}, {"a box that is gone", orphan}};
  for (const Case& c : cases) {
    EXCEPINFO error{};
    EXPECT_EQ(print(c.object, &error), DISP_E_EXCEPTION) << c.what;
    EXPECT_EQ(error.scode, kGraphViewError) << c.what;
    EXPECT_EQ(platform::fromBstr(error.bstrSource),
              "[GraphView ActiveX Control][gvWorkspace]  PrintToPictureBox: Parameter not a PictureBox")
        << c.what;
    platform::clearExcepInfo(&error);
  }
  orphan->Release();
  font->Release();
  // The box handed over as a dispatch object directly works too.
  IPictureBox* object = box_->object();
  VARIANT direct;
  VariantInit(&direct);
  direct.vt = VT_DISPATCH;
  direct.pdispVal = object;
  EXPECT_EQ(control_->PrintToPictureBox(&direct), S_OK);
  object->Release();
}

TEST_F(PrintTest, APrintedSceneMatchesItsReference) {
  control_->put_EdgeColor(0xC00000);
  GraphNode* from = add("Start", 10, 10);
  GraphNode* to = add("Finish", 150, 70);
  link("Start", "Finish");
  link("Finish", "Finish");
  to->put_Selected(VARIANT_TRUE);
  from->Release();
  to->Release();
  ASSERT_EQ(control_->ScrollBy(25, 15), S_OK);
  ASSERT_EQ(printToBox(), S_OK);
  graphtest::expectLikeReference(box_->image(), "printed");
}

}  // namespace
