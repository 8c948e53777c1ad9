/*
 * Runs a GraphCore with its surroundings replaced: fixed text and icon sizes make positions
 * computable by hand, while events, drawing and drags become strings or scripts that a test
 * compares or steers. SetUp loads the component library, fills a Services with the fakes and
 * builds the core from it; the test then calls the core, which calls back into the fakes. An event
 * is logged before a test's hook for it runs, so the log shows the arguments as they came in. The
 * core is given pointers to fixture members and therefore has to be destroyed before them.
 */
#pragma once
// A graph core on an unshown window of 400 x 300 pixels, with the subclassing component loaded
// from its library, text of 6 pixels per character and 16 high, 32 x 32 icons, and recorders of
// the events and of the drawing.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "GSubClass.h"
#include "clsTimer.h"
#include "graphcore.h"
#include "platform/com/activation.h"
#include "platform/module.h"
#include "platform/qtapplication.h"
#include "platform/window.h"

namespace graphtest {

using namespace graphview;

class FixedMetrics final : public TextMetrics {
 public:
  // Counts bytes, not characters, so tests should keep to ASCII text: "ABCD" is 24 wide, but one
  // two-byte UTF-8 letter already counts 12.
  int32_t textWidth(const std::string& text, const Font&) override { return 6 * static_cast<int32_t>(text.size()); }
  int32_t textHeight(const std::string&, const Font&) override { return 16; }
};

class TestImageLists final : public ImageLists {
 public:
  static constexpr int32_t kDefault = 1;
  // Width and height differ here, so a mix-up of the two shows, which the square default icons
  // would hide.
  static constexpr int32_t kLarge = 77;  // 48 x 40 icons
  bool iconSize(int32_t list, int32_t& width, int32_t& height) override {
    if (list == kDefault) {
      width = height = 32;
      return true;
    }
    if (list == kLarge) {
      width = 48;
      height = 40;
      return true;
    }
    // An unknown list leaves width and height as the caller set them; only the result tells that
    // there is no size.
    return false;
  }
  int32_t defaultImageList() override { return kDefault; }
};

// Stream formatting drops trailing zeros, so 150 logs as "150" and 99.5 as "99.5", where
// std::to_string would give "150.000000".
inline std::string fmt(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Every event as a line "Name(arguments)"; handlers may change by-reference arguments.
class RecordingEvents final : public GraphEvents {
 public:
  std::vector<std::string> log;
  bool cancelBefore = false;
  std::function<void(bool&)> onAfter;
  std::function<void(const NodePtr&)> onMoved;
  std::function<void()> onMouseDown;
  std::function<void(int16_t&)> onKeyDown;
  std::function<void(int32_t&)> onDragOver;

  void SelChange() override { log.push_back("SelChange"); }
  void BeforeNodeLabelEdit(const std::string& label, bool& cancel) override {
    log.push_back("BeforeNodeLabelEdit(" + label + ")");
    // Overwrites whatever the core passed in, so with the default false the edit goes ahead.
    cancel = cancelBefore;
  }
  void AfterNodeLabelEdit(const std::string& oldLabel, std::string& newLabel, bool& cancel) override {
    // Logged before onAfter can change cancel: an edit ended by Escape reads "True" even when the
    // handler then clears it and keeps the text.
    log.push_back("AfterNodeLabelEdit(" + oldLabel + "," + newLabel + "," + (cancel ? "True" : "False") + ")");
    if (onAfter) onAfter(cancel);
  }
  void NodeMoved(const NodePtr& node) override {
    // The entry is made first, so a move stays on record even if onMoved throws.
    log.push_back("NodeMoved(" + node->key + ")");
    if (onMoved) onMoved(node);
  }
  void KeyDown(int16_t& keyCode, int16_t& shift) override {
    log.push_back("KeyDown(" + std::to_string(keyCode) + "," + std::to_string(shift) + ")");
    if (onKeyDown) onKeyDown(keyCode);
  }
  void KeyPress(int16_t& keyAscii) override { log.push_back("KeyPress(" + std::to_string(keyAscii) + ")"); }
  void KeyUp(int16_t& keyCode, int16_t& shift) override {
    log.push_back("KeyUp(" + std::to_string(keyCode) + "," + std::to_string(shift) + ")");
  }
  void MouseDown(int16_t& b, int16_t& s, float& x, float& y) override {
    log.push_back(mouse("MouseDown", b, s, x, y));
    if (onMouseDown) onMouseDown();
  }
  void MouseMove(int16_t& b, int16_t& s, float& x, float& y) override { log.push_back(mouse("MouseMove", b, s, x, y)); }
  void MouseUp(int16_t& b, int16_t& s, float& x, float& y) override { log.push_back(mouse("MouseUp", b, s, x, y)); }
  void DblClick() override { log.push_back("DblClick"); }
  void OLEStartDrag(DataObject&, int32_t& allowed) override {
    log.push_back("OLEStartDrag(" + std::to_string(allowed) + ")");
    // The log keeps the value received and the caller gets 3 back: a drag started with 1 logs
    // "OLEStartDrag(1)".
    allowed = 3;
  }
  void OLESetData(DataObject&, int16_t& format) override { log.push_back("OLESetData(" + std::to_string(format) + ")"); }
  void OLEGiveFeedback(int32_t& effect, bool&) override { log.push_back("OLEGiveFeedback(" + std::to_string(effect) + ")"); }
  void OLECompleteDrag(int32_t& effect) override { log.push_back("OLECompleteDrag(" + std::to_string(effect) + ")"); }
  void OLEDragDrop(DataObject&, int32_t& effect, int16_t& b, int16_t& s, float& x, float& y) override {
    // The effect follows the closing parenthesis, as in "OLEDragDrop(1,0,150,110),3".
    log.push_back(mouse("OLEDragDrop", b, s, x, y) + "," + std::to_string(effect));
  }
  void OLEDragOver(DataObject&, int32_t& effect, int16_t& b, int16_t& s, float& x, float& y, int16_t& state) override {
    // The number after the parenthesis is the state here, not the effect as in OLEDragDrop; a
    // change of the effect by onDragOver is not logged.
    log.push_back(mouse("OLEDragOver", b, s, x, y) + "," + std::to_string(state));
    if (onDragOver) onDragOver(effect);
  }
  // Swapping empties the log as it is handed over, so each call returns just the events since the
  // previous one.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

 private:
  static std::string mouse(const char* name, int16_t b, int16_t s, float x, float y) {
    return std::string(name) + "(" + std::to_string(b) + "," + std::to_string(s) + "," + fmt(x) + "," + fmt(y) + ")";
  }
};

// Drag detection answers as told; the drag loop runs the test's script.
class ScriptedDrag final : public DragServices {
 public:
  // With false a press on a node stays a click; with true the core goes on to runNodeDrag.
  bool leaves = false;
  std::function<void(const Rect&)> script;
  bool dragDetect(Point) override { return leaves; }
  void runNodeDrag(const Rect& image) override {
    // The script runs to its end inside the core's mouseDown, so it must itself make the
    // dragStart, dragOver, dragDrop and dragComplete calls. Without a script the drag returns at
    // once.
    if (script) script(image);
  }
};

// Turns each drawing call into one string, in call order, so a test can check both what is painted
// and what lies over what.
class RecordingCanvas final : public Canvas {
 public:
  std::vector<std::string> calls;
  static std::string r(const Rect& a) {
    return "(" + std::to_string(a.left) + "," + std::to_string(a.top) + "," + std::to_string(a.right) + "," +
           std::to_string(a.bottom) + ")";
  }
  static std::string p(Point a) { return "(" + std::to_string(a.x) + "," + std::to_string(a.y) + ")"; }
  static std::string c(int32_t color) {
    char text[16];
    // Only the low 24 bits are printed, padded to six digits: 255 becomes "#0000FF". Colours that
    // differ only in the top byte read the same.
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
    // Tested on the full value, because after masking -1 would read as "#FFFFFF" and pass for a
    // real colour.
    return color == -1 ? std::string("#none") : std::string(text);
  }
  void fillRect(const Rect& a, int32_t color) override { calls.push_back("fill" + r(a) + c(color)); }
  void setPixel(int32_t x, int32_t y, int32_t color) override { calls.push_back("pixel" + p({x, y}) + c(color)); }
  void line(Point a, Point b, int32_t color) override { calls.push_back("line" + p(a) + p(b) + c(color)); }
  void ellipse(const Rect& box, int32_t color) override { calls.push_back("ellipse" + r(box) + c(color)); }
  void fillPolygon(const std::vector<Point>& points, int32_t color) override {
    std::string s = "polygon";
    for (Point q : points) s += p(q);
    calls.push_back(s + c(color));
  }
  bool drawImage(int32_t list, int32_t index, Point at, bool blend) override {
    calls.push_back("image" + std::to_string(list) + ":" + std::to_string(index) + p(at) + (blend ? "blend" : ""));
    return true;
  }
  void drawText(const Rect& a, const std::string& text, const Font&, int32_t color, uint32_t flags) override {
    // Of the flags only DT_WORD_ELLIPSIS leaves a trace, as a trailing "..."; a change in the
    // others goes unnoticed by tests.
    calls.push_back("text" + r(a) + "'" + text + "'" + c(color) + ((flags & DT_WORD_ELLIPSIS) ? "..." : ""));
  }
  void focusRect(const Rect& a) override { calls.push_back("focus" + r(a)); }
  void copyBackground(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fx, int32_t fy) override {
    // Width and height are turned into right and bottom to match the other entries: x 10 with w 20
    // is recorded as 10 to 30.
    calls.push_back("tile" + r(Rect{x, y, x + w, y + h}) + p({fx, fy}));
  }
};

class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(library_.open(FG_SUBCLASSER_LIBRARY)) << library_.error();
    getClassObject_ = reinterpret_cast<DllGetClassObjectFunction>(library_.symbol("DllGetClassObject"));
    ASSERT_NE(getClassObject_, nullptr);
    widget_ = std::make_unique<QWidget>();
    // One scroll bar extent is added each way, so that 400 x 300 are left once a bar is taken off
    // both sides; with an extent of 16 the widget is 416 x 316.
    widget_->resize(400 + barExtent(), 300 + barExtent());
    window_ = platform::windowHandle(widget_.get());
    GSubClass* subclass = create<GSubClass>(CLSID_GSubClass, IID_GSubClass);
    Services services;
    services.window = window_;
    services.subclass = subclass;
    services.makeTimer = [this] { return create<clsTimer>(CLSID_clsTimer, IID_clsTimer); };
    services.metrics = &metrics_;
    services.imageLists = &images_;
    services.events = &events_;
    services.drag = &drag_;
    services.trace = [this](const std::string& line) { traces_.push_back(line); };
    core_ = std::make_unique<GraphCore>(services);
    // Gives up the reference that create returned. This has to follow the core's construction,
    // since until then it is the only one holding the component.
    subclass->Release();
    core_->enabled = true;
    core_->resize();
    // Discards what the setup itself raised, so a test starts with an empty log.
    events_.take();
  }
  void TearDown() override {
    // The core goes while the window it was built on still exists.
    core_.reset();
    widget_.reset();
  }
  int barExtent() {
    QWidget probe;
    return probe.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  // The object comes back with the reference made at its creation, which the caller has to release
  // or hand on. The result is null if the class factory cannot be had, so callers that dereference
  // it rely on the class being registered in the library.
  template <class I>
  I* create(const CLSID& clsid, const IID& iid) {
    IClassFactory* factory = nullptr;
    if (FAILED(getClassObject_(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) return nullptr;
    I* object = nullptr;
    factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    factory->Release();
    return object;
  }
  NodePtr node(const std::string& key, int32_t x, int32_t y) { return core_->addNode(key, 1, "", x, y); }
  std::vector<std::string> selected() { return core_->selectedNodes(); }

  // Declared first and so destroyed last: the library's code must stay loaded until the objects
  // made from it are gone.
  platform::Module library_;
  DllGetClassObjectFunction getClassObject_ = nullptr;
  std::unique_ptr<QWidget> widget_;
  platform::WindowHandle window_ = 0;
  FixedMetrics metrics_;
  TestImageLists images_;
  RecordingEvents events_;
  ScriptedDrag drag_;
  std::vector<std::string> traces_;
  std::unique_ptr<GraphCore> core_;
};

}  // namespace graphtest
