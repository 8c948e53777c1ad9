// The main window's clipboard viewer in a chain of other viewers: the change event, what it
// passes on, and how it mends the chain when a window leaves.
#include "shell/clsClipboardViewer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QWidget>
#include <tuple>
#include <unordered_map>

#include "platform/qtapplication.h"
#include "subclasser_fixture.h"

namespace {

using namespace platform;
using Message = std::tuple<WindowHandle, uint32_t, uint32_t, int32_t>;

// Other programs' viewers: they record what reaches them and pass changes on as viewers do.
std::vector<Message> g_received;
// Holds the successor each of these windows was given on joining, 0 at the end of the chain.
// otherViewer() sends changes on by this map, and TearDown() hands the same values back when the
// windows leave.
std::unordered_map<WindowHandle, WindowHandle> g_nextOf;

int32_t otherViewer(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam) {
  if (message != WM_DRAWCLIPBOARD && message != WM_CHANGECBCHAIN) return defaultWindowProcedure(window, message, wParam, lParam);
  // Recorded before it is passed on, so g_received lists the windows in chain order.
  g_received.emplace_back(window, message, wParam, lParam);
  // Only the change of content travels further. WM_CHANGECBCHAIN stops at the window that records
  // it, so a test sees exactly what the designer's viewer sent.
  if (message == WM_DRAWCLIPBOARD && g_nextOf[window] != 0) sendMessage(g_nextOf[window], message, wParam, lParam);
  return 0;
}

class ClipboardViewerTest : public SubClasserFixture {
 protected:
  void SetUp() override {
    SubClasserFixture::SetUp();
    g_received.clear();
    g_nextOf.clear();
    // The procedures are in place before the windows join, so messages sent on joining already
    // reach otherViewer().
    for (WindowHandle w : {far_, near_}) setWindowProcedure(w, otherViewer);
    // The chain before the designer joins: near_, then far_.
    g_nextOf[far_] = setClipboardViewer(far_);
    // A new viewer goes to the head of the chain and gets the former head as its successor, so
    // joining second puts near_ before far_.
    g_nextOf[near_] = setClipboardViewer(near_);
    // Joining sends messages of its own; they are dropped so that the tests count only what
    // follows.
    g_received.clear();
    viewer_.ClipboardChanged = [this] { ++changes_; };
  }
  void TearDown() override {
    // The windows leave from the head down, so the successor each one names is still in the chain
    // at that moment.
    viewer_.StopClipboardChangeNotification();
    changeClipboardChain(near_, g_nextOf[near_]);
    changeClipboardChain(far_, g_nextOf[far_]);
    SubClasserFixture::TearDown();
  }
  void changeClipboard(const QString& text) {
    // The change is announced later, through the event loop, so the helper waits for the counter
    // to pass its old value instead of reading it straight away.
    const int before = changes_;
    QGuiApplication::clipboard()->setText(text);
    ASSERT_TRUE(test::waitUntil([&] { return changes_ > before; }));
  }

