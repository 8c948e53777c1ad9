// Mouse, keys, selection, node dragging and label editing, checked by what they select, move and
// raise, in order.
#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QStyle>
#include <stdexcept>

#include "control/graphwindow.h"
#include "graph_fixture.h"

namespace {

using namespace graphtest;
using Log = std::vector<std::string>;

class InteractionTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    a_ = node("A", 100, 100);
    b_ = node("B", 200, 100);
    events_.take();
  }
  void click(float x, float y, int16_t shift = 0, int16_t button = 1) {
    core_->mouseDown(button, shift, x, y);
    core_->mouseUp(button, shift, x, y);
  }
  NodePtr a_;
  NodePtr b_;
};

TEST_F(InteractionTest, HitTests) {
  core_->addEdge("A", "B");
  struct Case {
    float x, y;
    const char* node;  // key, or "" for none
    bool edge;
  };
  // A's icon is (100,100)-(132,132), its hit area reaches y 133, its label is (108,134)-(119,152).
  const Case cases[] = {
      {100, 100, "A", false}, {131, 133, "A", false}, {132, 110, "", false},   {110, 140, "A", false},
      {119, 140, "", false},  {160, 116, "", true},   {160, 120.4f, "", true}, {160, 121, "", false},
      {196, 116, "", true},   {210, 116, "B", true},  {130, 100, "A", false}, {99.5f, 99.5f, "A", false},
  };
  for (const Case& c : cases) {
    const NodePtr hit = core_->nodeHitTest(c.x, c.y);
    EXPECT_EQ(hit == nullptr ? "" : hit->key, c.node) << c.x << "," << c.y;
    EXPECT_EQ(core_->edgeHitTest(c.x, c.y) != nullptr, c.edge) << c.x << "," << c.y;
  }
  // The middle of a self loop's circle is no hit.
  core_->addEdge("B", "B");
  EXPECT_EQ(core_->edgeHitTest(230, 100), nullptr);
  // Client points follow the scrolling.
  node("Far", 900, 700);
  core_->scrollBy(8, 0);
  EXPECT_EQ(core_->nodeHitTest(92, 100), a_);
}

TEST_F(InteractionTest, OverlappingNodesPreferTheSelectedOne) {
  NodePtr over = node("Over", 110, 110);
  EXPECT_EQ(core_->nodeHitTest(115, 115), a_);
  core_->setNodeSelected(*over, true);
  EXPECT_EQ(core_->nodeHitTest(115, 115), over);
}

TEST_F(InteractionTest, ClicksAndCtrlClicksSelect) {
  NodePtr c = node("C", 300, 100);
  struct Step {
    float x, y;
    int16_t shift;
    int16_t button;
    std::vector<std::string> selected;
  };
  const Step steps[] = {
      {110, 110, 0, 1, {"A"}},       {210, 110, 2, 1, {"A", "B"}}, {310, 110, 2, 1, {"A", "B", "C"}},
      {110, 110, 2, 1, {"B", "C"}},  {50, 50, 2, 1, {}},           {210, 110, 0, 2, {"B"}},
      {310, 110, 0, 1, {"C"}},
  };
  for (const Step& s : steps) {
    click(s.x, s.y, s.shift, s.button);
    EXPECT_EQ(selected(), s.selected) << s.x << "," << s.shift;
  }
  // Without node drags a plain click on one of several selected nodes keeps them on the press and
  // clears them on the release; the right button clears nothing.
  for (const NodePtr& n : {a_, b_, c}) core_->setNodeSelected(*n, true);
  core_->mouseDown(1, 0, 110, 110);
  EXPECT_EQ(selected().size(), 3u);
  core_->mouseUp(1, 0, 110, 110);
  EXPECT_TRUE(selected().empty());
  for (const NodePtr& n : {a_, b_, c}) core_->setNodeSelected(*n, true);
  click(110, 110, 0, 2);
  EXPECT_EQ(selected().size(), 3u);
  // With node drags a click that does not move leaves the clicked node alone selected.
  core_->allowNodeDrag = true;
  click(210, 110);
  EXPECT_EQ(selected(), std::vector<std::string>{"B"});
}

