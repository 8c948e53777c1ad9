// The graph without pixels: geometry, snapping, collections and their rules, extent and
// scrolling.
#include <QStyle>
#include <cmath>

#include "graph_fixture.h"
#include "scrollbars.h"

namespace {

using namespace graphtest;

// Pins the edge rules of the geometry helpers: angles run from 0 up to a full turn with y growing
// downwards, so a point straight above gives three quarters of a turn, and two equal points give 0
// instead of failing.
TEST(Geometry, ProceduresOfTheControl) {
  EXPECT_NEAR(modMath::Angle({0, 0}, {1, 1}), std::atan(1.0), 1e-12);
  EXPECT_NEAR(modMath::Angle({0, 0}, {-1, -1}), std::atan(1.0) + modMath::kPi, 1e-12);
  EXPECT_EQ(modMath::Angle({0, 0}, {0, -5}), 4.71238898038469);
  EXPECT_EQ(modMath::Angle({0, 0}, {0, 0}), 0);
  EXPECT_EQ(modMath::Angle({0, 0}, {-3, 0}), modMath::kPi);
  // The middle of -3 and 0 is -1.5 and comes out as -1, so halves are cut towards zero and not
  // down to -2.
  EXPECT_EQ(modMath::MidPoint({-3, 0}, {0, 0}), (Point{-1, 0}));
  int32_t x = 0;
  int32_t y = 0;
  EXPECT_TRUE(modMath::LinesIntersect({0, 0}, {10, 0}, {5, -5}, {5, 5}, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(modMath::LinesIntersect({0, 0}, {10, 0}, {2, 0}, {8, 0}, x, y));  // collinear
  // The start value lies off the segment, so the check below passes only if the call really writes
  // its result. The segment follows x + y = 5 and meets the left side at (0, 5) and the top side
  // at (5, 0).
  Point crossing{99, 99};
  // Crosses the left and the top side: the left one comes first.
  EXPECT_TRUE(modMath::LineIntersectsRect({-5, 10}, {10, -5}, Rect{0, 0, 20, 20}, crossing));
  EXPECT_EQ(crossing, (Point{0, 5}));
  // On a miss the output point must keep what the caller put in it.
  Point untouched{7, 7};
  EXPECT_FALSE(modMath::LineIntersectsRect({50, 50}, {60, 60}, Rect{0, 0, 20, 20}, untouched));
  EXPECT_EQ(untouched, (Point{7, 7}));
  EXPECT_TRUE(modMath::RectsIntersect(Rect{0, 0, 10, 10}, Rect{9, 9, 20, 20}));
  EXPECT_FALSE(modMath::RectsIntersect(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}));  // touching only
  // A rectangle includes its left and top edges and excludes its right and bottom ones: x = 0 and
  // y = 9 are inside, x = 10 is outside.
  EXPECT_TRUE(modMath::PointInRect(Rect{0, 0, 10, 10}, 0, 9));
  EXPECT_FALSE(modMath::PointInRect(Rect{0, 0, 10, 10}, 10, 5));
  // Products of these coordinates reach 70000 * 70000 = 4.9 billion, beyond 32 bits. The helper
  // has to throw rather than wrap round and give a wrong answer.
  EXPECT_THROW(modMath::LinesIntersect({0, 0}, {70000, 70000}, {0, 70000}, {70000, 0}, x, y), OverflowError);
}

// At angle 0 the head points right: the barbs lie 13 behind the tip and 5 to each side, and the
// notch lies 10 behind. A quarter turn takes the offset (-13, -5) to (5, -13), giving (105, 37).
// Scale 2 doubles the offsets, so the first barb is at (100 - 26, 50 - 10).
TEST(Geometry, TheArrowHead) {
  ArrowShape arrow;
  arrow.tip = {100, 50};
  EXPECT_EQ(arrow.polygon(), (std::vector<Point>{{100, 50}, {87, 45}, {90, 50}, {87, 55}}));
  arrow.angle = modMath::kHalfPi;
  EXPECT_EQ(arrow.polygon(), (std::vector<Point>{{100, 50}, {105, 37}, {100, 40}, {95, 37}}));
  arrow.angle = 0;
  arrow.scaleFactor = 2;
  EXPECT_EQ(arrow.polygon()[1], (Point{74, 40}));
}

// A 100 by 40 area is filled with 32 by 32 tiles, starting 10 pixels into the tile. The first
// column therefore shows only 22 pixels, and the row is 22 + 32 + 32 + 14 = 100. The second row
// keeps the remaining 8 pixels of height. Pieces come row by row, four to a row.
TEST(Geometry, BackgroundTiles) {
  const std::vector<TilePiece> pieces = TileBitmap(0, 0, 100, 40, 32, 32, 10, 0);
  ASSERT_EQ(pieces.size(), 8u);
  EXPECT_EQ(pieces[0], (TilePiece{0, 0, 22, 32, 10, 0}));
  EXPECT_EQ(pieces[1], (TilePiece{22, 0, 32, 32, 0, 0}));
  EXPECT_EQ(pieces[3], (TilePiece{86, 0, 14, 32, 0, 0}));
  EXPECT_EQ(pieces[4], (TilePiece{0, 32, 22, 8, 10, 0}));
}

// Weight and charset take no part in the comparison, and the copy leaves the target's weight
// alone: it stays 400 although the source has 700.
TEST(Fonts, OnlySixAttributesCount) {
  Font a;
  Font b;
  b.weight = 700;
  b.charset = 2;
  EXPECT_FALSE(FontsDiffer(a, b));
  b.name = "ms sans serif";
  EXPECT_TRUE(FontsDiffer(a, b));
  CopyFont(a, b);
  EXPECT_EQ(a.name, "ms sans serif");
  EXPECT_EQ(a.weight, 400);
}

using CoreTest = GraphTest;

TEST_F(CoreTest, NodeShapes) {
  NodePtr n = core_->addNode("Page1", 1, "", 100, 100);
  n->label = "abcdefg";  // 42 pixels in the test metrics
  EXPECT_EQ(core_->centerPoint(*n), (Point{116, 116}));
  // The 42 pixel text is centred on x = 116, from 95 to 137, with 5 more pixels on the left, hence
  // 90. The label starts 2 below the 32 pixel image and is 18 high.
  EXPECT_EQ(core_->labelRect(*n), (Rect{90, 134, 137, 152}));
  EXPECT_EQ(core_->outlineRect(*n), (Rect{98, 98, 132, 132}));
  // The bounds join the image and the label, so a wide label makes them wider than the node. The
  // hit area below ignores the label but includes the 2 pixel gap above it.
  EXPECT_EQ(core_->boundsRect(*n), (Rect{90, 100, 137, 152}));
  EXPECT_EQ(core_->hitRect(*n), (Rect{100, 100, 132, 134}));
  n->label = "";
  // An empty label still has the 5 extra pixels, so its rectangle is narrow but not empty.
  EXPECT_EQ(core_->labelRect(*n), (Rect{111, 134, 116, 152}));
  core_->imageList = TestImageLists::kLarge;
  EXPECT_EQ(core_->nodeWidth(), 48);
  EXPECT_EQ(core_->nodeHeight(), 40);
  core_->imageList = 12345;  // no such list
  EXPECT_EQ(core_->nodeWidth(), 0);
}

TEST_F(CoreTest, SnapRoundsHalvesToEvenAndTruncates) {
  struct Case {
    int32_t grid;
    int32_t value;
    int32_t snapped;
  };
  // The values fit adding half a grid step and cutting the quotient towards zero: 30 + 10 = 40
  // gives 40, while -25 + 10 = -15 gives 0. With grid 15 the half is 7.5, so 7 becomes 14.5,
  // rounds to the even 14 and gives 0; 8 becomes 15.5, rounds to 16 and gives 15. Grid 0 leaves
  // the value as it is, with no division by zero.
  const Case cases[] = {{20, 9, 0},   {20, 10, 20},  {20, 29, 20}, {20, 30, 40}, {20, -25, 0},
                        {20, -30, -20}, {15, 7, 0},  {15, 8, 15},  {0, 13, 13}};
  core_->snapToGrid = true;
  for (const Case& c : cases) {
    core_->gridSize = c.grid;
    EXPECT_EQ(core_->snap(c.value), c.snapped) << c.grid << " " << c.value;
    // The position setter must apply the same snapping as the direct call.
    Node n;
    core_->setNodeX(n, c.value);
    EXPECT_EQ(n.x, c.snapped);
  }
  // The switch decides, not the grid size: 29 stays 29 although a grid of 20 is set.
  core_->snapToGrid = false;
  core_->gridSize = 20;
  EXPECT_EQ(core_->snap(29), 29);
}

TEST_F(CoreTest, PositionsBeyondSixteenBitsAreRefused) {
  NodePtr n = node("A", 10, 10);
  EXPECT_THROW(core_->setNodeX(*n, 32768), GraphError);
  EXPECT_THROW(core_->setNodeY(*n, -32769), GraphError);
  // Only x is out of range here. The checks below also show that y was not set to 0 before x was
  // refused.
  EXPECT_THROW(core_->moveNode(*n, 40000, 0), GraphError);
  EXPECT_EQ(n->x, 10);
  EXPECT_EQ(n->y, 10);
  core_->setNodeX(*n, 32767);
  EXPECT_EQ(n->x, 32767);
  try {
    // The float setter reports the same kind of error as the integer ones, even for a value far
    // outside 16 bits.
    core_->setNodeLeft(*n, 1e6f);
    FAIL();
  } catch (const GraphError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
}

TEST_F(CoreTest, KeysCompareWithoutCase) {
  NodePtr page = core_->addNode("Page1", 1, "", 0, 0);
  // With an empty text passed in, the label falls back to the key. The 1 passed as second argument
  // ends up as image index 0.
  EXPECT_EQ(page->label, "Page1");
  EXPECT_EQ(page->imageIndex, 0);
  EXPECT_EQ(core_->nodes().find("PAGE1"), page);
  try {
    core_->addNode("page1", 1, "", 0, 0);
    // Reached only if the call above did not throw; without it a missing error would pass
    // unnoticed.
    FAIL();
  } catch (const GraphError& e) {
    EXPECT_EQ(e.number(), kErrKeyInUse);
  }
  EXPECT_EQ(core_->nodes().size(), 1u);
  try {
    core_->removeNode("nothing");
    FAIL();
  } catch (const GraphError& e) {
    EXPECT_EQ(e.number(), kErrInvalidArgument);
  }
}

// Lists the edge keys in collection order, so tests can check order as well as content. A key is
// the two node keys joined by a tab, as in "A\tB".
std::vector<std::string> edgeKeys(GraphCore& core) {
  std::vector<std::string> keys;
  for (const auto& [key, edge] : core.edges().items()) keys.push_back(key);
  return keys;
}

TEST_F(CoreTest, RemovingANodeInAnyCaseTakesItsEdges) {
  node("A", 0, 0);
  node("B", 100, 0);
  node("C", 200, 0);
  core_->addEdge("A", "B");
  core_->addEdge("B", "C");
  core_->addEdge("C", "A");
  core_->addEdge("B", "B");
  // Three of the four edges touch B, as start, as end or as both, and must go with it. An edge
  // left behind would name a node that no longer exists.
  core_->removeNode("b");
  EXPECT_EQ(edgeKeys(*core_), std::vector<std::string>{"C\tA"});
  EXPECT_EQ(core_->nodes().size(), 2u);
}

TEST_F(CoreTest, EdgesNameExistingNodes) {
  node("A", 0, 0);
  try {
    core_->addEdge("A", "Missing");
    FAIL();
  } catch (const GraphError& e) {
    EXPECT_EQ(e.number(), kErrInvalidArgument);
  }
  EXPECT_EQ(core_->edges().size(), 0u);
  // The pair counts as the same edge in any letter case, so adding it again is refused, and
  // removing it as "A", "A" works once and then fails.
  core_->addEdge("A", "a");  // a self loop, in other letter case
  EXPECT_THROW(core_->addEdge("a", "A"), GraphError);
  EXPECT_NO_THROW(core_->removeEdge("A", "A"));
  EXPECT_THROW(core_->removeEdge("A", "A"), GraphError);
}

TEST_F(CoreTest, RenamingReKeysEveryEdgeAndMovesThemLast) {
  NodePtr a = node("A", 0, 0);
  node("B", 100, 0);
  node("C", 200, 0);
  core_->addEdge("A", "B");
  core_->addEdge("A", "C");
  core_->addEdge("B", "C");
  core_->addEdge("C", "A");
  core_->addEdge("A", "A");
  core_->setNodeKey(a, "K");
  // B to C does not touch the renamed node and keeps its place, now first. The other four are
  // taken out and appended in their old order, which is why C to K comes after K to C.
  EXPECT_EQ(edgeKeys(*core_), (std::vector<std::string>{"B\tC", "K\tB", "K\tC", "C\tK", "K\tK"}));
  EXPECT_EQ(core_->nodes().items().back().second, a);
  EXPECT_EQ(core_->nodes().find("A"), nullptr);
  // The same text changes nothing; other letter case re-keys.
  core_->setNodeKey(a, "K");
  core_->setNodeKey(a, "k");
  EXPECT_EQ(a->key, "k");
  // The lookup ignores case and could match an edge with the old spelling, so the stored end name
  // is checked too.
  EXPECT_EQ(core_->edges().find("k\tk")->fromNode, "k");
}

TEST_F(CoreTest, RenamingOntoAnotherNodesKeyIsRefusedBeforeAnyChange) {
  NodePtr a = node("A", 0, 0);
  NodePtr b = node("B", 100, 0);
  core_->addEdge("A", "B");
  try {
    // The new key differs from B's only in case and still collides. The node, both lookups and the
    // edge must be as before, since a half-done rename would leave edges naming a missing node.
    core_->setNodeKey(a, "b");
    FAIL();
  } catch (const GraphError& e) {
    EXPECT_EQ(e.number(), kErrKeyInUse);
  }
  EXPECT_EQ(a->key, "A");
  EXPECT_EQ(core_->nodes().find("A"), a);
  EXPECT_EQ(core_->nodes().find("B"), b);
  EXPECT_EQ(edgeKeys(*core_), std::vector<std::string>{"A\tB"});
}

TEST_F(CoreTest, ScrollRangesFollowTheExtent) {
  platform::ScrollInfo info;
  // The mask selects which fields a query fills in, so it has to be set before the first call.
  info.mask = platform::SIF_ALL;
  platform::getScrollInfo(window_, platform::SB_VERT, &info);
  EXPECT_EQ(info.max, 36);
  platform::getScrollInfo(window_, platform::SB_HORZ, &info);
  EXPECT_EQ(info.max, 32);
  EXPECT_EQ(core_->scaleWidth(), 400);
  EXPECT_EQ(core_->scaleHeight(), 300);
  node("Far", 500, 300);
  platform::getScrollInfo(window_, platform::SB_VERT, &info);
  // The lowest point is the label's bottom, 300 + 32 + 2 + 18 = 352, and 16 of margin makes 368.
  // Across, 500 + 32 = 532 and a margin of 32 makes 564.
  EXPECT_EQ(info.max, 368);
  EXPECT_EQ(info.page, 300u);
  platform::getScrollInfo(window_, platform::SB_HORZ, &info);
  EXPECT_EQ(info.max, 564);
  EXPECT_EQ(core_->graphWidth(), 532);
  EXPECT_EQ(core_->graphHeight(), 352);
  // ScrollBy past the end stops at the last position and moves the view once.
  traces_.clear();
  core_->scrollBy(1000, 0);
  // The last position is max - page + 1 = 564 - 400 + 1 = 165. The node at 500 then appears at 500
  // - 165 = 335.
  EXPECT_EQ(core_->scrollX(), 165);
  EXPECT_EQ(std::count(traces_.begin(), traces_.end(), "m_ScrollBars_Change(efsHorizontal): 165"), 1);
  EXPECT_EQ(core_->graphToClientX(500), 335);
  core_->clear();
  EXPECT_EQ(core_->scrollX(), 0);
  EXPECT_EQ(core_->nodes().size(), 0u);
}

TEST_F(CoreTest, KeysScrollThroughTheWindowsScrollRequests) {
  node("Far", 1000, 1000);
  struct Case {
    int16_t key;
    float x, y;
  };
  // The codes are Windows virtual keys, and each case starts where the one before ended. Arrows
  // move by 8 and Page Down by 64, so 8 becomes 72. Home and End act on the vertical bar only,
  // leaving x at 8; End reaches 1052 + 16 - 300 + 1 = 769.
  const Case cases[] = {{40, 0, 8}, {40, 0, 16}, {38, 0, 8}, {39, 8, 8}, {34, 8, 72}, {36, 8, 0}, {35, 8, 769}, {37, 0, 769}};
  for (const Case& c : cases) {
    core_->keyDown(c.key, 0);
    EXPECT_EQ(core_->scrollX(), c.x) << c.key;
    EXPECT_EQ(core_->scrollY(), c.y) << c.key;
  }
  // A host that clears the key code stops the scrolling.
  events_.onKeyDown = [](int16_t& code) { code = 0; };
  core_->keyDown(38, 0);
  EXPECT_EQ(core_->scrollY(), 769);
}

TEST_F(CoreTest, EnsureVisibleScrollsByLinesAndEnds) {
  NodePtr near = node("Near", 100, 100);
  events_.take();
  EXPECT_FALSE(core_->ensureVisible(*near));
  NodePtr far = node("Far", 600, 500);
  EXPECT_TRUE(core_->ensureVisible(*far));
  // After scrolling, the node must keep a margin of 32 to the window's edges.
  EXPECT_GE(core_->graphToClientX(far->x), 32);
  EXPECT_LE(core_->graphToClientX(far->x + 32) + 32, 400);
  EXPECT_LE(core_->graphToClientY(far->y + 32) + 32, 300);
  // A window too small for a node and both margins: the loop still ends.
  widget_->resize(60 + barExtent(), 60 + barExtent());
  core_->resize();
  NodePtr other = node("Other", 300, 300);
  core_->ensureVisible(*other);
  // And the user can still scroll afterwards.
  const float before = core_->scrollY();
  core_->keyDown(38, 0);
  EXPECT_NE(core_->scrollY(), before);
}

// The control's scroll-bar object on a window of its own, with the values it reports.
class ScrollBarsTest : public GraphTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(GraphTest::SetUp());
    barsWidget_ = std::make_unique<QWidget>();
    barsWidget_->resize(200, 150);
    barsWindow_ = platform::windowHandle(barsWidget_.get());
    subclass_ = create<GSubClass>(CLSID_GSubClass, IID_GSubClass);
    ASSERT_NE(subclass_, nullptr);
  }
  // The bars let go of the window before the subclass object and the widget go away. The null
  // checks cover a setup that stopped early and tests that released the bars themselves. The
  // flat-bar switch outlives a test, so it is turned back on for the next one.
  void TearDown() override {
    if (bars_ != nullptr) {
      bars_->detach();
      bars_->Release();
    }
    if (subclass_ != nullptr) subclass_->Release();
    platform::setFlatScrollBarsAvailable(true);
    barsWidget_.reset();
    GraphTest::TearDown();
  }
  // Made as the control makes its bars, with the style given before Create.
  void makeBars(int32_t style = 0) {
    // The callback reads the value through bars_, so it must not run before this assignment is
    // complete. Events stay off until setup ends, which also keeps setup changes out of the
    // reports.
    bars_ = new ScrollBars(subclass_, [this](int32_t bar, bool scrolling) {
      reports_.push_back(std::string(scrolling ? "Scroll" : "Change") + "(" + std::to_string(bar) + ")=" +
                         std::to_string(bars_->Value(bar)));
    });
    bars_->setEventsEnabled(false);
    bars_->setStyle(style);
    bars_->Create(barsWindow_);
    for (int32_t bar : {efsHorizontal, efsVertical}) {
      bars_->setSmallChange(bar, 8);
      bars_->setLargeChange(bar, 64);
      bars_->setEnabled(bar, true);
      bars_->setVisible(bar, true);
    }
    bars_->setEventsEnabled(true);
  }
  int32_t styleOf(uint32_t property) {
    // Starts at -1 so that a failed query cannot pass for style 0.
    int32_t style = -1;
    platform::flatGetScrollProperty(barsWindow_, property, &style);
    return style;
  }
  void request(uint32_t message, uint32_t code) { platform::sendMessage(barsWindow_, message, code, 0); }

  std::unique_ptr<QWidget> barsWidget_;
  platform::WindowHandle barsWindow_ = 0;
  GSubClass* subclass_ = nullptr;
  // Held by reference count, not by a smart pointer. A test that releases it must also set it to
  // null, or TearDown would release it again.
  ScrollBars* bars_ = nullptr;
  std::vector<std::string> reports_;
};

TEST_F(ScrollBarsTest, StylesGoToTheBarsTheOrientationNames) {
  struct Case {
    int32_t orientation;
    int32_t style;
    int32_t horizontal, vertical;  // the styles the bars have afterwards
    bool horizontalShown, verticalShown;
  };
  // Orientation 0 means the horizontal bar, 1 the vertical and 2 both. A style reaches only the
  // bars named, so orientation 0 with style 2 leaves the hidden vertical bar at 0.
  const Case cases[] = {
      {2, 2, 2, 2, true, true}, {2, 1, 1, 1, true, true},  {0, 2, 2, 0, true, false},
      {1, 2, 0, 2, false, true}, {1, 1, 0, 1, false, true}, {0, 0, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    makeBars();
    EXPECT_TRUE(bars_->CanBeFlat());
    bars_->setOrientation(c.orientation);
    bars_->setStyle(c.style);
    EXPECT_EQ(bars_->Style(), c.style);
    EXPECT_EQ(bars_->Orientation(), c.orientation);
    EXPECT_EQ(styleOf(platform::WSB_PROP_HSTYLE), c.horizontal) << c.orientation << "/" << c.style;
    EXPECT_EQ(styleOf(platform::WSB_PROP_VSTYLE), c.vertical) << c.orientation << "/" << c.style;
    EXPECT_EQ(platform::scrollBarVisible(barsWindow_, platform::SB_HORZ), c.horizontalShown) << c.orientation;
    EXPECT_EQ(platform::scrollBarVisible(barsWindow_, platform::SB_VERT), c.verticalShown) << c.orientation;
    // Letting go undoes the flat bars; the next object starts from regular bars.
    bars_->detach();
    EXPECT_FALSE(platform::flatScrollBarsInitialized(barsWindow_));
    bars_->Release();
    bars_ = nullptr;
  }
  // A style set before Create reaches the bars when Create binds them.
  makeBars(2);
  EXPECT_TRUE(platform::flatScrollBarsInitialized(barsWindow_));
  EXPECT_EQ(styleOf(platform::WSB_PROP_HSTYLE), 2);
  EXPECT_EQ(styleOf(platform::WSB_PROP_VSTYLE), 2);
  // Orientation shows and hides with the window's own call, and the bars keep their style.
  bars_->setOrientation(1);
  EXPECT_FALSE(platform::scrollBarVisible(barsWindow_, platform::SB_HORZ));
  bars_->setOrientation(2);
  EXPECT_TRUE(platform::scrollBarVisible(barsWindow_, platform::SB_HORZ));
  EXPECT_EQ(styleOf(platform::WSB_PROP_HSTYLE), 2);
}

TEST_F(ScrollBarsTest, WithoutFlatBarsAStyleChangesNothing) {
  // Has to come before makeBars, because whether the bars can be flat is settled when Create binds
  // the window.
  platform::setFlatScrollBarsAvailable(false);
  makeBars(2);  // before Create the object cannot know, and takes the style
  EXPECT_FALSE(bars_->CanBeFlat());
  EXPECT_FALSE(platform::flatScrollBarsInitialized(barsWindow_));
  EXPECT_TRUE(platform::scrollBarVisible(barsWindow_, platform::SB_VERT));
  // Going back to style 0 is accepted without flat bars; the other styles tried below are ignored
  // and the value stays 0.
  bars_->setStyle(0);
  EXPECT_EQ(bars_->Style(), 0);
  bars_->setStyle(2);
  EXPECT_EQ(bars_->Style(), 0);
  bars_->setStyle(1);
  EXPECT_EQ(bars_->Style(), 0);
  // Bound again where flat bars exist, the object can be flat once more.
  platform::setFlatScrollBarsAvailable(true);
  bars_->Create(barsWindow_);
  EXPECT_TRUE(bars_->CanBeFlat());
  EXPECT_TRUE(platform::flatScrollBarsInitialized(barsWindow_));
}

// The same user requests with flat bars and without: the bars keep the range, page and position
// the object sets through either set of calls.
TEST_F(ScrollBarsTest, RequestsMoveTheBarsWithAndWithoutFlatBars) {
  for (bool flat : {true, false}) {
    platform::setFlatScrollBarsAvailable(flat);
    makeBars();
    EXPECT_EQ(bars_->CanBeFlat(), flat);
    platform::ScrollInfo info;
    info.min = 0;
    info.max = 100;
    info.page = 20;
    // The last argument picks the fields to apply, so the position in info is not used.
    bars_->SetInfoAndNotify(efsVertical, info, platform::SIF_RANGE | platform::SIF_PAGE);
    EXPECT_EQ(bars_->Max(efsVertical), 100);
    EXPECT_EQ(bars_->Page(efsVertical), 20);
    // Drops whatever the range change reported, leaving only the user requests to compare.
    reports_.clear();
    for (int i = 0; i < 5; ++i) request(platform::WM_VSCROLL, platform::SB_LINEDOWN);
    request(platform::WM_VSCROLL, platform::SB_BOTTOM);
    // Five line steps of 8 reach 40, and the bottom is 100 - 20 + 1 = 81. Each request reports one
    // Change and no Scroll.
    EXPECT_EQ(reports_, (std::vector<std::string>{"Change(1)=8", "Change(1)=16", "Change(1)=24", "Change(1)=32",
                                                  "Change(1)=40", "Change(1)=81"}))
        << flat;
    platform::ScrollInfo kept;
    kept.mask = platform::SIF_ALL;
    // Reads the window's own bar, not the object, to show that both hold the same state.
    ASSERT_TRUE(platform::getScrollInfo(barsWindow_, platform::SB_VERT, &kept));
    EXPECT_EQ(kept.pos, 81);
    EXPECT_EQ(kept.page, 20u);
    EXPECT_EQ(kept.max, 100);
    bars_->setMin(efsVertical, 10);
    EXPECT_EQ(bars_->Min(efsVertical), 10);
    bars_->setPage(efsVertical, 30);
    // A larger page lowers the last position to 100 - 30 + 1 = 71, so the value is pulled back
    // from 81.
    EXPECT_EQ(bars_->Value(efsVertical), 71);
    // Disabled arrows leave Enabled as it was.
    bars_->setArrowStates(efsVertical, platform::ESB_DISABLE_BOTH);
    EXPECT_TRUE(bars_->Enabled(efsVertical));
    EXPECT_FALSE(platform::scrollBarWidget(barsWindow_, platform::SB_VERT)->isEnabled());
    // Enabled is already true here, yet the call must still reach the bar and undo the disabled
    // arrows; skipping it as no change would leave the bar dead.
    bars_->setEnabled(efsVertical, true);
    EXPECT_TRUE(platform::scrollBarWidget(barsWindow_, platform::SB_VERT)->isEnabled());
    bars_->detach();
    bars_->Release();
    bars_ = nullptr;
    // The window keeps its range and position after the object is gone, so they are reset for the
    // second pass to start from the same state.
    platform::ScrollInfo reset;
    reset.mask = platform::SIF_RANGE | platform::SIF_PAGE | platform::SIF_POS;
    platform::setScrollInfo(barsWindow_, platform::SB_VERT, reset, true);
  }
}

}  // namespace
