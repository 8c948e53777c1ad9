#pragma once
// The window model of the designer on Qt Widgets: every window has a 32-bit handle, a list of
// named 32-bit properties and a procedure chain that receives the numbered window messages. Qt
// events of a window arrive at its procedure as messages; the last link of every chain is
// defaultWindowProcedure, which hands a message that came from a Qt event back to Qt's own
// handling. Pixels are Qt's device-independent pixels. User-interface thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QWidget;
class QPainter;

namespace platform {

using WindowHandle = int32_t;  // 0 names no window
using WindowProcedure = int32_t (*)(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

// Message numbers.
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETREDRAW = 0x000B;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_MENUSELECT = 0x011F;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_DRAWCLIPBOARD = 0x0308;
constexpr uint32_t WM_CHANGECBCHAIN = 0x030D;
constexpr uint32_t WM_USER = 0x0400;

// Mouse key flags in the wParam of mouse messages.
constexpr uint32_t MK_LBUTTON = 0x01;
constexpr uint32_t MK_RBUTTON = 0x02;
constexpr uint32_t MK_SHIFT = 0x04;
constexpr uint32_t MK_CONTROL = 0x08;
constexpr uint32_t MK_MBUTTON = 0x10;

// Virtual key codes (letters and digits are their upper-case ASCII codes).
constexpr uint32_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
                   VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
                   VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46,
                   VK_F1 = 112;

// Menu item flags in the high word of WM_MENUSELECT's wParam; 0xFFFF with lParam 0 says the menu
// closed.
constexpr uint32_t MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
                   MF_HILITE = 0x0080, MF_SEPARATOR = 0x0800;

// Scroll bars and their requests.
constexpr int32_t SB_HORZ = 0, SB_VERT = 1, SB_BOTH = 3;
constexpr uint32_t SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
                   SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr uint32_t SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_TRACKPOS = 0x10, SIF_ALL = 0x17;
constexpr uint32_t ESB_ENABLE_BOTH = 0, ESB_DISABLE_BOTH = 3;

// System colour indexes the designer uses.
constexpr int32_t COLOR_WINDOW = 5, COLOR_WINDOWTEXT = 8, COLOR_HIGHLIGHT = 13, COLOR_HIGHLIGHTTEXT = 14,
                  COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18;

// wParam/lParam packing: two signed 16-bit halves, low first.
constexpr int32_t makeLParam(int32_t low, int32_t high) {
  return static_cast<int32_t>((static_cast<uint32_t>(low) & 0xFFFFu) | (static_cast<uint32_t>(high) << 16));
}
constexpr uint32_t makeWParam(uint32_t low, uint32_t high) { return (low & 0xFFFFu) | (high << 16); }
constexpr uint32_t loWord(uint32_t value) { return value & 0xFFFFu; }
constexpr uint32_t hiWord(uint32_t value) { return value >> 16; }
constexpr int32_t loSigned(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFFu); }
constexpr int32_t hiSigned(int32_t value) { return static_cast<int16_t>(static_cast<uint32_t>(value) >> 16); }

struct Point {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const Point&) const = default;
};

// Left and top inside, right and bottom outside.
struct Rect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const Rect&) const = default;
  bool empty() const { return right <= left || bottom <= top; }
};

// Handles. A widget gets its handle the first time it is asked for; the handle ends with the
// widget (after its WM_DESTROY) and is never given out again.
WindowHandle windowHandle(QWidget* widget);
// Gives a widget without a handle the number wanted, when that number is below the ones
// handed out automatically and was never used; for callers that must match a stored number.
bool assignWindowHandle(QWidget* widget, WindowHandle wanted);
// Null when the handle names no live window.
QWidget* windowWidget(WindowHandle window);
bool isWindow(WindowHandle window);
// The process that owns the window; 0 when it is no window.
int32_t windowProcessId(WindowHandle window);
// Sends WM_DESTROY while the widget is whole, then deletes it.
bool destroyWindow(WindowHandle window);

// The property list. Names compare exactly. A missing property reads 0.
bool setWindowProperty(WindowHandle window, const std::string& name, int32_t value);
int32_t windowProperty(WindowHandle window, const std::string& name);
bool hasWindowProperty(WindowHandle window, const std::string& name);
// The removed value, 0 when there was none.
int32_t removeWindowProperty(WindowHandle window, const std::string& name);
// In the order they were first set.
std::vector<std::pair<std::string, int32_t>> windowProperties(WindowHandle window);