TEST_F(InteractionTest, RubberBandsSelectInEveryDirection) {
  struct Band {
    float x1, y1, x2, y2;
  };
  const Band bands[] = {{90, 90, 150, 150}, {150, 150, 90, 90}, {90, 150, 150, 90}, {150, 90, 90, 150}};
  for (const Band& band : bands) {
    core_->deselectAllNodes();
    core_->mouseDown(1, 0, band.x1, band.y1);
    ASSERT_NE(core_->rubberBand(), nullptr);
    core_->mouseMove(1, 0, band.x2, band.y2);
    // The selection follows the band as it stood before the latest move.
    EXPECT_TRUE(selected().empty());
    core_->mouseMove(1, 0, band.x2, band.y2);
    EXPECT_EQ(selected(), std::vector<std::string>{"A"});
    core_->mouseUp(1, 0, band.x2, band.y2);
    EXPECT_EQ(core_->rubberBand(), nullptr);
    EXPECT_EQ(selected(), std::vector<std::string>{"A"});
  }
  // No MouseMove event while a band is active.
  events_.take();
  core_->mouseDown(1, 0, 50, 50);
  core_->mouseMove(1, 0, 60, 60);
  core_->mouseUp(1, 0, 60, 60);
  EXPECT_EQ(std::count_if(events_.log.begin(), events_.log.end(),
                          [](const std::string& e) { return e.rfind("MouseMove", 0) == 0; }),
            0);
}

TEST_F(InteractionTest, WithoutSelectionNothingChangesAndNoBandStarts) {
  core_->setNodeSelected(*a_, true);
  core_->allowSelection = false;
  events_.take();
  core_->mouseDown(1, 0, 50, 50);
  EXPECT_EQ(core_->rubberBand(), nullptr);
  EXPECT_EQ(selected(), std::vector<std::string>{"A"});
  EXPECT_EQ(events_.take(), (Log{"MouseDown(1,0,50,50)"}));
  core_->setNodeSelected(*b_, true);
  EXPECT_EQ(selected(), std::vector<std::string>{"A"});
  EXPECT_TRUE(events_.take().empty());
}

TEST_F(InteractionTest, ALaterCaptureLossEndsTheBand) {
  core_->mouseDown(1, 0, 50, 50);
  core_->captureChanged();  // the first one after the press is ignored
  EXPECT_NE(core_->rubberBand(), nullptr);
  core_->captureChanged();
  EXPECT_EQ(core_->rubberBand(), nullptr);
}

