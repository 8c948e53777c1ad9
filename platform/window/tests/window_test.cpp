// The window layer: handles, properties, procedure chains, Qt events as messages, painting,
// scroll bars, capture, colours, posted messages and timers.
#include "platform/window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/qtapplication.h"

namespace {

using namespace platform;

// One delivered message, exactly as a procedure received it. The defaulted equality lets a test
// compare a log entry, or a whole log, with a literal.
struct Message {
  WindowHandle window;
  uint32_t message;
  uint32_t wParam;
  int32_t lParam;
  bool operator==(const Message&) const = default;
};

// Shared by every window that runs recordingProcedure, so it keeps the order of messages across
// windows; messagesOf picks out one window's share.
std::vector<Message> g_log;
// The procedure value that recordingProcedure forwards to, whichever window the message was for.
// Windows given the recorder later in a test therefore forward to this same procedure.
int32_t g_previous = 0;
// When true, recordingProcedure answers 7 instead of forwarding. WM_PAINT looks at g_paint first,
// so painting goes on while this is set.
bool g_consume = false;
// When false, WM_PAINT is treated like any other message. Together with g_consume this makes a
// window that answers WM_PAINT without calling beginPaint.
bool g_paint = true;
// Copied between beginPaint and endPaint. The tests read only its erase flag and paint area,
// because the painter serves just for that one paint.
PaintStruct g_lastPaint;

// Records every message, then passes it on unless told to consume it.
int32_t recordingProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  // Logged before anything else happens, so messages sent from inside beginPaint come later in the
  // log: an erasing paint reads WM_PAINT, then WM_ERASEBKGND.
  g_log.push_back({window, message, wParam, lParam});
  if (message == WM_PAINT && g_paint) {
    PaintStruct paint;
    // endPaint belongs only to a beginPaint that succeeded, so both the drawing and the closing
    // call stay inside this branch.
    if (beginPaint(window, &paint)) {
      g_lastPaint = paint;
      paint.painter->fillRect(QRect(0, 0, 5, 5), Qt::red);
      endPaint(window, &paint);
    }
    return 0;
  }
  // 7 is an answer the tests can recognise when it comes back through sendMessage.
  if (g_consume) return 7;
  return callWindowProcedure(g_previous, window, message, wParam, lParam);
}

// Filters g_log by window and message number and keeps the order of arrival, not the order of the
// wanted list. A result such as {WM_PAINT, WM_ERASEBKGND} therefore states which came first.
std::vector<uint32_t> messagesOf(WindowHandle window, std::initializer_list<uint32_t> wanted) {
  std::vector<uint32_t> out;
  for (const Message& m : g_log) {
    if (m.window != window) continue;
    for (uint32_t w : wanted) {
      if (m.message == w) out.push_back(m.message);
    }
  }
  return out;
}

// Gives each test a fresh 200 by 120 widget, not yet shown, whose messages go to
// recordingProcedure. Tests that show it have to expect the messages of showing as well.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log and switches are globals that outlive a test, so they are reset here before the new
    // window can write to them.
    g_log.clear();
    g_consume = false;
    g_paint = true;
    widget_ = std::make_unique<QWidget>();
    widget_->resize(200, 120);
    window_ = windowHandle(widget_.get());
    g_previous = setWindowProcedure(window_, recordingProcedure);
  }
  void TearDown() override {
    // The capture belongs to no single window object, so it is given up here; the capture test
    // counts on starting with no holder.
    releaseCapture();
    // The recorder is still installed while the widget dies, so a WM_DESTROY can still be logged
    // here; the next SetUp clears it.
    widget_.reset();
  }
  std::unique_ptr<QWidget> widget_;
  WindowHandle window_ = 0;
};

TEST_F(WindowTest, HandlesAreStableAndEndWithTheirWidget) {
  EXPECT_NE(window_, 0);
  EXPECT_EQ(windowHandle(widget_.get()), window_);
  EXPECT_EQ(windowWidget(window_), widget_.get());
  EXPECT_EQ(windowHandle(nullptr), 0);
  EXPECT_GT(windowProcessId(window_), 0);
  auto other = std::make_unique<QWidget>();
  const WindowHandle second = windowHandle(other.get());
  EXPECT_NE(second, window_);
  widget_.reset();
  // Destroyed by Qt: the procedure still hears WM_DESTROY, then the handle is gone for good.
  EXPECT_EQ(messagesOf(window_, {WM_DESTROY}), std::vector<uint32_t>{WM_DESTROY});
  EXPECT_FALSE(isWindow(window_));
  EXPECT_EQ(windowWidget(window_), nullptr);
  EXPECT_EQ(windowProcessId(window_), 0);
  // Sending to a dead handle is harmless and answers 0, the same as a message nobody handled.
  EXPECT_EQ(sendMessage(window_, WM_USER, 0, 0), 0);
  // Created after the first widget is gone, and perhaps at the same address, yet it must not get
  // the old handle: a stale handle may never come to name a new window.
  auto third = std::make_unique<QWidget>();
  EXPECT_NE(windowHandle(third.get()), window_);
}

TEST_F(WindowTest, DestroyWindowSendsDestroyOnceWhileTheWidgetIsWhole) {
  auto* child = new QWidget(widget_.get());
  const WindowHandle handle = windowHandle(child);
  setWindowProcedure(handle, recordingProcedure);
  EXPECT_TRUE(destroyWindow(handle));
  // Deleting the widget is itself a reason for WM_DESTROY, as the test above shows, so the
  // explicit destroy must not lead to a second one.
  EXPECT_EQ(messagesOf(handle, {WM_DESTROY}).size(), 1u);
  EXPECT_FALSE(isWindow(handle));
  // No event loop has run since destroyWindow, so the child must have left its parent within the
  // call itself.
  EXPECT_TRUE(widget_->findChildren<QWidget*>().isEmpty());
  EXPECT_FALSE(destroyWindow(handle));
}

TEST_F(WindowTest, PropertiesAreNamedValues) {
  // An unset property reads as 0, so only hasWindowProperty can tell it from a property that was
  // set to 0.
  EXPECT_EQ(windowProperty(window_, "C1234"), 0);
  EXPECT_FALSE(hasWindowProperty(window_, "C1234"));
  EXPECT_TRUE(setWindowProperty(window_, "1234", -5));
  EXPECT_TRUE(setWindowProperty(window_, "C1234", 1));
  // Setting a name again replaces its value, here -5 by 9, and adds no second entry to the list
  // read below.
  EXPECT_TRUE(setWindowProperty(window_, "1234", 9));
  EXPECT_EQ(windowProperty(window_, "1234"), 9);
  EXPECT_EQ(windowProperty(window_, "c1234"), 0);  // names compare exactly
  using List = std::vector<std::pair<std::string, int32_t>>;
  EXPECT_EQ(windowProperties(window_), (List{{"1234", 9}, {"C1234", 1}}));
  // Removing hands back the value that was held; removing a name that is not there gives 0.
  EXPECT_EQ(removeWindowProperty(window_, "1234"), 9);
  EXPECT_EQ(removeWindowProperty(window_, "1234"), 0);
  EXPECT_EQ(windowProperties(window_), (List{{"C1234", 1}}));
  EXPECT_FALSE(setWindowProperty(0, "x", 1));
}