// Procedures travel as 32-bit values (a window's previous procedure is stored as a property).
int32_t procedureValue(WindowProcedure procedure);
WindowProcedure procedureFromValue(int32_t value);
// Installs procedure as the window's procedure and returns the previous one's value; 0 when the
// window is no window.
int32_t setWindowProcedure(WindowHandle window, WindowProcedure procedure);
int32_t windowProcedureValue(WindowHandle window);
// Calls the procedure that value stands for; 0 for a value that stands for none.
int32_t callWindowProcedure(int32_t value, WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
// The last link: a message that came from a Qt event goes back to Qt's own handling of that
// event; WM_SETREDRAW switches the widget's updates, WM_CLOSE destroys the window.
int32_t defaultWindowProcedure(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

// Runs the window's procedure now; 0 when it is no window.
int32_t sendMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);
// Queues the message for the thread's event loop; it is dropped when the window is gone by then.
bool postMessage(WindowHandle window, uint32_t message, uint32_t wParam, int32_t lParam);

// Painting. The invalid area waits until it is painted (beginPaint validates it); a WM_PAINT
// that does not paint leaves it waiting for the next updateWindow.
Rect clientRect(WindowHandle window);
bool invalidateRect(WindowHandle window, const Rect* area, bool erase);
bool validateRect(WindowHandle window, const Rect* area);
// The bounding rectangle of what is invalid, empty when nothing is.
Rect updateRect(WindowHandle window);
// Paints the invalid area at once (when the window is shown).
bool updateWindow(WindowHandle window);
// Shifts the client area's pixels and invalidates the uncovered strips with erase.
bool scrollWindow(WindowHandle window, int32_t dx, int32_t dy);

struct PaintStruct {
  QPainter* painter = nullptr;
  Rect paint;
  bool erase = false;
};
// Only inside WM_PAINT of that window; false (and no painter) elsewhere.
bool beginPaint(WindowHandle window, PaintStruct* paint);
void endPaint(WindowHandle window, PaintStruct* paint);

// The window's own scroll bars (SB_HORZ, SB_VERT): range, page and position live here; the
// user's requests arrive as WM_HSCROLL and WM_VSCROLL with the request in the low word of wParam
// and, for SB_THUMBTRACK and SB_THUMBPOSITION, the track position in the high word.
struct ScrollInfo {
  uint32_t mask = SIF_ALL;
  int32_t min = 0;
  int32_t max = 0;
  uint32_t page = 0;
  int32_t pos = 0;
  int32_t trackPos = 0;
};
// Keeps the position within min and max - page + 1; returns the position.
int32_t setScrollInfo(WindowHandle window, int32_t bar, const ScrollInfo& info, bool redraw);
bool getScrollInfo(WindowHandle window, int32_t bar, ScrollInfo* info);
bool showScrollBar(WindowHandle window, int32_t bar, bool show);
bool enableScrollBar(WindowHandle window, int32_t bar, uint32_t arrows);
bool scrollBarVisible(WindowHandle window, int32_t bar);
// The Qt widget of a shown bar, null when it is hidden (for tests and for driving it).
QWidget* scrollBarWidget(WindowHandle window, int32_t bar);

// Flat scroll bars: the same bars of the window, drawn in a style chosen per bar. Range, page and
// position are the ones the calls above keep, so both sets of calls see the same values. While a
// window's flat bars are not initialised the flat calls act as the calls above, except the style
// property, which fails. While flat bars are unavailable (setFlatScrollBarsAvailable(false)),
// every flat call fails and changes nothing.
constexpr int32_t FSB_REGULAR_MODE = 0;   // the application's own look
constexpr int32_t kFlatBarHoverMode = 1;  // flat, raised while the mouse is over the bar
constexpr int32_t FSB_FLAT_MODE = 2;      // flat arrows and thumb without borders
constexpr uint32_t WSB_PROP_VSTYLE = 0x100, WSB_PROP_HSTYLE = 0x200;
bool flatScrollBarsAvailable();
// On by default; tests switch them off to run their callers without flat bars.
void setFlatScrollBarsAvailable(bool available);
bool initializeFlatScrollBars(WindowHandle window);
// The bars go back to the application's look and keep their values.
bool uninitializeFlatScrollBars(WindowHandle window);
bool flatScrollBarsInitialized(WindowHandle window);
bool flatShowScrollBar(WindowHandle window, int32_t bar, bool show);
bool flatEnableScrollBar(WindowHandle window, int32_t bar, uint32_t arrows);
int32_t flatSetScrollInfo(WindowHandle window, int32_t bar, const ScrollInfo& info, bool redraw);
bool flatGetScrollInfo(WindowHandle window, int32_t bar, ScrollInfo* info);
// property: WSB_PROP_HSTYLE, WSB_PROP_VSTYLE or both; value: one of the three styles.
bool flatSetScrollProperty(WindowHandle window, uint32_t property, int32_t value, bool redraw);
// One of WSB_PROP_HSTYLE and WSB_PROP_VSTYLE.
bool flatGetScrollProperty(WindowHandle window, uint32_t property, int32_t* value);

// Mouse capture: the window that loses it gets WM_CAPTURECHANGED with the new holder in lParam.
WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle captureWindow();

// Keyboard focus (no caret).
WindowHandle setFocus(WindowHandle window);
WindowHandle focusWindow();
// Bit 0x8000 set when the key (VK_SHIFT, VK_CONTROL, VK_MENU) is down, as seen by the input
// being handled.
int16_t keyState(uint32_t virtualKey);

Point cursorPos();
Point screenToClient(WindowHandle window, Point point);
Point clientToScreen(WindowHandle window, Point point);

// System colours from the application's palette, as 0x00BBGGRR.
uint32_t sysColor(int32_t index);
bool isSysColorIndex(int32_t index);
// An automation colour (plain, or &H80000000 plus a system colour index) as plain RGB; -1 when
// it has no such meaning.
int32_t translateColor(uint32_t color);
int32_t twipsPerPixelX();
int32_t twipsPerPixelY();

// The record WM_GETMINMAXINFO's lParam names (40 bytes). A top-level window is asked for it when
// it is shown and when a move or resize starts; the minimum and maximum tracking sizes it comes
// back with become the widget's minimum and maximum size.
struct MinMaxInfo {
  Point reserved;
  Point maxSize;
  Point maxPosition;
  Point minTrackSize;
  Point maxTrackSize;
};
static_assert(sizeof(MinMaxInfo) == 40);
// The record a message's lParam names while that message is handled; null for any other value.
MinMaxInfo* minMaxInfoOf(int32_t lParam);

// The application's activation: when it becomes active, every top-level window with a handle
// gets WM_ACTIVATEAPP with wParam 1, when it stops being active, with wParam 0; lParam names the
// thread of the application on the other side, 0 when unknown. Qt's application state decides
// (without a window system that reports it, Qt derives it from the focus window).

// Moves and resizes. The window system moves and sizes a top-level window itself and Qt does not
// say when the user's drag starts or ends: a burst of moves and resizes of a shown top-level
// window counts as one, WM_ENTERSIZEMOVE before its first move or resize and WM_EXITSIZEMOVE after
// kSizeMoveQuietMilliseconds without another. Moves the program makes itself count too.
constexpr int32_t kSizeMoveQuietMilliseconds = 250;

// Menus. The window gets WM_MENUSELECT as the items of the menu or menu bar (and of its sub-menus)
// are highlighted: the item's identifier in the low word (for an item that opens a sub-menu, its
// position in the menu, with MF_POPUP), the item flags in the high word, the menu's handle in
// lParam; when the menu closes, 0xFFFF in the high word and lParam 0. Items get identifiers from
// setMenuItemId; one without reads 0. Whether a disabled item can be highlighted at all is the Qt
// style's choice.
bool attachMenu(WindowHandle window, QWidget* menuOrMenuBar);
void setMenuItemId(QAction* item, uint16_t id);
uint16_t menuItemId(const QAction* item);

// The clipboard viewer chain. The first window of the chain gets WM_DRAWCLIPBOARD whenever the
// clipboard's contents change and passes it on to the next window it keeps. setClipboardViewer
// makes the window the first, sends it WM_DRAWCLIPBOARD and returns the window that was first
// (its next window; 0 when none). changeClipboardChain takes a window out: the first window gets
// WM_CHANGECBCHAIN with the leaving window in wParam and its next window in lParam, unless the
// leaving window is the first, which its next window then replaces.
WindowHandle setClipboardViewer(WindowHandle window);
bool changeClipboardChain(WindowHandle leaving, WindowHandle next);
WindowHandle clipboardViewer();

// Thread timers without a window: the procedure gets the timer's id on each tick, through the
// thread's event loop. setTimer answers 0 when no timer could be made.
using TimerProcedure = void (*)(uint32_t id);
uint32_t setTimer(uint32_t milliseconds, TimerProcedure procedure);
bool killTimer(uint32_t id);

// After the Qt application has ended: waits (at most a few seconds) until the threads of Qt's
// global pool, which the raster engine draws with, have exited. They are detached and free their
// thread data only as they exit, so a leak check at the process's exit could otherwise overtake
// one and report that data as lost.
void awaitPooledThreadsEnded();

}  // namespace platform