TEST_F(InteractionTest, AScriptedSessionRaisesItsEventsInOrder) {
  core_->allowNodeDrag = true;
  core_->allowNodeLabelEdit = true;
  core_->snapToGrid = true;
  core_->gridSize = 20;
  NodePtr c = node("C", 40, 200);
  core_->setNodeSelected(*a_, true);
  core_->setNodeSelected(*c, true);
  events_.take();
  drag_.leaves = true;
  DataObject data;
  drag_.script = [&](const Rect& image) {
    EXPECT_EQ(image, (Rect{40, 100, 132, 232}));
    int32_t allowed = 1;
    core_->dragStart(data, allowed);
    int32_t effect = 3;
    core_->dragOver(data, effect, 1, 0, 120 + 29, 110, 0, {149, 110});
    core_->dragOver(data, effect, 1, 0, 120 + 30, 110, 2, {150, 110});
    core_->dragDrop(data, effect, 1, 0, 120 + 30, 110);
    core_->dragComplete(effect);
  };
  core_->mouseDown(1, 0, 120, 110);
  EXPECT_EQ(events_.take(), (Log{"OLEStartDrag(1)", "OLEDragOver(1,0,149,110),0", "OLEDragOver(1,0,150,110),2",
                                 "NodeMoved(A)", "NodeMoved(C)", "OLEDragDrop(1,0,150,110),3", "OLECompleteDrag(3)",
                                 "MouseDown(1,0,120,110)"}));
  EXPECT_EQ(a_->x, 140);  // 100 + 30 snapped
  EXPECT_EQ(c->x, 80);    // 40 + 30 lands on 80; 29 would have landed on 60
  EXPECT_FALSE(core_->draggingNodes());
  EXPECT_TRUE(core_->redraw);
  core_->mouseUp(1, 0, 150, 110);
  // A click on the label of the only selected node starts renaming instead of a MouseDown.
  click(310, 310);  // empty: clears the selection
  drag_.leaves = false;
  click(150, 110);
  EXPECT_EQ(selected(), std::vector<std::string>{"A"});
  events_.take();
  core_->mouseDown(1, 0, 150, 140);  // A's label, now under x 140
  EXPECT_EQ(events_.take(), (Log{"SelChange", "SelChange", "BeforeNodeLabelEdit(A)"}));
  EXPECT_TRUE(core_->editing());
  core_->editBoxChanged("Start");
  core_->mouseDown(1, 0, 300, 300);  // any press ends the edit, keeping the text, and does nothing else
  EXPECT_EQ(events_.take(), (Log{"AfterNodeLabelEdit(A,Start,False)"}));
  EXPECT_EQ(a_->label, "Start");
  core_->keyDown(40, 1);
  core_->keyPress(97);
  core_->keyUp(40, 1);
  core_->dblClick();
  EXPECT_EQ(events_.take(), (Log{"KeyDown(40,1)", "KeyPress(97)", "KeyUp(40,1)", "DblClick"}));
}

TEST_F(InteractionTest, ANodeDragThatWouldLeaveTheGraphIsRefused) {
  core_->allowNodeDrag = true;
  drag_.leaves = true;
  DataObject data;
  int32_t seenEffect = -1;
  drag_.script = [&](const Rect&) {
    int32_t allowed = 1;
    core_->dragStart(data, allowed);
    int32_t effect = 3;
    core_->dragOver(data, effect, 1, 0, 120 - 120, 110, 0, {0, 110});
    seenEffect = effect;
    effect = 0;
    core_->dragComplete(effect);
  };
  core_->mouseDown(1, 0, 120, 110);
  EXPECT_EQ(seenEffect, 0);
  EXPECT_EQ(events_.take(), (Log{"SelChange", "OLEStartDrag(1)", "OLECompleteDrag(0)", "MouseDown(1,0,120,110)"}));
  EXPECT_EQ(a_->x, 100);
}

TEST_F(InteractionTest, AFailingMoveHandlerLeavesPaintingOn) {
  core_->allowNodeDrag = true;
  core_->setNodeSelected(*a_, true);
  drag_.leaves = true;
  events_.onMoved = [](const NodePtr&) { throw GraphError(0x80040000, "host failed"); };
  DataObject data;
  drag_.script = [&](const Rect&) {
    int32_t allowed = 1;
    core_->dragStart(data, allowed);
    int32_t effect = 3;
    core_->dragOver(data, effect, 1, 0, 150, 110, 0, {150, 110});
    EXPECT_THROW(core_->dragDrop(data, effect, 1, 0, 150, 110), GraphError);
    core_->dragComplete(effect);
  };
  core_->mouseDown(1, 0, 120, 110);
  EXPECT_TRUE(core_->redraw);
}

