// The control's window rendered offscreen: three scenes as PNG images, compared with checked
// references within a small tolerance (fonts may render a little apart); the images are kept
// in the build tree's test artifacts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QDropEvent>
#include <QCursor>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>
#include <filesystem>

#include "GSubClass.h"
#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "control/nodedragmime.h"
#include "widget_fixture.h"
#include "platform/com/activation.h"
#include "platform/clipboard.h"
#include "platform/com/picture.h"
#include "platform/module.h"
#include "platform/qtapplication.h"
#include "platform/window.h"
#include "platform/xvfb.h"

namespace {

// Reads the text of the data object that OLEDragDrop (DISPID 11) brings, and its effect.
class DropSink final : public graphtest::EventSinkBase {
 public:
  std::string text;
  std::vector<DISPID> events;
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*, uint32_t*) override {
    events.push_back(id);
    // OLEDragDrop(Data, Effect, Button, Shift, x, y): Data is the first argument, the last in rgvarg.
    if (id == 11 && params->cArgs == 6 && params->rgvarg[5].vt == (VT_BYREF | VT_DISPATCH)) {
      IDispatch* data = *params->rgvarg[5].ppdispVal;
      VARIANT format;
      VariantInit(&format);
      format.vt = VT_I2;
      format.iVal = 1;
      DISPPARAMS call = {&format, nullptr, 1, 0};
      VARIANT result;
      VariantInit(&result);
      if (SUCCEEDED(data->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &call, &result, nullptr, nullptr)))
        text = platform::fromBstr(result.bstrVal);
      VariantClear(&result);
    }
    return S_OK;
  }
};

class WidgetTest : public graphtest::ShownControlFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(showControl(320, 220));
    control_->put_BackColor(0xFFFFFF);
  }
  // Renders, keeps the image and compares it with its reference.
  void check(const std::string& name) {
    control_->Refresh(VARIANT_TRUE);
    platform::test::processEvents();
    graphtest::expectLikeReference(window_->grab().toImage(), name);
  }
};

TEST_F(WidgetTest, OneNode) {
  GraphNode* node = add("Page1", 40, 40);
  node->Release();
  check("one_node");
}

TEST_F(WidgetTest, TwoNodesAnEdgeAndASelection) {
  control_->put_EdgeColor(0xC00000);
  GraphNode* from = add("Start", 30, 60);
  GraphNode* to = add("Finish", 200, 60);
  link("Start", "Finish");
  to->put_Selected(VARIANT_TRUE);
  from->Release();
  to->Release();
  check("edge_and_selection");
}

// A tile of four coloured quarters, so that a wrong phase or a stretched tile shows.
QImage quarteredTile() {
  QImage tile(24, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 24; ++x) tile.setPixel(x, y, x < 12 ? (y < 8 ? qRgb(200, 0, 0) : qRgb(0, 160, 0)) : (y < 8 ? qRgb(0, 0, 220) : qRgb(240, 240, 0)));
  }
  return tile;
}