TEST_F(WindowTest, ProceduresChainThroughTheirValues) {
  EXPECT_EQ(procedureFromValue(g_previous), &defaultWindowProcedure);
  EXPECT_EQ(windowProcedureValue(window_), procedureValue(recordingProcedure));
  g_consume = true;
  // The 7 is the recorder's answer under g_consume. The wParam needs more than 16 bits and the
  // lParam is negative, which shows that both arrive whole.
  EXPECT_EQ(sendMessage(window_, WM_USER + 1, 0x10002, -3), 7);
  EXPECT_EQ(g_log.back(), (Message{window_, WM_USER + 1, 0x10002, -3}));
  // Neither 0 nor a number that names no procedure is called; both give 0, so a chain may end in
  // either.
  EXPECT_EQ(callWindowProcedure(0, window_, WM_USER, 0, 0), 0);
  EXPECT_EQ(callWindowProcedure(0x7FFFFFF, window_, WM_USER, 0, 0), 0);
  // 0 also reports that the handle names no window.
  EXPECT_EQ(setWindowProcedure(12345, recordingProcedure), 0);
  // Putting the previous procedure back ends the chain.
  EXPECT_EQ(setWindowProcedure(window_, procedureFromValue(g_previous)), procedureValue(recordingProcedure));
  g_log.clear();
  // The recorder has been taken out, so this message must leave no trace in the cleared log.
  sendMessage(window_, WM_USER, 0, 0);
  EXPECT_TRUE(g_log.empty());
}

TEST_F(WindowTest, MouseAndKeyEventsArriveAsMessages) {
  // One synthetic event and the complete log it should produce. sendEvent delivers at once, so the
  // widget need not be shown and the log can be compared straight after.
  struct Case {
    std::function<void(QWidget*)> send;
    std::vector<Message> expected;
  };
  const WindowHandle w = window_;
  const Case cases[] = {
      {[](QWidget* target) {
         // The wParam joins the buttons held with the modifiers, so the pressed button appears in
         // it as well as in the message number.
         QMouseEvent e(QEvent::MouseButtonPress, QPointF(10, 20), QPointF(10, 20), Qt::LeftButton, Qt::LeftButton,
                       Qt::ControlModifier);
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, makeLParam(10, 20)}}},
      {[](QWidget* target) {
         // On release the button is no longer held: WM_RBUTTONUP alone names it and the wParam
         // keeps just MK_SHIFT.
         QMouseEvent e(QEvent::MouseButtonRelease, QPointF(3, 4), QPointF(3, 4), Qt::RightButton, Qt::NoButton,
                       Qt::ShiftModifier);
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_RBUTTONUP, MK_SHIFT, makeLParam(3, 4)}}},
      {[](QWidget* target) {
         // A point left of the window has a negative x. -2 is packed as 0xFFFE in the low half and
         // 7 in the high half, giving 0x0007FFFE, which loSigned and hiSigned turn back into -2
         // and 7.
         QMouseEvent e(QEvent::MouseMove, QPointF(-2, 7), QPointF(-2, 7), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_MOUSEMOVE, MK_LBUTTON, makeLParam(-2, 7)}}},
      {[](QWidget* target) {
         QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_LBUTTONDBLCLK, MK_LBUTTON, makeLParam(1, 1)}}},
      {[](QWidget* target) {
         // This key event carries no text, so no WM_CHAR follows. The 1 in the lParam is the
         // repeat count.
         QKeyEvent e(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_KEYDOWN, VK_DOWN, 1}}},
      {[](QWidget* target) {
         // The two messages differ in what they carry: WM_KEYDOWN names the key, 'A' whatever the
         // case typed, and WM_CHAR carries the character, 'a'.
         QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_KEYDOWN, 'A', 1}, {w, WM_CHAR, 'a', 1}}},
      {[](QWidget* target) {
         // A key going up has the top two bits of the lParam set, for a key that was down and is
         // being released, above the repeat count of 1. The cast is needed because the value lies
         // outside the positive int32_t range.
         QKeyEvent e(QEvent::KeyRelease, Qt::Key_Home, Qt::NoModifier);
         QApplication::sendEvent(target, &e);
       },
       {{w, WM_KEYUP, VK_HOME, static_cast<int32_t>(0xC0000001u)}}},
  };
  for (const Case& c : cases) {
    g_log.clear();
    c.send(widget_.get());
    // Comparing the whole log also catches extra messages, not just missing or wrong ones.
    EXPECT_EQ(g_log, c.expected);
  }
  EXPECT_EQ(loSigned(makeLParam(-2, 7)), -2);
  EXPECT_EQ(hiSigned(makeLParam(-2, 7)), 7);
}

TEST_F(WindowTest, KeyStateFollowsTheInputBeingHandled) {
  // A procedure is a plain function pointer, so the lambda can capture nothing and leaves its
  // result in a static.
  static int16_t ctrlSeen = 0;
  setWindowProcedure(window_, [](WindowHandle, uint32_t message, uint32_t, int32_t) -> int32_t {
    if (message == WM_LBUTTONDOWN) ctrlSeen = keyState(VK_CONTROL);
    return 0;
  });
  // Control is down only in this event's modifiers, not on a keyboard, so keyState has to answer
  // from the event being handled. The top bit of its result means the key is down.
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                Qt::ControlModifier);
  QApplication::sendEvent(widget_.get(), &e);
  EXPECT_NE(ctrlSeen & 0x8000, 0);
}

TEST(WindowDefault, TheDefaultProcedureHandsEventsBackToQt) {
  QLineEdit edit;
  const WindowHandle window = windowHandle(&edit);
  g_log.clear();
  // This test has no fixture, so it installs the recorder and sets the switches itself.
  g_previous = setWindowProcedure(window, recordingProcedure);
  g_consume = false;
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(&edit, &x);
  // A press with text becomes both WM_KEYDOWN and WM_CHAR, yet the line edit must receive the
  // event once: the text is "x", not "xx".
  EXPECT_EQ(edit.text(), "x");
  // A procedure that answers itself keeps the event from Qt.
  g_consume = true;
  QKeyEvent y(QEvent::KeyPress, Qt::Key_Y, Qt::NoModifier, "y");
  QApplication::sendEvent(&edit, &y);
  EXPECT_EQ(edit.text(), "x");
  // Tests without the fixture do not reset this switch, so it is put back here.
  g_consume = false;
}

