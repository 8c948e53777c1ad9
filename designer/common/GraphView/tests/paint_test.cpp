// Painting as draw calls: small scenes through a recording canvas.
#include <QStyle>

#include "graph_fixture.h"

namespace {

using namespace graphtest;
using Calls = std::vector<std::string>;

// Runs small scenes through a recording canvas and compares the resulting draw calls as text, so
// both the coordinates and the painting order are pinned without looking at pixels. SetUp turns
// the expected colours into the canvas's text form once the base fixture has run. Most tests then
// build a graph in core_ and read the list from drawAll, while the erasing and printing tests call
// paint and printTo with canvases of their own. Edges come before nodes in the lists, so an index
// such as calls[0] relies on that order.
class PaintTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    back_ = RecordingCanvas::c(platform::translateColor(0x8000000F));
    highlight_ = RecordingCanvas::c(static_cast<int32_t>(platform::sysColor(platform::COLOR_HIGHLIGHT)));
    highlightText_ = RecordingCanvas::c(static_cast<int32_t>(platform::sysColor(platform::COLOR_HIGHLIGHTTEXT)));
  }
  // Each call records on a fresh canvas, so the list holds one pass only. It goes to draw directly
  // and not through paint, which is why no background fill appears in it.
  Calls drawAll(const Rect& clip = Rect{0, 0, 400, 300}) {
    RecordingCanvas canvas;
    core_->draw(canvas, clip, platform::translateColor(core_->backColor));
    return canvas.calls;
  }
  std::string back_;
  std::string highlight_;
  std::string highlightText_;
};

TEST_F(PaintTest, OneNode) {
  node("A", 100, 100);
  EXPECT_EQ(drawAll(), (Calls{"image1:0(100,100)", "fill(108,134,119,152)" + back_,
                              "text(108,134,119,152)'A'#000000..."}));
}

TEST_F(PaintTest, TwoNodesAndAnEdgeWithItsArrow) {
  node("A", 100, 100);
  node("B", 200, 100);
  core_->addEdge("A", "B");
  core_->edgeColor = 0x0000FF;
  // The line starts at the centre of A's icon (100 + 16 = 116) and stops at 198, two pixels short
  // of B's left side at 200. The arrow's tip is that end point, with barbs 13 back and 5 to either
  // side.
  EXPECT_EQ(drawAll(), (Calls{"line(116,116)(198,116)#0000FF", "polygon(198,116)(185,111)(188,116)(185,121)#0000FF",
                              "image1:0(100,100)", "fill(108,134,119,152)" + back_,
                              "text(108,134,119,152)'A'#000000...", "image1:0(200,100)",
                              "fill(208,134,219,152)" + back_, "text(208,134,219,152)'B'#000000..."}));
  // A selected edge takes the selection colour; an edge from below ends on the label.
  core_->edges().find("A\tB")->selected = true;
  core_->edgeSelectionColor = 0x00FF00;
  node("Low", 200, 300);
  core_->addEdge("Low", "B");
  const Calls calls = drawAll();
  EXPECT_EQ(calls[0], "line(116,116)(198,116)#00FF00");
  // Index 2 is the second edge's line, after the first edge's line and arrow. It stops at 152, the
  // bottom of B's label, and keeps the normal colour because only A to B is selected.
  EXPECT_EQ(calls[2], "line(216,316)(216,152)#0000FF");
}

TEST_F(PaintTest, SelectedNodesLieOnTopWithTheirOwnLook) {
  NodePtr a = node("A", 100, 100);
  node("B", 110, 110);
  core_->setNodeSelected(*a, true);
  EXPECT_EQ(drawAll(), (Calls{"image1:0(110,110)", "fill(118,144,129,162)" + back_,
                              "text(118,144,129,162)'B'#000000...", "image1:0(100,100)blend",
                              "fill(108,134,119,152)" + highlight_, "text(108,134,119,152)'A'" + highlightText_,
                              "focus(108,134,119,152)"}));
  core_->hideNodeSelection = true;
  // Index 3 is still A's icon, now without the blend: hiding the selection drops the look but not
  // the place on top.
  EXPECT_EQ(drawAll()[3], "image1:0(100,100)");
}

TEST_F(PaintTest, ASelfLoopIsACircleWithItsArrow) {
  node("A", 100, 100);
  core_->addEdge("A", "A");
  const Calls calls = drawAll();
  // The circle is 22 wide around (130,100), so its leftmost point (119,100) is where the arrow's
  // tip must lie.
  EXPECT_EQ(calls[0], "ellipse(119,89,141,111)#000000");
  // rfind from position 0 is a prefix test, so only the tip is pinned and not the slanted barbs.
  EXPECT_EQ(calls[1].rfind("polygon(119,100)", 0), 0u) << calls[1];
}