TEST_F(WidgetTest, ABackgroundPictureIsTiledBehindTheGraph) {
  const std::string path = (root_ / "tile.png").string();
  const QImage tile = quarteredTile();
  ASSERT_TRUE(tile.save(QString::fromStdString(path), "PNG"));
  IPicture* picture = nullptr;
  ASSERT_EQ(platform::loadPicture(path, &picture), S_OK);
  ASSERT_EQ(control_->putref_Picture(picture), S_OK);
  picture->Release();  // the control keeps its own tile
  GraphNode* node = add("Page1", 100, 60);
  node->Release();
  control_->Refresh(VARIANT_TRUE);
  platform::test::processEvents();
  const QImage shot = window_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(shot.save(QString::fromStdString(platform::test::artifactFolder() + "/graphview_tiled_background.png")));
  // Away from the node every pixel is the tile's, repeated from the client's corner.
  int checked = 0;
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 90; ++x) {
      ASSERT_EQ(shot.pixel(x, y), tile.pixel(x % 24, y % 16)) << x << "," << y;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 4500);
  // No picture: the back colour again.
  ASSERT_EQ(control_->putref_Picture(nullptr), S_OK);
  control_->Refresh(VARIANT_TRUE);
  platform::test::processEvents();
  EXPECT_EQ(window_->grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(WidgetTest, ACustomMousePointerShowsTheMouseIcon) {
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(qRgba(0, 0, 0, 255));
  const std::string path = (root_ / "pan.ico").string();
  ASSERT_TRUE(icon.save(QString::fromStdString(path), "ICO"));
  IPicture* picture = nullptr;
  ASSERT_EQ(platform::loadPicture(path, &picture), S_OK);
  // Custom without an icon is the default arrow.
  ASSERT_EQ(control_->put_MousePointer(99), S_OK);
  EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
  ASSERT_EQ(control_->putref_MouseIcon(picture), S_OK);
  EXPECT_EQ(window_->cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(window_->cursor().pixmap().size(), QSize(32, 32));
  EXPECT_EQ(window_->cursor().hotSpot(), QPoint(16, 16));
  // Another pointer kind leaves the icon aside; custom brings it back.
  ASSERT_EQ(control_->put_MousePointer(2), S_OK);
  EXPECT_EQ(window_->cursor().shape(), Qt::CrossCursor);
  ASSERT_EQ(control_->put_MousePointer(99), S_OK);
  EXPECT_EQ(window_->cursor().shape(), Qt::BitmapCursor);
  IDispatch* kept = nullptr;
  ASSERT_EQ(control_->get_MouseIcon(&kept), S_OK);
  EXPECT_EQ(kept, static_cast<IDispatch*>(picture));
  kept->Release();
  ASSERT_EQ(control_->putref_MouseIcon(nullptr), S_OK);
  EXPECT_EQ(window_->cursor().shape(), Qt::ArrowCursor);
  picture->Release();
}

TEST_F(WidgetTest, GridAndSelfLoop) {
  VARIANT_BOOL yes = VARIANT_TRUE;
  control_->put_ShowGrid(&yes);
  control_->put_EdgeColor(0x008000);
  GraphNode* node = add("Loop", 100, 60);
  link("Loop", "Loop");
  node->Release();
  check("grid_and_loop");
}

// The control's bars are flat bars of regular style; flat, they are drawn apart. The images stay
// in the test artifacts.
TEST_F(WidgetTest, TheControlsBarsAreFlatBarsOfTheRegularStyle) {
  GraphNode* node = add("Far", 600, 400);  // beyond the window: both bars have a thumb
  control_->Refresh(VARIANT_TRUE);
  platform::test::processEvents();
  int32_t handle = 0;
  ASSERT_EQ(control_->get_hWnd(&handle), S_OK);
  ASSERT_TRUE(platform::flatScrollBarsInitialized(handle));
  QWidget* vertical = platform::scrollBarWidget(handle, platform::SB_VERT);
  QWidget* horizontal = platform::scrollBarWidget(handle, platform::SB_HORZ);
  ASSERT_NE(vertical, nullptr);
  ASSERT_NE(horizontal, nullptr);
  // The whole window is kept; the bars are compared.
  auto shot = [&](const char* name) {
    platform::test::processEvents();
    const std::string kept = platform::test::artifactFolder() + "/graphview_scrollbars_" + name + ".png";
    EXPECT_TRUE(window_->grab().save(QString::fromStdString(kept)));
    return std::pair{vertical->grab().toImage().convertToFormat(QImage::Format_RGB32),
                     horizontal->grab().toImage().convertToFormat(QImage::Format_RGB32)};
  };
  const auto regular = shot("regular");
  // The regular style is the application's own look: what a plain bar of the same values shows.
  auto* verticalBar = static_cast<QScrollBar*>(vertical);
  QScrollBar plain(Qt::Vertical);
  plain.resize(vertical->size());
  plain.setRange(verticalBar->minimum(), verticalBar->maximum());
  plain.setPageStep(verticalBar->pageStep());
  plain.setValue(verticalBar->value());
  EXPECT_EQ(plain.grab().toImage().convertToFormat(QImage::Format_RGB32), regular.first);
  ASSERT_TRUE(platform::flatSetScrollProperty(handle, platform::WSB_PROP_HSTYLE | platform::WSB_PROP_VSTYLE,
                                              platform::FSB_FLAT_MODE, true));
  const auto flat = shot("flat");
  auto differing = [](const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
  };
  for (const auto& [a, b] : {std::pair{regular.first, flat.first}, std::pair{regular.second, flat.second}}) {
    ASSERT_EQ(a.size(), b.size());
    EXPECT_GT(differing(a, b), a.width() * a.height() / 10);
  }
  // Flat bars are still the control's: a request moves the view as before.
  float top = 0;
  ASSERT_EQ(node->get_Top(&top), S_OK);
  platform::sendMessage(handle, platform::WM_VSCROLL, platform::SB_LINEDOWN, 0);
  float scrolled = 0;
  ASSERT_EQ(node->get_Top(&scrolled), S_OK);
  EXPECT_EQ(scrolled, top - 8);
  node->Release();
}

TEST_F(WidgetTest, QtInputSelectsAndTheEditorRenames) {
  control_->put_AllowNodeLabelEdit(VARIANT_TRUE);
  GraphNode* node = add("Page1", 40, 40);
  auto press = [&](QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, window_->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &event);
  };
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_GraphViewEvents, &point), S_OK);
  auto* sink = new DropSink();
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
  press(QEvent::MouseButtonPress, QPointF(50, 50));
  press(QEvent::MouseButtonRelease, QPointF(50, 50));
  // Selection first, then the press and the release, by their identifiers.
  EXPECT_EQ(sink->events, (std::vector<DISPID>{1, -605, 5}));
  point->Unadvise(cookie);
  point->Release();
  container->Release();
  sink->Release();
  int32_t count = 0;
  control_->get_SelNodeCount(&count);
  EXPECT_EQ(count, 1);
  // A click on the selected node's label opens the editor over it.
  press(QEvent::MouseButtonPress, QPointF(56, 80));
  auto* box = window_->findChild<QLineEdit*>(QStringLiteral("m_txtEditBox"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), QStringLiteral("Page1"));
  box->setText(QStringLiteral("Renamed"));
  Q_EMIT box->textEdited(box->text());
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(box, &enter);
  EXPECT_FALSE(box->isVisible());
  BSTR label = nullptr;
  node->get_Label(&label);
  EXPECT_EQ(platform::fromBstr(label), "Renamed");
  SysFreeString(label);
  node->Release();
}