TEST_F(WindowTest, PaintingErasesWhatWasInvalidatedWithErase) {
  widget_->show();
  // The first showing paints the whole window. That paint has to be over and cleared from the log,
  // or it would be counted with the ones below.
  ASSERT_TRUE(test::waitUntil([&] { return !messagesOf(window_, {WM_PAINT}).empty(); }));
  g_log.clear();
  // A Rect holds edges rather than a size: this area is 20 wide and 30 high.
  const Rect area{10, 10, 30, 40};
  ASSERT_TRUE(invalidateRect(window_, &area, false));
  // Reading the update area does not clear it; the paint that follows still finds it.
  EXPECT_EQ(updateRect(window_), area);
  // Paints before returning, so the log can be checked without running the event loop.
  updateWindow(window_);
  EXPECT_EQ(messagesOf(window_, {WM_PAINT, WM_ERASEBKGND}), (std::vector<uint32_t>{WM_PAINT}));
  EXPECT_FALSE(g_lastPaint.erase);
  EXPECT_EQ(g_lastPaint.paint, area);
  EXPECT_TRUE(updateRect(window_).empty());

  g_log.clear();
  ASSERT_TRUE(invalidateRect(window_, &area, true));
  updateWindow(window_);
  // The erase request asks the window first; the default procedure erases and answers 1.
  EXPECT_EQ(messagesOf(window_, {WM_PAINT, WM_ERASEBKGND}), (std::vector<uint32_t>{WM_PAINT, WM_ERASEBKGND}));
  // False again, but for another reason than above: an erase was asked for and WM_ERASEBKGND has
  // already done it, so nothing is left for the painting code to erase.
  EXPECT_FALSE(g_lastPaint.erase);
}

TEST_F(WindowTest, APaintThatDoesNotPaintLeavesTheAreaWaiting) {
  widget_->show();
  ASSERT_TRUE(test::waitUntil([&] { return !messagesOf(window_, {WM_PAINT}).empty(); }));
  // With g_paint off and g_consume on, WM_PAINT is answered without beginPaint. Answering the
  // message does not settle the area; beginPaint and endPaint do.
  g_paint = false;
  g_consume = true;
  const Rect area{0, 0, 20, 20};
  invalidateRect(window_, &area, true);
  updateWindow(window_);
  EXPECT_EQ(updateRect(window_), area);
  // g_consume is still on, but g_paint is looked at first, so this paint goes through beginPaint
  // and empties the area.
  g_paint = true;
  g_log.clear();
  updateWindow(window_);
  EXPECT_EQ(messagesOf(window_, {WM_PAINT}).size(), 1u);
  EXPECT_TRUE(updateRect(window_).empty());
  PaintStruct outside;
  // beginPaint works only while WM_PAINT is being handled. Elsewhere it fails and leaves no
  // painter to draw with.
  EXPECT_FALSE(beginPaint(window_, &outside));
  EXPECT_EQ(outside.painter, nullptr);
}

TEST_F(WindowTest, ScrollInfoKeepsThePositionInRange) {
  struct Case {
    int32_t min, max;
    uint32_t page;
    int32_t pos;
    int32_t keptPos;
    uint32_t keptPage;
  };
  // The page is first cut to the length of the range, max - min + 1, and the highest position is
  // then max - (page - 1). For 0..100 with page 20 that is 100 - 19 = 81. For 0..36 the page 120
  // becomes 37, which leaves just position 0. For 10..50 with page 5 it is 46, and for 0..564 with
  // page 400 it is 165. A page of 0 leaves the full range, up to 100.
  const Case cases[] = {
      {0, 100, 20, 200, 81, 20}, {0, 100, 20, -5, 0, 20}, {0, 100, 0, 100, 100, 0},
      {0, 36, 120, 10, 0, 37},   {10, 50, 5, 48, 46, 5},  {0, 564, 400, 1000, 165, 400},
  };
  for (const Case& c : cases) {
    ScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.min = c.min;
    info.max = c.max;
    info.page = c.page;
    info.pos = c.pos;
    // The answer is the position kept, not the one asked for. Every case sets range, page and
    // position, so nothing carries over from the case before.
    EXPECT_EQ(setScrollInfo(window_, SB_VERT, info, true), c.keptPos);
    ScrollInfo read;
    ASSERT_TRUE(getScrollInfo(window_, SB_VERT, &read));
    EXPECT_EQ(read.pos, c.keptPos);
    EXPECT_EQ(read.page, c.keptPage);
    EXPECT_EQ(read.min, c.min);
    EXPECT_EQ(read.max, c.max);
  }
  ScrollInfo pos;
  pos.mask = SIF_POS;
  pos.pos = 3;
  // The ranges given to the vertical bar above have no effect here: each bar keeps its own.
  EXPECT_EQ(setScrollInfo(window_, SB_HORZ, pos, true), 0);  // the empty range 0..0
}