TEST_F(InteractionTest, AutoScrollWaitsForTwoTicksAndAlwaysStops) {
  node("Far", 900, 900);
  core_->setNodeSelected(*a_, true);
  core_->allowNodeDrag = true;
  drag_.leaves = true;
  DataObject data;
  bool scrolled = false;
  drag_.script = [&](const Rect&) {
    int32_t allowed = 1;
    core_->dragStart(data, allowed);
    int32_t effect = 3;
    core_->dragOver(data, effect, 1, 0, 120, 290, 0, {120, 290});
    core_->dragOver(data, effect, 1, 0, 120, 290, 2, {120, 290});
    EXPECT_TRUE(core_->autoScrollTimerRunning());
    EXPECT_EQ(core_->scrollY(), 0);
    scrolled = platform::test::waitUntil([&] {
      core_->dragOver(data, effect, 1, 0, 120, 290, 2, {120, 290});
      return core_->scrollY() > 0;
    });
    EXPECT_EQ(core_->scrollY(), 8);
    // Leaving the band drops the timer; coming back starts afresh.
    core_->dragOver(data, effect, 1, 0, 120, 150, 2, {120, 150});
    EXPECT_FALSE(core_->autoScrollTimerRunning());
    core_->dragOver(data, effect, 1, 0, 120, 290, 2, {120, 290});
    EXPECT_TRUE(core_->autoScrollTimerRunning());
    // Cancelled without a drop: the timer goes with the drag.
    effect = 0;
    core_->dragComplete(effect);
  };
  core_->mouseDown(1, 0, 120, 110);
  EXPECT_TRUE(scrolled);
  EXPECT_FALSE(core_->autoScrollTimerRunning());
}

TEST_F(InteractionTest, LabelEditingWithCancelFromEitherEvent) {
  core_->setNodeSelected(*a_, true);
  events_.take();
  // Cancelled before: nothing changes and the next press is handled normally.
  events_.cancelBefore = true;
  core_->startNodeLabelEdit();
  EXPECT_FALSE(core_->editing());
  EXPECT_EQ(a_->label, "A");
  EXPECT_FALSE(a_->isBeingEditted);
  EXPECT_FALSE(core_->labelEditor().boxVisible);
  events_.cancelBefore = false;
  events_.take();

  core_->startNodeLabelEdit();
  EXPECT_TRUE(core_->editing());
  EXPECT_TRUE(a_->isBeingEditted);
  EXPECT_EQ(a_->label, "");
  EXPECT_EQ(core_->labelEditor().boxText, "A");
  // The box is centred where the label was and grows about that centre.
  const Rect box = core_->labelEditor().box;
  EXPECT_EQ(box.right - box.left, 18);  // "A" + "WW"
  core_->editBoxChanged("ABCD");
  const Rect wider = core_->labelEditor().box;
  EXPECT_EQ((wider.left + wider.right) / 2, (box.left + box.right) / 2);
  // A second start while one runs does nothing.
  core_->setNodeSelected(*b_, true);
  core_->startNodeLabelEdit();
  EXPECT_EQ(core_->labelEditor().item, a_);
  // Cancelled after: the old label comes back.
  events_.onAfter = [](bool& cancel) { cancel = true; };
  core_->endEdit(true);
  EXPECT_EQ(a_->label, "A");
  EXPECT_FALSE(core_->editing());
  // Escape raises Cancel True; a handler that clears it keeps the typed text.
  core_->setNodeSelected(*b_, false);
  core_->startNodeLabelEdit();
  core_->editBoxChanged("Typed");
  events_.onAfter = [](bool& cancel) { cancel = false; };
  events_.take();
  core_->endEdit(false);
  EXPECT_EQ(events_.take(), (Log{"AfterNodeLabelEdit(A,Typed,True)"}));
  EXPECT_EQ(a_->label, "Typed");
  // Ending again from the end's own handler ends the edit once.
  core_->startNodeLabelEdit();
  events_.onAfter = [&](bool&) { core_->endNodeLabelEdit(); };
  events_.take();
  core_->endNodeLabelEdit();
  EXPECT_EQ(events_.take().size(), 1u);
  EXPECT_FALSE(core_->editing());
}

TEST_F(InteractionTest, ScrollingEndsAnEditKeepingTheText) {
  node("Far", 900, 900);
  core_->setNodeSelected(*a_, true);
  core_->startNodeLabelEdit();
  core_->editBoxChanged("Kept");
  core_->scrollBy(0, 16);
  EXPECT_FALSE(core_->editing());
  EXPECT_EQ(a_->label, "Kept");
}

}  // namespace

