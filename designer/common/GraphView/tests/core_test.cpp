// The graph without pixels: geometry, snapping, collections and their rules, extent and
// scrolling.
#include <QStyle>
#include <cmath>

#include "graph_fixture.h"

namespace {

using namespace graphtest;

TEST(Geometry, ProceduresOfTheControl) {
  EXPECT_NEAR(modMath::Angle({0, 0}, {1, 1}), std::atan(1.0), 1e-12);
  EXPECT_NEAR(modMath::Angle({0, 0}, {-1, -1}), std::atan(1.0) + modMath::kPi, 1e-12);
  EXPECT_EQ(modMath::Angle({0, 0}, {0, -5}), 4.71238898038469);
  EXPECT_EQ(modMath::Angle({0, 0}, {0, 0}), 0);
  EXPECT_EQ(modMath::Angle({0, 0}, {-3, 0}), modMath::kPi);
  EXPECT_EQ(modMath::MidPoint({-3, 0}, {0, 0}), (Point{-1, 0}));
  int32_t x = 0;
  int32_t y = 0;
  EXPECT_TRUE(modMath::LinesIntersect({0, 0}, {10, 0}, {5, -5}, {5, 5}, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(modMath::LinesIntersect({0, 0}, {10, 0}, {2, 0}, {8, 0}, x, y));  // collinear
  Point crossing{99, 99};
  // Crosses the left and the top side: the left one comes first.
  EXPECT_TRUE(modMath::LineIntersectsRect({-5, 10}, {10, -5}, Rect{0, 0, 20, 20}, crossing));
  EXPECT_EQ(crossing, (Point{0, 5}));
  Point untouched{7, 7};
  EXPECT_FALSE(modMath::LineIntersectsRect({50, 50}, {60, 60}, Rect{0, 0, 20, 20}, untouched));
  EXPECT_EQ(untouched, (Point{7, 7}));
  EXPECT_TRUE(modMath::RectsIntersect(Rect{0, 0, 10, 10}, Rect{9, 9, 20, 20}));
  EXPECT_FALSE(modMath::RectsIntersect(Rect{0, 0, 10, 10}, Rect{10, 0, 20, 10}));  // touching only
  EXPECT_TRUE(modMath::PointInRect(Rect{0, 0, 10, 10}, 0, 9));
  EXPECT_FALSE(modMath::PointInRect(Rect{0, 0, 10, 10}, 10, 5));
  EXPECT_THROW(modMath::LinesIntersect({0, 0}, {70000, 70000}, {0, 70000}, {70000, 0}, x, y), OverflowError);
}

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

TEST(Geometry, BackgroundTiles) {
  const std::vector<TilePiece> pieces = TileBitmap(0, 0, 100, 40, 32, 32, 10, 0);
  ASSERT_EQ(pieces.size(), 8u);
  EXPECT_EQ(pieces[0], (TilePiece{0, 0, 22, 32, 10, 0}));
  EXPECT_EQ(pieces[1], (TilePiece{22, 0, 32, 32, 0, 0}));
  EXPECT_EQ(pieces[3], (TilePiece{86, 0, 14, 32, 0, 0}));
  EXPECT_EQ(pieces[4], (TilePiece{0, 32, 22, 8, 10, 0}));
}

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
  EXPECT_EQ(core_->labelRect(*n), (Rect{90, 134, 137, 152}));
  EXPECT_EQ(core_->outlineRect(*n), (Rect{98, 98, 132, 132}));
  EXPECT_EQ(core_->boundsRect(*n), (Rect{90, 100, 137, 152}));
  EXPECT_EQ(core_->hitRect(*n), (Rect{100, 100, 132, 134}));
  n->label = "";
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
  const Case cases[] = {{20, 9, 0},   {20, 10, 20},  {20, 29, 20}, {20, 30, 40}, {20, -25, 0},
                        {20, -30, -20}, {15, 7, 0},  {15, 8, 15},  {0, 13, 13}};
  core_->snapToGrid = true;
  for (const Case& c : cases) {
    core_->gridSize = c.grid;
    EXPECT_EQ(core_->snap(c.value), c.snapped) << c.grid << " " << c.value;
    Node n;
    core_->setNodeX(n, c.value);
    EXPECT_EQ(n.x, c.snapped);
  }
  core_->snapToGrid = false;
  core_->gridSize = 20;
  EXPECT_EQ(core_->snap(29), 29);
}

TEST_F(CoreTest, PositionsBeyondSixteenBitsAreRefused) {
  NodePtr n = node("A", 10, 10);
  EXPECT_THROW(core_->setNodeX(*n, 32768), GraphError);
  EXPECT_THROW(core_->setNodeY(*n, -32769), GraphError);
  EXPECT_THROW(core_->moveNode(*n, 40000, 0), GraphError);
  EXPECT_EQ(n->x, 10);
  EXPECT_EQ(n->y, 10);
  core_->setNodeX(*n, 32767);
  EXPECT_EQ(n->x, 32767);
  try {
    core_->setNodeLeft(*n, 1e6f);
    FAIL();
  } catch (const GraphError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
}

TEST_F(CoreTest, KeysCompareWithoutCase) {
  NodePtr page = core_->addNode("Page1", 1, "", 0, 0);
  EXPECT_EQ(page->label, "Page1");
  EXPECT_EQ(page->imageIndex, 0);
  EXPECT_EQ(core_->nodes().find("PAGE1"), page);
  try {
    core_->addNode("page1", 1, "", 0, 0);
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
  EXPECT_EQ(edgeKeys(*core_), (std::vector<std::string>{"B\tC", "K\tB", "K\tC", "C\tK", "K\tK"}));
  EXPECT_EQ(core_->nodes().items().back().second, a);
  EXPECT_EQ(core_->nodes().find("A"), nullptr);
  // The same text changes nothing; other letter case re-keys.
  core_->setNodeKey(a, "K");
  core_->setNodeKey(a, "k");
  EXPECT_EQ(a->key, "k");
  EXPECT_EQ(core_->edges().find("k\tk")->fromNode, "k");
}

TEST_F(CoreTest, RenamingOntoAnotherNodesKeyIsRefusedBeforeAnyChange) {
  NodePtr a = node("A", 0, 0);
  NodePtr b = node("B", 100, 0);
  core_->addEdge("A", "B");
  try {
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
  info.mask = platform::SIF_ALL;
  platform::getScrollInfo(window_, platform::SB_VERT, &info);
  EXPECT_EQ(info.max, 36);
  platform::getScrollInfo(window_, platform::SB_HORZ, &info);
  EXPECT_EQ(info.max, 32);
  EXPECT_EQ(core_->scaleWidth(), 400);
  EXPECT_EQ(core_->scaleHeight(), 300);
  node("Far", 500, 300);
  platform::getScrollInfo(window_, platform::SB_VERT, &info);
  EXPECT_EQ(info.max, 368);
  EXPECT_EQ(info.page, 300u);
  platform::getScrollInfo(window_, platform::SB_HORZ, &info);
  EXPECT_EQ(info.max, 564);
  EXPECT_EQ(core_->graphWidth(), 532);
  EXPECT_EQ(core_->graphHeight(), 352);
  // ScrollBy past the end stops at the last position and moves the view once.
  traces_.clear();
  core_->scrollBy(1000, 0);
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

}  // namespace