TEST_F(WindowTest, ShownScrollBarsTakeClientSpaceAndSendRequests) {
  widget_->show();
  const Rect before = clientRect(window_);
  EXPECT_EQ(before, (Rect{0, 0, 200, 120}));
  g_log.clear();
  ASSERT_TRUE(showScrollBar(window_, SB_BOTH, true));
  EXPECT_TRUE(scrollBarVisible(window_, SB_HORZ));
  const Rect after = clientRect(window_);
  EXPECT_LT(after.right, 200);
  EXPECT_LT(after.bottom, 120);
  // Both bars appear in one call, so the client area changes once and is announced once.
  EXPECT_EQ(messagesOf(window_, {WM_SIZE}).size(), 1u);
  // WM_SIZE carries the client size left beside the bars, not the widget's own size.
  EXPECT_EQ(g_log.back().lParam, makeLParam(after.right, after.bottom));

  ScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE;
  info.max = 100;
  info.page = 20;
  setScrollInfo(window_, SB_VERT, info, true);
  auto* bar = qobject_cast<QScrollBar*>(scrollBarWidget(window_, SB_VERT));
  ASSERT_NE(bar, nullptr);
  // Qt's maximum is the highest position, not the end of the range, so the page is taken off: 100
  // - 20 + 1 = 81.
  EXPECT_EQ(bar->maximum(), 81);
  g_log.clear();
  // The window now answers the scroll requests without acting on them, which shows that a bar asks
  // and the window decides.
  g_consume = true;
  // triggerAction stands for the user working the bar, and its request arrives before it returns.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  bar->triggerAction(QAbstractSlider::SliderToMaximum);
  ASSERT_EQ(g_log.size(), 2u);
  EXPECT_EQ(g_log[0], (Message{window_, WM_VSCROLL, SB_LINEDOWN, 0}));
  EXPECT_EQ(g_log[1], (Message{window_, WM_VSCROLL, SB_BOTTOM, 0}));
  // The window did not move the position, so the bar stays where the window keeps it.
  EXPECT_EQ(bar->value(), 0);

  g_log.clear();
  // Holding the slider down makes the next change a drag: trackPos follows the slider to 50 while
  // pos stays 0 until the window sets it.
  bar->setSliderDown(true);
  bar->setSliderPosition(50);
  ScrollInfo track;
  track.mask = SIF_TRACKPOS | SIF_POS;
  ASSERT_TRUE(getScrollInfo(window_, SB_VERT, &track));
  EXPECT_EQ(track.trackPos, 50);
  EXPECT_EQ(track.pos, 0);
  bar->setSliderDown(false);
  // More than one message may come between the first and the last two, so the middle of the log is
  // not checked. The thumb messages carry their code in the low half of the wParam and the
  // position, 50, in the high half.
  ASSERT_GE(g_log.size(), 3u);
  EXPECT_EQ(g_log.front(), (Message{window_, WM_VSCROLL, makeWParam(SB_THUMBTRACK, 50), 0}));
  EXPECT_EQ(g_log[g_log.size() - 2], (Message{window_, WM_VSCROLL, makeWParam(SB_THUMBPOSITION, 50), 0}));
  EXPECT_EQ(g_log.back(), (Message{window_, WM_VSCROLL, SB_ENDSCROLL, 0}));

  ASSERT_TRUE(showScrollBar(window_, SB_BOTH, false));
  EXPECT_EQ(clientRect(window_), before);
  // A hidden bar has no widget to hand out, so the pointer taken above is not used after this and
  // code should ask again once the bar is shown.
  EXPECT_EQ(scrollBarWidget(window_, SB_VERT), nullptr);
}

TEST_F(WindowTest, CaptureChangesAreAnnouncedToTheLoser) {
  auto other = std::make_unique<QWidget>();
  const WindowHandle second = windowHandle(other.get());
  setWindowProcedure(second, recordingProcedure);
  EXPECT_EQ(setCapture(window_), 0);
  EXPECT_EQ(captureWindow(), window_);
  EXPECT_EQ(setCapture(second), window_);
  // The window losing the capture is told, and the lParam names the one that gains it; on release
  // there is none, so it is 0.
  EXPECT_EQ(g_log.back(), (Message{window_, WM_CAPTURECHANGED, 0, second}));
  EXPECT_TRUE(releaseCapture());
  EXPECT_EQ(g_log.back(), (Message{second, WM_CAPTURECHANGED, 0, 0}));
  EXPECT_EQ(captureWindow(), 0);
  // A destroyed holder gives the capture up.
  setCapture(second);
  // No release is called: the end of the window alone must clear the capture, or it would name a
  // dead handle.
  other.reset();
  EXPECT_EQ(captureWindow(), 0);
}

TEST(WindowColours, AutomationColoursTranslate) {
  const QPalette palette = QGuiApplication::palette();
  const QColor face = palette.color(QPalette::Active, QPalette::Button);
  // Red sits in the lowest byte and blue in the third, the reverse of Qt's own packed colours.
  const uint32_t faceRef = static_cast<uint32_t>(face.red() | face.green() << 8 | face.blue() << 16);
  EXPECT_EQ(sysColor(COLOR_BTNFACE), faceRef);
  struct Case {
    uint32_t color;
    int32_t rgb;
  };
  // A top byte of 0x80 picks a system colour by index, so 0x8000000F gives the button face, while
  // the indexes 0x19 and 0xFF have no colour and give -1. A plain value passes unchanged. A top
  // byte of 1 is refused, and a top byte of 2 is dropped to leave the colour below it.
  const Case cases[] = {
      {0x8000000Fu, static_cast<int32_t>(faceRef)},
      {0x00123456u, 0x123456},
      {0x80000000u + COLOR_HIGHLIGHT, static_cast<int32_t>(sysColor(COLOR_HIGHLIGHT))},
      {0x80000019u, -1},
      {0x800000FFu, -1},
      {0x01000003u, -1},
      {0x02FF0000u, 0xFF0000},
  };
  for (const Case& c : cases) EXPECT_EQ(translateColor(c.color), c.rgb) << std::hex << c.color;
  // There are 1440 twips to an inch, so at 96 pixels an inch one pixel is 1440 / 96 = 15.
  EXPECT_EQ(twipsPerPixelX(), 15);
}

TEST_F(WindowTest, PostedMessagesWaitForTheEventLoop) {
  g_consume = true;
  EXPECT_TRUE(postMessage(window_, WM_USER + 5, 1, 2));
  // Nothing may have arrived yet; delivery needs the event loop, which waitUntil runs on the next
  // line.
  EXPECT_TRUE(messagesOf(window_, {WM_USER + 5}).empty());
  ASSERT_TRUE(test::waitUntil([&] { return !messagesOf(window_, {WM_USER + 5}).empty(); }));
  // A message posted to a window that is gone before delivery is dropped.
  auto other = std::make_unique<QWidget>();
  const WindowHandle second = windowHandle(other.get());
  setWindowProcedure(second, recordingProcedure);
  // Accepted, since the window still exists when the message is posted; the window dies before the
  // event loop runs.
  EXPECT_TRUE(postMessage(second, WM_USER + 6, 0, 0));
  other.reset();
  // A marker posted after the doomed message. Once it has arrived the earlier one has had its
  // turn, so its absence from the log means it was dropped and is not just late.
  EXPECT_TRUE(postMessage(window_, WM_USER + 7, 0, 0));
  ASSERT_TRUE(test::waitUntil([&] { return !messagesOf(window_, {WM_USER + 7}).empty(); }));
  EXPECT_TRUE(messagesOf(second, {WM_USER + 6}).empty());
  // A handle that is already dead is refused at once, unlike the window above that died while its
  // message waited.
  EXPECT_FALSE(postMessage(second, WM_USER, 0, 0));
}

// A timer procedure gets only the timer's id, so the ticks are collected in a global.
std::vector<uint32_t> g_ticks;
void tickProcedure(uint32_t id) { g_ticks.push_back(id); }