namespace {

using namespace graphtest;

TEST_F(InteractionTest, TheGridLiesInGraphCoordinatesAlsoWhenScrolled) {
  node("Far", 900, 900);
  core_->snapToGrid = true;
  core_->gridSize = 20;
  core_->scrollBy(8, 8);
  // A client position is snapped where the grid is: graph 38 goes to 40, not client 40 + 8.
  NodePtr added = core_->addNode("Added", 1, "", 30, 30);
  EXPECT_EQ(added->x, 40);
  EXPECT_EQ(added->y, 40);
  EXPECT_EQ(core_->nodeLeft(*added), 32);
  // The drag outline shows where the drop puts the node.
  core_->setNodeSelected(*a_, true);
  core_->allowNodeDrag = true;
  drag_.leaves = true;
  DataObject data;
  Rect outline;
  drag_.script = [&](const Rect&) {
    int32_t allowed = 1;
    core_->dragStart(data, allowed);
    int32_t effect = 3;
    core_->dragOver(data, effect, 1, 0, 112 + 29, 102, 0, {141, 102});
    outline = a_->dragIcon;
    core_->dragDrop(data, effect, 1, 0, 112 + 29, 102);
    core_->dragComplete(effect);
  };
  core_->mouseDown(1, 0, 112, 102);
  EXPECT_EQ(a_->x, 120);  // 100 + 29 snapped to 120
  EXPECT_EQ(outline.left, core_->graphToClientX(a_->x) + 2);
  EXPECT_EQ(outline.top, core_->graphToClientY(a_->y));
}

}  // namespace

namespace {

using namespace graphtest;

TEST_F(InteractionTest, HitTestsFollowMovesAndLabels) {
  EXPECT_EQ(core_->nodeHitTest(110, 110), a_);
  core_->moveNode(*a_, 300, 0);
  EXPECT_EQ(core_->nodeHitTest(110, 110), nullptr);
  EXPECT_EQ(core_->nodeHitTest(410, 110), a_);
  // A longer label reaches into another cell of the graph.
  EXPECT_EQ(core_->nodeHitTest(340, 140), nullptr);
  core_->setNodeLabel(*a_, std::string(30, 'w'));  // 180 pixels, from x 331
  EXPECT_EQ(core_->nodeHitTest(340, 140), a_);
  core_->nodeFont->size = 20;  // through the font object: the index follows too
  EXPECT_EQ(core_->nodeHitTest(340, 140), a_);
}

// A failing handler of the drag's feedback is reported under the feedback's own routine, not under
// the drag-over in which the window asks for it.
TEST_F(GraphTest, TheWindowTrapsEachDragEventUnderItsOwnRoutine) {
  struct FailingFeedback final : GraphEvents {
    void OLEGiveFeedback(int32_t&, bool&) override { throw std::runtime_error("feedback failed"); }
    void OLEDragOver(DataObject&, int32_t&, int16_t&, int16_t&, float&, float&, int16_t&) override { ++over; }
    int over = 0;
  } events;
  graphview::GraphWindow window;
  window.resize(400, 300);
  Services services;
  services.window = platform::windowHandle(&window);
  services.metrics = &metrics_;
  services.imageLists = &images_;
  services.events = &events;
  services.drag = &drag_;
  GraphCore core(services);
  window.attach(&core);
  std::vector<std::string> failed;
  window.trap = [&](const char* routine, const std::function<void()>& body) {
    try {
      body();
    } catch (const std::exception& e) {
      failed.push_back(std::string(routine) + e.what());
    }
  };
  DataObject data;
  int32_t allowed = 3;
  core.dragStart(data, allowed);
  QMimeData mime;
  QDragEnterEvent enter(QPoint(200, 150), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  QDragMoveEvent move(QPoint(200, 150), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &move);
  EXPECT_EQ(events.over, 2);
  EXPECT_EQ(failed, std::vector<std::string>{"m_imgDragNode_OLEGiveFeedback: feedback failed"});
  window.attach(nullptr);
}

}  // namespace