TEST_F(WidgetTest, AForeignDropBringsItsDataToTheHost) {
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_GraphViewEvents, &point), S_OK);
  auto* sink = new DropSink();
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
  QMimeData mime;
  mime.setText(QStringLiteral("a page from elsewhere"));
  // Over, then dropped: the drag-over reaches the host with State 0 first.
  QDragEnterEvent enter(QPoint(60, 60), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window_, &enter);
  QDropEvent drop(QPointF(60, 60), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window_, &drop);
  EXPECT_EQ(sink->events, (std::vector<DISPID>{12, 11}));
  EXPECT_EQ(sink->text, "a page from elsewhere");
  point->Unadvise(cookie);
  point->Release();
  container->Release();
  sink->Release();
}

// A node drag's data in the desktop's forms, so that any target reads it without the control:
// text as UTF-8 plain text, the files as a URI list, a registered format's bytes unchanged (NUL
// and bytes that are no UTF-8 included); read back, the same data object.
TEST(NodeDragData, TheDragCarriesEveryFormatInTheDesktopsForms) {
  static const std::string runtime = platform::test::useScratchRuntimeFolder();
  const platform::clipboard::FormatId own = platform::clipboard::registerFormat("GraphViewTestFormat");
  ASSERT_NE(own, 0);
  graphview::DataObject data;
  data.data[1] = "/apps/Grüße.htm";
  data.data[15] = "/apps/one.htm\n/apps/two words.htm";
  const std::string bytes("<\0P\0\xff\0", 6);
  data.data[static_cast<int16_t>(own)] = bytes;
  QMimeData mime;
  graphview::putDragData(mime, data);
  EXPECT_EQ(mime.text().toStdString(), "/apps/Grüße.htm");
  EXPECT_EQ(platform::clipboard::takeFileList(mime), (std::vector<std::string>{"/apps/one.htm", "/apps/two words.htm"}));
  EXPECT_EQ(platform::clipboard::takeData(mime, own), platform::clipboard::Bytes(bytes.begin(), bytes.end()));
  EXPECT_EQ(graphview::dragDataOf(&mime).data, data.data);
}

}  // namespace