TEST(WindowTimers, TimersTickUntilKilled) {
  g_ticks.clear();
  const uint32_t first = setTimer(5, tickProcedure);
  ASSERT_NE(first, 0u);
  ASSERT_TRUE(test::waitUntil([] { return g_ticks.size() >= 3; }));
  EXPECT_TRUE(killTimer(first));
  // The second kill fails because the id no longer names a running timer.
  EXPECT_FALSE(killTimer(first));
  const size_t stopped = g_ticks.size();
  // A second timer ticking three times shows that the first no longer does.
  const uint32_t second = setTimer(5, tickProcedure);
  ASSERT_NE(second, 0u);
  // Counted from where the first timer stopped, so these have to be new ticks; the loop below then
  // checks that all of them carry the second id.
  ASSERT_TRUE(test::waitUntil([&] { return g_ticks.size() >= stopped + 3; }));
  killTimer(second);
  for (size_t i = stopped; i < g_ticks.size(); ++i) EXPECT_EQ(g_ticks[i], second);
  // 0 is never a timer's id here: it reports that no timer was set, in this case for want of a
  // procedure.
  EXPECT_EQ(setTimer(5, nullptr), 0u);
}

}  // namespace

namespace {

TEST(WindowAssignedHandles, AWantedNumberIsGivenOnceAndOnlyBelowTheAutomaticOnes) {
  QWidget a;
  // Never gets a handle in this test, so each refusal for it comes from the number asked for and
  // not from the widget.
  QWidget b;
  QWidget c;
  // A number has to be assigned before the widget's first windowHandle call, which would give it
  // an automatic one for good.
  EXPECT_TRUE(platform::assignWindowHandle(&a, 4321));
  EXPECT_EQ(platform::windowHandle(&a), 4321);
  EXPECT_EQ(platform::windowWidget(4321), &a);
  EXPECT_FALSE(platform::assignWindowHandle(&b, 4321));      // in use
  EXPECT_FALSE(platform::assignWindowHandle(&a, 4322));      // a has its handle
  EXPECT_FALSE(platform::assignWindowHandle(&b, 0x20000));   // where automatic handles live
  EXPECT_FALSE(platform::assignWindowHandle(&b, 0));
  const platform::WindowHandle automatic = platform::windowHandle(&c);
  EXPECT_FALSE(platform::assignWindowHandle(&b, automatic));
}

}  // namespace

namespace {

using namespace platform;

std::vector<Message> g_shellLog;
// The limits as shellProcedure received them, before it wrote its own minimum.
MinMaxInfo g_askedLimits;

// A main window's answers: a minimum tracking size of its own, everything else recorded.
int32_t shellProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  g_shellLog.push_back({window, message, wParam, lParam});
  if (message == WM_GETMINMAXINFO) {
    // The lParam is a number and not a pointer; minMaxInfoOf finds the record it stands for, or
    // null.
    MinMaxInfo* info = minMaxInfoOf(lParam);
    if (info == nullptr) return 0;
    g_askedLimits = *info;
    // The answer is given by changing the record in place. The return value carries nothing.
    info->minTrackSize = Point{200, 166};
    return 0;
  }
  return defaultWindowProcedure(window, message, wParam, lParam);
}

// Counts over every window that uses shellProcedure, so a parent and its child are added together.
size_t countOf(uint32_t message) {
  return static_cast<size_t>(std::count_if(g_shellLog.begin(), g_shellLog.end(),
                                           [&](const Message& m) { return m.message == message; }));
}

TEST(WindowShellMessages, TheMinimumTrackingSizeAnsweredBecomesTheWidgetsMinimum) {
  g_shellLog.clear();
  QWidget top;
  top.resize(300, 250);
  const WindowHandle window = windowHandle(&top);
  setWindowProcedure(window, shellProcedure);
  top.show();
  // Showing a top-level window asks for its limits once, and the answer is already in force when
  // show returns.
  ASSERT_EQ(countOf(WM_GETMINMAXINFO), 1u);
  EXPECT_EQ(g_askedLimits.minTrackSize, (Point{0, 0}));
  EXPECT_EQ(g_askedLimits.maxTrackSize, (Point{32767, 32767}));
  EXPECT_EQ(top.minimumSize(), QSize(200, 166));
  top.resize(50, 40);
  // Qt holds a resize to the widget's minimum, so 50 by 40 ends as 200 by 166.
  EXPECT_EQ(top.size(), QSize(200, 166));
  // A child window is not asked, and a value that names no record gives none.
  QWidget child(&top);
  setWindowProcedure(windowHandle(&child), shellProcedure);
  child.show();
  // The 1 is the ask made on showing. Each size-move of the parent also asks once, so the number
  // of size-moves is added; anything beyond that would have come from the child.
  EXPECT_EQ(countOf(WM_GETMINMAXINFO), 1u + (countOf(WM_ENTERSIZEMOVE)));
  EXPECT_EQ(minMaxInfoOf(0), nullptr);
  // A lParam kept from an earlier message leads to no record, so the limits can be reached only
  // while the message is being answered.
  EXPECT_EQ(minMaxInfoOf(g_shellLog.front().lParam), nullptr);
}

TEST(WindowShellMessages, ABurstOfMovesAndResizesIsOneSizeMove) {
  g_shellLog.clear();
  QWidget top;
  top.resize(300, 250);
  const WindowHandle window = windowHandle(&top);
  setWindowProcedure(window, shellProcedure);
  top.show();
  // Showing may open a size-move of its own. Equal counts, zero included, mean that none is still
  // open, so the log can be cleared for the burst.
  ASSERT_TRUE(test::waitUntil([] { return countOf(WM_ENTERSIZEMOVE) == countOf(WM_EXITSIZEMOVE); }));
  g_shellLog.clear();
  top.resize(320, 260);
  top.resize(340, 270);
  top.move(top.pos() + QPoint(5, 5));
  // Nothing in the three calls above says that the burst is over; the size-move closes once the
  // event loop runs.
  ASSERT_TRUE(test::waitUntil([] { return countOf(WM_EXITSIZEMOVE) == 1; }));
  ASSERT_FALSE(g_shellLog.empty());
  // The limits are asked for first, then the size-move opens; it closes after the last resize.
  EXPECT_EQ(g_shellLog[0].message, WM_GETMINMAXINFO);
  EXPECT_EQ(g_shellLog[1].message, WM_ENTERSIZEMOVE);
  EXPECT_EQ(g_shellLog.back().message, WM_EXITSIZEMOVE);
  EXPECT_EQ(countOf(WM_ENTERSIZEMOVE), 1u);
  EXPECT_GE(countOf(WM_SIZE), 1u);
  // A later resize is a size-move of its own.
  top.resize(360, 280);
  ASSERT_TRUE(test::waitUntil([] { return countOf(WM_EXITSIZEMOVE) == 2; }));
  EXPECT_EQ(countOf(WM_ENTERSIZEMOVE), 2u);
}

