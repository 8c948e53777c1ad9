/*
 * Puts a control in run mode into a visible window and gives tests shortcuts for filling its graph
 * and judging the pixels. A derived fixture calls showControl first, since add and link go through
 * the collections it fetches; TearDown gives those back before the base fixture cleans up. The
 * image helpers stand apart from the fixture and work on any QImage, whether grabbed from the
 * window or printed.
 */
#pragma once
// The control shown in run mode in a window of its own, with the graph's collections at hand,
// and the pixel checks of the tests that look at what it drew.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "control_fixture.h"
#include "platform/com/bstr.h"
#include "platform/qtapplication.h"

namespace graphtest {

class RunModeSite final : public IGraphViewSite {
 public:
  bool userMode() override { return true; }
  std::string extenderName() override { return "gvWorkspace"; }
  void propertyChanged(const char*) override {}
};

// Takes red from the lowest byte, so 0x00C0FF becomes qRgb(255, 192, 0). The top byte is ignored,
// so a system colour must be resolved to its real value beforehand.
inline QRgb rgbOf(uint32_t color) { return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

inline int countOf(const QImage& image, const QRect& wanted, QRgb color) {
  // Clipping to the image keeps pixel() within range; an area wholly outside counts as 0.
  const QRect area = wanted & image.rect();
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == color ? 1 : 0;
  }
  return count;
}
inline int countOf(const QImage& image, QRgb color) { return countOf(image, image.rect(), color); }

// Keeps the image as the artifact graphview_<name>.png and compares it with the reference
// <name>.png within a small tolerance.
inline void expectLikeReference(const QImage& image, const std::string& name) {
  const QImage shot = image.convertToFormat(QImage::Format_RGB32);
  const std::string kept = platform::test::artifactFolder() + "/graphview_" + name + ".png";
  // Saved before the reference is loaded, so a missing or differing reference still leaves the
  // rendered picture to look at.
  ASSERT_TRUE(shot.save(QString::fromStdString(kept)));
  const QString referencePath = QStringLiteral(FG_GRAPHVIEW_REFERENCES "/") + QString::fromStdString(name) + ".png";
  const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
  // Converting an image that failed to load gives a null image again, so this catches a missing
  // file.
  ASSERT_FALSE(reference.isNull()) << "no reference " << referencePath.toStdString() << "; rendered " << kept;
  ASSERT_EQ(reference.size(), shot.size());
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb a = shot.pixel(x, y);
      const QRgb b = reference.pixel(x, y);
      const int delta =
          std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      // The worst channel decides: a grey shift of 40 in all three passes, while 60 in red alone
      // counts.
      if (delta > 48) ++differing;
    }
  }
  // Glyphs may differ by a few pixels between font versions; shapes may not.
  EXPECT_LE(differing, shot.width() * shot.height() / 100) << kept;
}

class ShownControlFixture : public ControlFixture {
 protected:
  // Call this once per test, because a second call would overwrite nodes_ and edges_ without
  // releasing them. Callers wrap it in ASSERT_NO_FATAL_FAILURE, as a failed ASSERT leaves only
  // this function.
  void showControl(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(makeControl(site_));
    fgGraphViewInitProperties(control_);
    window_ = fgGraphViewWindow(control_);
    window_->resize(width, height);
    window_->show();
    fgGraphViewShown(control_);
    ASSERT_EQ(control_->get_Nodes(&nodes_), S_OK);
    ASSERT_EQ(control_->get_Edges(&edges_), S_OK);
  }
  void TearDown() override {
    // The pointers are still null if showControl stopped early.
    if (nodes_ != nullptr) nodes_->Release();
    if (edges_ != nullptr) edges_->Release();
    nodes_ = nullptr;
    edges_ = nullptr;
    ControlFixture::TearDown();
  }
  // The caller owns the returned reference and must release it. The result is null if Add fails
  // without setting it, which is reported but does not end the test.
  GraphNode* add(const char* key, int32_t left, int32_t top) {
    VARIANT missing;
    VariantInit(&missing);
    // An error variant with this code is COM's way of passing an omitted optional argument.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = left;
    VARIANT y = x;
    y.lVal = top;
    BSTR name = platform::toBstr(key);
    GraphNode* node = nullptr;
    EXPECT_EQ(nodes_->Add(name, 1, missing, x, y, missing, &node), S_OK);
    SysFreeString(name);
    return node;
  }
  void link(const char* from, const char* to) {
    BSTR a = platform::toBstr(from);
    BSTR b = platform::toBstr(to);
    GraphEdge* edge = nullptr;
    EXPECT_EQ(edges_->Add(a, b, &edge), S_OK);
    // The test needs no edge object, so the returned reference is dropped at once.
    if (edge != nullptr) edge->Release();
    SysFreeString(a);
    SysFreeString(b);
  }

  RunModeSite site_;
  Nodes* nodes_ = nullptr;
  Edges* edges_ = nullptr;
  QWidget* window_ = nullptr;
};

}  // namespace graphtest