  // Members are made in this order and destroyed in reverse: the handles need their forms first,
  // and viewer_ ends while its window still exists.
  QWidget mainForm_, nearForm_, farForm_;
  WindowHandle main_ = windowHandle(&mainForm_), near_ = windowHandle(&nearForm_), far_ = windowHandle(&farForm_);
  clsClipboardViewer viewer_;
  int changes_ = 0;
};

TEST_F(ClipboardViewerTest, EveryChangeRaisesTheEventOnceAndPassesDownTheChain) {
  viewer_.InitClipboardChangeNotification(main_);
  EXPECT_TRUE(viewer_.joined());
  EXPECT_EQ(viewer_.nextViewer(), near_);
  EXPECT_EQ(clipboardViewer(), main_);
  EXPECT_EQ(changes_, 1) << "joining announces the clipboard once";
  EXPECT_TRUE(g_received.empty()) << "the announcement of joining is the new viewer's own";

  changeClipboard("one");
  EXPECT_EQ(changes_, 2);
  // One change gives one message per window, near_ first; the main window's own share shows up in
  // changes_ instead.
  EXPECT_EQ(g_received, (std::vector<Message>{{near_, WM_DRAWCLIPBOARD, 0, 0}, {far_, WM_DRAWCLIPBOARD, 0, 0}}));
}

TEST_F(ClipboardViewerTest, WhenItsNextWindowLeavesItKeepsThatWindowsSuccessorAndPassesNothing) {
  viewer_.InitClipboardChangeNotification(main_);
  // The notice goes to the head of the chain, the designer's viewer. It sees its own next window
  // leaving, takes over far_ and has nobody left to tell.
  changeClipboardChain(near_, g_nextOf[near_]);
  EXPECT_EQ(viewer_.nextViewer(), far_);
  EXPECT_TRUE(g_received.empty());

  changeClipboard("two");
  // One for joining and one for this change; the window that left adds nothing.
  EXPECT_EQ(changes_, 2);
  EXPECT_EQ(g_received, (std::vector<Message>{{far_, WM_DRAWCLIPBOARD, 0, 0}}));
  // near_ is out of the chain and has no successor any more, so TearDown() must not name far_ for
  // it.
  g_nextOf[near_] = 0;
}

TEST_F(ClipboardViewerTest, AWindowFurtherDownLeavingIsPassedOn) {
  viewer_.InitClipboardChangeNotification(main_);
  changeClipboardChain(far_, g_nextOf[far_]);
  EXPECT_EQ(viewer_.nextViewer(), near_);
  // The leaving window is not the viewer's next one, so nextViewer() stays and the message goes on
  // with its two values: the window that leaves and the one behind it.
  EXPECT_EQ(g_received, (std::vector<Message>{{near_, WM_CHANGECBCHAIN, static_cast<uint32_t>(far_), g_nextOf[far_]}}));
}

TEST_F(ClipboardViewerTest, StoppingLeavesTheChainAndEndsTheEvents) {
  viewer_.InitClipboardChangeNotification(main_);
  viewer_.StopClipboardChangeNotification();
  EXPECT_FALSE(viewer_.joined());
  EXPECT_EQ(clipboardViewer(), near_);
  const int before = changes_;
  g_received.clear();
  QGuiApplication::clipboard()->setText("three");
  // An event that must not come cannot be waited for. Once both other viewers have the change, it
  // has run through the chain, and the counter can be compared.
  ASSERT_TRUE(test::waitUntil([&] { return g_received.size() == 2; }));
  EXPECT_EQ(changes_, before);
  viewer_.StopClipboardChangeNotification();
  EXPECT_EQ(clipboardViewer(), near_) << "stopping twice leaves nothing more";
}

TEST_F(ClipboardViewerTest, JoiningAgainLeavesTheOldWindowFirstAndAWindowOfZeroOnlyLeaves) {
  QWidget otherForm;
  const WindowHandle other = windowHandle(&otherForm);
  viewer_.InitClipboardChangeNotification(main_);
  viewer_.InitClipboardChangeNotification(other);
  EXPECT_EQ(clipboardViewer(), other);
  EXPECT_EQ(viewer_.nextViewer(), near_) << "the old window left before the new one joined";
  // Window 0 makes the viewer leave its current window without joining another, so near_ is the
  // head again.
  viewer_.InitClipboardChangeNotification(0);
  EXPECT_FALSE(viewer_.joined());
  EXPECT_EQ(clipboardViewer(), near_);
}

TEST_F(ClipboardViewerTest, AViewerThatEndsLeavesTheChain) {
  {
    // This viewer is never told to stop; leaving the chain is up to its destructor at the end of
    // the block.
    clsClipboardViewer passing;
    passing.InitClipboardChangeNotification(main_);
    EXPECT_EQ(clipboardViewer(), main_);
  }
  EXPECT_EQ(clipboardViewer(), near_);
}

}  // namespace