TEST(WindowShellMessages, HighlightedMenuItemsAndTheMenusEndArriveAsMenuSelect) {
  g_shellLog.clear();
  QWidget top;
  const WindowHandle window = windowHandle(&top);
  setWindowProcedure(window, shellProcedure);
  QMenu menu;
  QAction* open = menu.addAction("Open");
  setMenuItemId(open, 101);
  QAction* saved = menu.addAction("Save");
  setMenuItemId(saved, 102);
  saved->setCheckable(true);
  saved->setChecked(true);
  QMenu* recent = menu.addMenu("Recent");
  QAction* first = recent->addAction("First");
  setMenuItemId(first, 201);
  // Attaching the outer menu is enough: the items of its submenu are reported too, although the
  // submenu itself is never attached.
  ASSERT_TRUE(attachMenu(window, &menu));
  // A widget that is not a menu is refused.
  EXPECT_FALSE(attachMenu(window, &top));
  // popup returns at once, so the test can move the highlight itself through setActiveAction.
  menu.popup(QPoint(0, 0));
  menu.setActiveAction(open);
  menu.setActiveAction(saved);
  // An item that opens a submenu is reported by its position, not by an id: it is the third entry,
  // so 2, marked with MF_POPUP.
  menu.setActiveAction(recent->menuAction());
  recent->popup(QPoint(10, 10));
  recent->setActiveAction(first);
  // Closing the submenu alone sends no closing message. The expected list ends with a single one,
  // for the outer menu.
  recent->hide();
  menu.hide();
  std::vector<Message> selects;
  for (const Message& m : g_shellLog) {
    if (m.message == WM_MENUSELECT) selects.push_back(m);
  }
  // A menu is a widget and has a handle of its own; the lParam names the menu that holds the item,
  // so the submenu's item carries a different one.
  const WindowHandle menuHandle = windowHandle(&menu);
  const WindowHandle recentHandle = windowHandle(recent);
  const std::vector<Message> expected = {
      {window, WM_MENUSELECT, makeWParam(101, MF_HILITE), menuHandle},
      {window, WM_MENUSELECT, makeWParam(102, MF_HILITE | MF_CHECKED), menuHandle},
      {window, WM_MENUSELECT, makeWParam(2, MF_HILITE | MF_POPUP), menuHandle},
      {window, WM_MENUSELECT, makeWParam(201, MF_HILITE), recentHandle},
      {window, WM_MENUSELECT, makeWParam(0, 0xFFFF), 0},
  };
  EXPECT_EQ(selects, expected);
}

// A clipboard viewer as a designer window keeps it: the next window, change and chain messages.
struct Viewer {
  // 0 marks the end of the chain.
  WindowHandle next = 0;
  int changes = 0;
};
std::unordered_map<WindowHandle, Viewer> g_viewers;

int32_t viewerProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  // The sends below can run this procedure for another window and add an entry to the map. The
  // reference survives that, because an unordered_map keeps its elements in place when it grows.
  Viewer& viewer = g_viewers[window];
  if (message == WM_DRAWCLIPBOARD) {
    ++viewer.changes;
    // Each viewer has to pass the change on itself; without this line the windows further down
    // would hear nothing.
    if (viewer.next != 0) sendMessage(viewer.next, message, wParam, lParam);
    return 0;
  }
  if (message == WM_CHANGECBCHAIN) {
    // The wParam names the window that leaves and the lParam the one after it. With third ->
    // second -> first, the message (second, first) reaches third, whose next is second, and makes
    // it first. The message has then done its work and goes no further.
    if (static_cast<WindowHandle>(wParam) == viewer.next) {
      viewer.next = lParam;
    } else if (viewer.next != 0) {
      sendMessage(viewer.next, message, wParam, lParam);
    }
    return 0;
  }
  return defaultWindowProcedure(window, message, wParam, lParam);
}

TEST(WindowClipboardChain, ChangesReachEveryViewerAndLeavingMendsTheChain) {
  g_viewers.clear();
  QWidget a, b, c;
  const WindowHandle first = windowHandle(&a), second = windowHandle(&b), third = windowHandle(&c);
  for (WindowHandle w : {first, second, third}) setWindowProcedure(w, viewerProcedure);
  // Whatever viewer was there already; the chain is built in front of it and must lead back to it
  // at the end.
  const WindowHandle before = clipboardViewer();
  g_viewers[first].next = setClipboardViewer(first);
  EXPECT_EQ(g_viewers[first].next, before);
  // Each window joins at the front and is given the former first one. The announcement comes while
  // next is still 0, so viewerProcedure does not forward it and the windows already in the chain
  // count no extra change.
  g_viewers[second].next = setClipboardViewer(second);
  g_viewers[third].next = setClipboardViewer(third);
  EXPECT_EQ(g_viewers[second].next, first);
  EXPECT_EQ(g_viewers[third].next, second);
  EXPECT_EQ(clipboardViewer(), third);
  // Joining announces the clipboard to the new first window, before it knows its next window.
  for (WindowHandle w : {first, second, third}) EXPECT_EQ(g_viewers[w].changes, 1);

  QGuiApplication::clipboard()->setText("one");
  // The change enters at third and passes through second, so once first has counted it the others
  // have too.
  ASSERT_TRUE(test::waitUntil([&] { return g_viewers[first].changes == 2; }));
  EXPECT_EQ(g_viewers[second].changes, 2);
  EXPECT_EQ(g_viewers[third].changes, 2);

  // The middle window leaves: the window before it keeps its successor.
  EXPECT_TRUE(changeClipboardChain(second, g_viewers[second].next));
  EXPECT_EQ(g_viewers[third].next, first);
  // The first window leaves: its next window becomes the first.
  EXPECT_TRUE(changeClipboardChain(third, g_viewers[third].next));
  EXPECT_EQ(clipboardViewer(), first);
  QGuiApplication::clipboard()->setText("two");
  ASSERT_TRUE(test::waitUntil([&] { return g_viewers[first].changes == 3; }));
  // Windows that have left hear nothing more, so their counts stay at 2 while first goes on to 3.
  EXPECT_EQ(g_viewers[second].changes, 2);
  EXPECT_EQ(g_viewers[third].changes, 2);
  EXPECT_TRUE(changeClipboardChain(first, g_viewers[first].next));
  EXPECT_EQ(clipboardViewer(), before);
  EXPECT_FALSE(changeClipboardChain(0, 0));
  EXPECT_EQ(setClipboardViewer(0x7FFFFFF0), 0);
}

}  // namespace