TEST_F(PaintTest, OnlyWhatMeetsTheClipIsDrawn) {
  node("A", 100, 100);
  // The icon's outline misses the clip, the label meets it.
  EXPECT_EQ(drawAll(Rect{100, 140, 130, 150}),
            (Calls{"fill(108,134,119,152)" + back_, "text(108,134,119,152)'A'#000000..."}));
  EXPECT_TRUE(drawAll(Rect{300, 200, 400, 300}).empty());
}

TEST_F(PaintTest, GridDotsSitOnePixelBeforeTheSnappedPositions) {
  core_->showGrid = true;
  // Dots come row by row at 20 - 1 and 40 - 1; the next, at 59, lies beyond the clip.
  EXPECT_EQ(drawAll(Rect{0, 0, 45, 45}), (Calls{"pixel(19,19)#000000", "pixel(39,19)#000000", "pixel(19,39)#000000",
                                                "pixel(39,39)#000000"}));
  node("Far", 900, 900);
  core_->scrollBy(8, 0);
  // Scrolling by 8 moves the columns to 19 - 8 = 11 and 39 - 8 = 31. The second row, at 39, is
  // below this clip.
  EXPECT_EQ(drawAll(Rect{0, 0, 35, 25}), (Calls{"pixel(11,19)#000000", "pixel(31,19)#000000"}));
  // A grid size of zero must give no dots even though showGrid is still on.
  core_->gridSize = 0;
  EXPECT_TRUE(drawAll(Rect{0, 0, 45, 45}).empty());
}

TEST_F(PaintTest, ErasingFillsOrTilesTheBackground) {
  RecordingCanvas plain;
  core_->paint(plain, Rect{10, 10, 50, 50}, true);
  EXPECT_EQ(plain.calls, (Calls{"fill(10,10,50,50)" + back_}));
  RecordingCanvas none;
  core_->paint(none, Rect{10, 10, 50, 50}, false);
  EXPECT_TRUE(none.calls.empty());
  // A tiled picture stays fixed to graph co-ordinates while the view scrolls.
  core_->hasPicture = true;
  core_->pictureWidth = 300;
  core_->pictureHeight = 200;
  node("Far", 900, 900);
  core_->scrollBy(10, 0);
  RecordingCanvas tiled;
  core_->paint(tiled, Rect{0, 0, 400, 300}, true);
  // The second pair is the offset within the picture. Scrolled by 10, the first tile starts at its
  // column 10 and shows 300 - 10 = 290 columns; the next starts afresh at 290.
  EXPECT_EQ(tiled.calls[0], "tile(0,0,290,200)(10,0)");
  EXPECT_EQ(tiled.calls[1], "tile(290,0,400,200)(0,0)");
  EXPECT_EQ(tiled.calls[2], "tile(0,200,290,300)(10,0)");
}

TEST_F(PaintTest, PrintingDrawsFromTheGraphsOriginAndKeepsTheView) {
  node("A", 100, 100);
  node("Far", 900, 900);
  core_->scrollBy(50, 40);
  RecordingCanvas canvas;
  core_->printTo(canvas);
  // 942 is Far's left 900 plus a 32 pixel icon and a margin of 10; 962 is 900 plus 52 down to the
  // label's bottom and the same margin.
  EXPECT_EQ(canvas.calls[0], "fill(0,0,942,962)#FFFFFF");
  EXPECT_EQ(canvas.calls[1], "image1:0(100,100)");
  EXPECT_EQ(canvas.calls[2], "fill(108,134,119,152)#FFFFFF");
  EXPECT_EQ(core_->scrollX(), 50);
  EXPECT_EQ(core_->scrollY(), 40);
}

TEST_F(PaintTest, SuspendedPaintingOwesOneFullErase) {
  core_->setRedraw(false);
  core_->refresh(true);
  core_->refresh(true);
  core_->refresh(true);
  EXPECT_TRUE(core_->pendingErase());
  // Emptying the update region first means that the rectangle found below can only come from
  // setRedraw(true).
  platform::validateRect(window_, nullptr);
  core_->setRedraw(true);
  EXPECT_FALSE(core_->pendingErase());
  EXPECT_EQ(platform::updateRect(window_), (Rect{0, 0, 400 + barExtent(), 300 + barExtent()}));
}

}  // namespace