namespace {

using namespace platform;

// Fills a ScrollInfo whose mask applies range, page and position together; a mask of SIF_POS alone
// would leave the others as they were.
ScrollInfo rangeOf(int32_t min, int32_t max, uint32_t page, int32_t pos) {
  ScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.min = min;
  info.max = max;
  info.page = page;
  info.pos = pos;
  return info;
}

// Reads a bar through either set of calls, so a test can write with one and read with the other.
ScrollInfo readBar(WindowHandle window, int32_t bar, bool flat) {
  ScrollInfo info;
  info.mask = SIF_ALL;
  EXPECT_TRUE(flat ? flatGetScrollInfo(window, bar, &info) : getScrollInfo(window, bar, &info));
  return info;
}

// The -1 is no style the tests expect, so a call that fails without writing a value shows up in
// the comparison too.
int32_t styleOf(WindowHandle window, uint32_t property) {
  int32_t value = -1;
  EXPECT_TRUE(flatGetScrollProperty(window, property, &value));
  return value;
}

using FlatBarsTest = WindowTest;

TEST_F(FlatBarsTest, FlatAndWindowCallsShareTheBarsValues) {
  ASSERT_TRUE(flatScrollBarsAvailable());
  // Before the window has flat bars the flat calls are the window's calls, but have no style.
  EXPECT_FALSE(flatScrollBarsInitialized(window_));
  EXPECT_FALSE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, FSB_FLAT_MODE, true));
  // Setting values needs no flat bars: the call is clamped to 81 just as setScrollInfo would be,
  // and the value is still there after initialising.
  EXPECT_EQ(flatSetScrollInfo(window_, SB_VERT, rangeOf(0, 100, 20, 200), true), 81);
  ASSERT_TRUE(initializeFlatScrollBars(window_));
  EXPECT_TRUE(flatScrollBarsInitialized(window_));
  ScrollInfo read = readBar(window_, SB_VERT, false);
  EXPECT_EQ(read.max, 100);
  EXPECT_EQ(read.page, 20u);
  EXPECT_EQ(read.pos, 81);
  ScrollInfo pos;
  pos.mask = SIF_POS;
  pos.pos = 30;
  setScrollInfo(window_, SB_VERT, pos, true);
  EXPECT_EQ(readBar(window_, SB_VERT, true).pos, 30);
  // The highest position is 564 - 399 = 165, as with the window's own call.
  EXPECT_EQ(flatSetScrollInfo(window_, SB_HORZ, rangeOf(0, 564, 400, 1000), true), 165);
  EXPECT_EQ(readBar(window_, SB_HORZ, false).pos, 165);

  ASSERT_TRUE(flatShowScrollBar(window_, SB_BOTH, true));
  EXPECT_TRUE(scrollBarVisible(window_, SB_HORZ));
  EXPECT_TRUE(scrollBarVisible(window_, SB_VERT));
  ASSERT_TRUE(flatEnableScrollBar(window_, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_FALSE(scrollBarWidget(window_, SB_VERT)->isEnabled());
  EXPECT_TRUE(scrollBarWidget(window_, SB_HORZ)->isEnabled());

  // Each style property names its bar; a wrong property or style changes nothing.
  struct Case {
    uint32_t property;
    int32_t style;
    bool accepted;
    int32_t horizontal, vertical;
  };
  // The cases run in order on the same window, so each row gives both styles after everything
  // before it. Hover on the vertical bar leaves the horizontal one flat: 2, 1. A refused row
  // leaves 2, 2, even when one of its bits is a valid property: HSTYLE with 0x400 is refused
  // whole.
  const Case cases[] = {
      {WSB_PROP_HSTYLE, FSB_FLAT_MODE, true, 2, 0},
      {WSB_PROP_VSTYLE, kFlatBarHoverMode, true, 2, 1},
      {WSB_PROP_HSTYLE | WSB_PROP_VSTYLE, FSB_REGULAR_MODE, true, 0, 0},
      {WSB_PROP_HSTYLE | WSB_PROP_VSTYLE, FSB_FLAT_MODE, true, 2, 2},
      {WSB_PROP_VSTYLE, 3, false, 2, 2},
      {WSB_PROP_HSTYLE, -1, false, 2, 2},
      {0x40, FSB_REGULAR_MODE, false, 2, 2},
      {WSB_PROP_HSTYLE | 0x400, FSB_REGULAR_MODE, false, 2, 2},
      {0, FSB_REGULAR_MODE, false, 2, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(flatSetScrollProperty(window_, c.property, c.style, true), c.accepted) << c.property << " " << c.style;
    EXPECT_EQ(styleOf(window_, WSB_PROP_HSTYLE), c.horizontal) << c.property << " " << c.style;
    EXPECT_EQ(styleOf(window_, WSB_PROP_VSTYLE), c.vertical) << c.property << " " << c.style;
  }
  int32_t both = -1;
  // Reading has one value to return, so it takes a single property, while setting accepts both
  // together.
  EXPECT_FALSE(flatGetScrollProperty(window_, WSB_PROP_HSTYLE | WSB_PROP_VSTYLE, &both));

  // Undone, the bars keep their values and lose their styles; initialised again, they start regular.
  ASSERT_TRUE(uninitializeFlatScrollBars(window_));
  EXPECT_FALSE(uninitializeFlatScrollBars(window_));
  EXPECT_FALSE(flatScrollBarsInitialized(window_));
  EXPECT_FALSE(flatGetScrollProperty(window_, WSB_PROP_HSTYLE, &both));
  EXPECT_EQ(readBar(window_, SB_VERT, false).pos, 30);
  EXPECT_TRUE(scrollBarVisible(window_, SB_VERT));
  ASSERT_TRUE(initializeFlatScrollBars(window_));
  EXPECT_EQ(styleOf(window_, WSB_PROP_HSTYLE), FSB_REGULAR_MODE);
  EXPECT_EQ(styleOf(window_, WSB_PROP_VSTYLE), FSB_REGULAR_MODE);
}

TEST_F(FlatBarsTest, WithoutFlatBarsEveryFlatCallFailsAndChangesNothing) {
  ASSERT_TRUE(initializeFlatScrollBars(window_));
  ASSERT_TRUE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, FSB_FLAT_MODE, true));
  setFlatScrollBarsAvailable(false);
  // Availability is shared by all windows and tests. The destructor puts it back even when an
  // ASSERT leaves the test early.
  struct Restore {
    ~Restore() { setFlatScrollBarsAvailable(true); }
  } restore;
  EXPECT_FALSE(flatScrollBarsAvailable());
  EXPECT_FALSE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, FSB_REGULAR_MODE, true));
  int32_t style = -1;
  EXPECT_FALSE(flatGetScrollProperty(window_, WSB_PROP_VSTYLE, &style));
  EXPECT_FALSE(flatShowScrollBar(window_, SB_VERT, true));
  EXPECT_FALSE(scrollBarVisible(window_, SB_VERT));
  // The 0 reports failure here; a working call would have kept 50. The maximum read next shows
  // that the range was not stored either.
  EXPECT_EQ(flatSetScrollInfo(window_, SB_VERT, rangeOf(0, 100, 20, 50), true), 0);
  EXPECT_EQ(readBar(window_, SB_VERT, false).max, 0);
  ScrollInfo info;
  EXPECT_FALSE(flatGetScrollInfo(window_, SB_VERT, &info));
  EXPECT_FALSE(flatEnableScrollBar(window_, SB_VERT, ESB_DISABLE_BOTH));
  EXPECT_FALSE(uninitializeFlatScrollBars(window_));
  QWidget other;
  EXPECT_FALSE(initializeFlatScrollBars(windowHandle(&other)));
  // The window's own bars serve as before.
  EXPECT_TRUE(showScrollBar(window_, SB_VERT, true));
  EXPECT_EQ(setScrollInfo(window_, SB_VERT, rangeOf(0, 100, 20, 50), true), 50);
  setFlatScrollBarsAvailable(true);
  // The window kept its flat bars, since the call to undo them failed, so its earlier style is
  // back once they are available.
  EXPECT_EQ(styleOf(window_, WSB_PROP_VSTYLE), FSB_FLAT_MODE);
}

TEST_F(FlatBarsTest, TheStylesChangeHowTheBarIsDrawn) {
  widget_->show();
  ASSERT_TRUE(showScrollBar(window_, SB_VERT, true));
  setScrollInfo(window_, SB_VERT, rangeOf(0, 100, 20, 10), true);
  QWidget* bar = scrollBarWidget(window_, SB_VERT);
  ASSERT_NE(bar, nullptr);
  // Draws the bar into an image in one fixed pixel format, so that == compares pixels alone.
  auto shot = [&] { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const QImage regular = shot();
  ASSERT_TRUE(initializeFlatScrollBars(window_));
  EXPECT_EQ(shot(), regular);  // the regular style is the application's
  ASSERT_TRUE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, FSB_FLAT_MODE, true));
  const QImage flat = shot();
  EXPECT_NE(flat, regular);
  // The hover style is flat until the mouse is over the bar, then it looks regular.
  ASSERT_TRUE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, kFlatBarHoverMode, true));
  EXPECT_EQ(shot(), flat);
  // Stands in for moving the mouse over the bar, so the result does not depend on where the
  // pointer is.
  bar->setAttribute(Qt::WA_UnderMouse, true);
  const QImage hovered = shot();
  // The attribute stays set for this comparison, because a regular bar may also look different
  // under the mouse.
  ASSERT_TRUE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, FSB_REGULAR_MODE, true));
  EXPECT_EQ(hovered, shot());
  EXPECT_NE(hovered, flat);
  // Cleared again because the next comparison is with the first image, taken without the mouse
  // over the bar.
  bar->setAttribute(Qt::WA_UnderMouse, false);
  ASSERT_TRUE(flatSetScrollProperty(window_, WSB_PROP_VSTYLE, FSB_FLAT_MODE, true));
  ASSERT_TRUE(uninitializeFlatScrollBars(window_));
  EXPECT_EQ(shot(), regular);
  // A bar shown after its style was set is drawn in it too.
  ASSERT_TRUE(initializeFlatScrollBars(window_));
  ASSERT_TRUE(flatSetScrollProperty(window_, WSB_PROP_HSTYLE, FSB_FLAT_MODE, true));
  ASSERT_TRUE(flatShowScrollBar(window_, SB_HORZ, true));
  setScrollInfo(window_, SB_HORZ, rangeOf(0, 100, 20, 10), true);
  QWidget* horizontal = scrollBarWidget(window_, SB_HORZ);
  ASSERT_NE(horizontal, nullptr);
  const QImage flatHorizontal = horizontal->grab().toImage();
  ASSERT_TRUE(uninitializeFlatScrollBars(window_));
  EXPECT_NE(horizontal->grab().toImage(), flatHorizontal);
}

// Records WM_ACTIVATEAPP and hands every message on to the procedure it replaced.
std::unordered_map<WindowHandle, int32_t> g_replaced;
// Holds the messages of all windows; activationsOf picks out one window's.
std::vector<Message> g_activations;
int32_t activationProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  if (message == WM_ACTIVATEAPP) g_activations.push_back({window, message, wParam, lParam});
  // Each window looks up its own replaced procedure. A message that comes before the test has
  // stored one finds 0, which callWindowProcedure answers with 0.
  return callWindowProcedure(g_replaced[window], window, message, wParam, lParam);
}

// Gives the wParam of each activation in order of arrival: 1 when the application becomes active,
// 0 when it stops being so.
std::vector<uint32_t> activationsOf(WindowHandle window) {
  std::vector<uint32_t> out;
  for (const Message& m : g_activations) {
    if (m.window == window) out.push_back(m.wParam);
  }
  return out;
}

TEST(WindowActivation, TheApplicationsActivationReachesEveryTopLevelWindow) {
  g_activations.clear();
  // No window of an earlier test is active any more.
  ASSERT_TRUE(test::waitUntil([] { return QApplication::activeWindow() == nullptr; }));
  // Lets activation messages still under way be delivered before the windows of this test exist.
  test::processEvents();
  QWidget top;
  QWidget other;
  // A top-level window that is never shown; it has to be told as well, while the child of a
  // top-level window is not.
  QWidget hidden;
  auto* child = new QWidget(&top);
  const WindowHandle topWindow = windowHandle(&top);
  const WindowHandle hiddenWindow = windowHandle(&hidden);
  const WindowHandle childWindow = windowHandle(child);
  for (WindowHandle w : {topWindow, hiddenWindow, childWindow}) {
    g_replaced[w] = setWindowProcedure(w, activationProcedure);
  }
  top.show();
  top.activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return !activationsOf(topWindow).empty(); }));
  EXPECT_EQ(activationsOf(topWindow), std::vector<uint32_t>{1});
  EXPECT_EQ(activationsOf(hiddenWindow), std::vector<uint32_t>{1});
  EXPECT_TRUE(activationsOf(childWindow).empty());
  // Activation moving to another window of the application is no change of the application's.
  other.show();
  other.activateWindow();
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &other; }));
  // The absence of a message is tested next, so anything still pending gets its chance to arrive
  // first.
  test::processEvents();
  EXPECT_EQ(activationsOf(topWindow).size(), 1u);
  // With both windows hidden the application has no active window left, and each top-level window
  // hears a single 0.
  other.hide();
  top.hide();
  ASSERT_TRUE(test::waitUntil([&] { return activationsOf(topWindow).size() == 2; }));
  EXPECT_EQ(activationsOf(topWindow), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(activationsOf(hiddenWindow), (std::vector<uint32_t>{1, 0}));
  for (const Message& m : g_activations) EXPECT_EQ(m.lParam, 0);
}

}  // namespace
