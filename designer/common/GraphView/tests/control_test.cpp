// The control through the COM stand-in: registered, created by class identifier, called by
// dispatch identifier, its events on a sink, its persisted properties.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GSubClass.h"
#include "GraphViewHost.h"
#include "GraphViewLib.h"
#include "control_fixture.h"
#include "platform/com/activation.h"
#include "platform/com/clienttest.h"
#include "platform/com/errorinfo.h"
#include "platform/com/safearray.h"
#include "platform/com/typeinfo.h"
#include "control/qtpainting.h"
#include "platform/module.h"
#include "platform/qtapplication.h"
#include "platform/devicecontext.h"
#include "platform/window.h"

namespace {

using platform::comtest::boolean;
using platform::comtest::i4;
using platform::comtest::invoke;
using platform::comtest::str;
using platform::comtest::documentationOf;
using platform::comtest::WrittenIdentifier;

// The control library's identifiers as the host is compiled against them.
const std::vector<WrittenIdentifier> kWrittenClasses = {
    {"GraphView", "{44D88C1F-823D-40BE-AFFE-09B45A0EC961}"}, {"GraphNode", "{5A24ED47-6E62-421D-8670-E1FDCE237F94}"},
    {"GraphEdge", "{AEB6A81D-C484-40E6-B677-8EDB99011C4A}"}, {"Nodes", "{336BC8DE-6E00-44EB-87CC-FF9313B34697}"},
    {"Edges", "{FE096040-CDEA-4DB7-9D29-D1E36BF174A5}"},     {"IAmEditable", "{FA2F25DD-7211-45E5-8E27-0B6351B5739F}"},
    {"EdgeArrow", "{6EFA424A-5BFE-414A-9668-E33D9023C8D1}"},
};
// Tests pick entries by index, so the order matters: 0 to 6 match the classes above one for one,
// and 7 is the event interface.
const std::vector<WrittenIdentifier> kWrittenInterfaces = {
    {"_GraphView", "{65B96F65-DC00-42EC-BC29-CE9CAC2B518F}"},  {"_GraphNode", "{5EBAB304-28A2-43A0-AB77-6DAA08A589A6}"},
    {"_GraphEdge", "{4E527CED-91DD-440B-9B6D-095A719F86EB}"},  {"_Nodes", "{2CF2EC13-3B16-445A-B406-437D831B742D}"},
    {"_Edges", "{A6BE7F6F-EACE-44DE-A273-C770F1761C76}"},      {"_IAmEditable", "{CE364C4F-A2DF-4A86-8B9D-AD46D6B62A66}"},
    {"_EdgeArrow", "{2D50CBE6-8EA5-4BF3-AD9E-7DC8A20155AC}"},  {"__GraphView", "{C396C6DD-E307-4BCD-8204-4870EB675D13}"},
};

// An object answers the interface written out.
void expectAnswers(IUnknown* object, const WrittenIdentifier& iid) {
  // A successful query hands over a reference, which is given back here so that the check leaves
  // the object's count as it was.
  IUnknown* answer = nullptr;
  EXPECT_EQ(object->QueryInterface(platform::comtest::writtenGuid(iid.text), reinterpret_cast<void**>(&answer)), S_OK)
      << iid.name;
  if (answer != nullptr) answer->Release();
}


// The host's side of the control. Tests switch user to choose between running and form-editing
// mode, and read changes to see which property changes were reported and in what order.
class TestSite final : public IGraphViewSite {
 public:
  bool user = true;
  std::vector<std::string> changes;
  bool userMode() override { return user; }
  // This name turns up in the source text of the control's errors, which the printing test
  // compares in full.
  std::string extenderName() override { return "gvWorkspace"; }
  void propertyChanged(const char* name) override { changes.push_back(name); }
};

// A property bag kept in memory. It stores a value only when it differs from the default passed
// with it, so an empty map after a write means that everything was at its default.
class MemoryBag final : public IGraphPropertyBag {
 public:
  std::map<std::string, int32_t> values;  // booleans as -1 / 0
  // A missing name returns false and leaves the variant untouched. A stored value comes back as
  // VT_I4 even if it was written as a boolean, so the reader has to convert it.
  bool read(const char* name, VARIANT* value) override {
    auto found = values.find(name);
    if (found == values.end()) return false;
    value->vt = VT_I4;
    value->lVal = found->second;
    return true;
  }
  void write(const char* name, const VARIANT& value, const VARIANT& defaultValue) override {
    VARIANT a;
    VARIANT b;
    VariantInit(&a);
    VariantInit(&b);
    // Both sides are converted to integers before the comparison, so a boolean and a number can be
    // compared. VARIANT_TRUE becomes -1, which is why ShowGrid is expected as -1 later on.
    VariantChangeType(&a, &value, 0, VT_I4);
    VariantChangeType(&b, &defaultValue, 0, VT_I4);
    if (a.lVal != b.lVal) values[name] = a.lVal;
  }
};

// Records each event with its DISPID; may answer by-reference arguments.
class EventSink final : public graphtest::EventSinkBase {
 public:
  std::vector<DISPID> events;
  // The argument types of the last MouseDown, in written order.
  std::vector<VARTYPE> mouseDownTypes;
  float mouseDownX = 0;
  bool cancelBefore = false;
  // Arguments arrive in reverse order, as IDispatch lays them out: rgvarg[0] is the last one
  // written. Every event is recorded and answered with S_OK, including those this sink does not
  // look into.
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*, uint32_t*) override {
    events.push_back(id);
    if (id == -605) {
      mouseDownTypes.clear();
      // Counting down turns the reversed array back into written order. The decrement sits in the
      // condition because the index is unsigned: it stops after element 0 and is safe for an event
      // without arguments.
      for (uint32_t i = params->cArgs; i-- > 0;) mouseDownTypes.push_back(params->rgvarg[i].vt);
      // Of the four arguments Button, Shift, X and Y, index 1 from the end is X. The type is
      // checked first, as reading pfltVal from anything but a single by reference would read the
      // wrong member.
      if (params->cArgs == 4 && params->rgvarg[1].vt == (VT_BYREF | VT_R4)) mouseDownX = *params->rgvarg[1].pfltVal;
    }
    // BeforeNodeLabelEdit(Label, Cancel): Cancel is the last argument, rgvarg[0].
    if (id == 2 && cancelBefore && params->cArgs == 2 && params->rgvarg[0].vt == (VT_BYREF | VT_BOOL))
      *params->rgvarg[0].pboolVal = VARIANT_TRUE;
    return S_OK;
  }
};

// Every test starts with a control that is created, sited, sized, initialised and shown, in run
// mode.
class ControlTest : public graphtest::ControlFixture {
 protected:
  void SetUp() override {
    // An ASSERT inside makeControl leaves only that function, so this wrapper is needed to stop
    // SetUp before it uses a null control.
    ASSERT_NO_FATAL_FAILURE(makeControl(site_));
    fgGraphViewWindow(control_)->resize(420, 320);
    fgGraphViewInitProperties(control_);
    fgGraphViewShown(control_);
    // Drops whatever was reported during start-up, so tests can compare the list with exactly the
    // changes they cause.
    site_.changes.clear();
  }
  // The result carries a reference that the caller must release.
  IDispatch* nodes() {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(invoke(control_, 0x68030018, DISPATCH_PROPERTYGET, {}, &result), S_OK);
    return result.pdispVal;
  }
  // Arguments are given in written order: key, type 1, text, left and top. The returned node is a
  // reference for the caller to release, and it is null if the call failed.
  IDispatch* addNode(IDispatch* nodes, const char* key, int32_t left, int32_t top) {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(invoke(nodes, 0x60030001, DISPATCH_METHOD, {str(key), i4(1), str(""), i4(left), i4(top)}, &result), S_OK);
    return result.pdispVal;
  }

  TestSite site_;
};

TEST_F(ControlTest, MembersAnswerByTheirDispatchIdentifiers) {
  // Pairs each name with the identifier compiled callers use. A changed identifier would break
  // them even though lookup by name still worked.
  struct Case {
    const char16_t* name;
    DISPID id;
  };
  const Case cases[] = {{u"Picture", 0x6803001E},
                        {u"hWnd", 0x6803001D},
                        {u"Nodes", 0x68030018},
                        {u"BackColor", -501},
                        {u"Refresh", -550},
                        {u"ShowAboutBox", -552},
                        {u"Clear", 0x6003004E},
                        {u"NodeHitTest", 0x60030052},
                        {u"GraphWidth", 0x6803005A},
                        {u"EdgeSelectionColor", 0x68030085},
                        {u"PrintToPictureBox", 0x60030081}};
  for (const Case& c : cases) {
    // GetIDsOfNames takes non-const names, hence the cast. Starting id at 0 in each round keeps a
    // failed lookup from passing on the previous answer.
    OLECHAR* names[] = {const_cast<OLECHAR*>(c.name)};
    DISPID id = 0;
    EXPECT_EQ(control_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, c.id);
  }
  VARIANT handle;
  VariantInit(&handle);
  ASSERT_EQ(invoke(control_, 0x6803001D, DISPATCH_PROPERTYGET, {}, &handle), S_OK);
  EXPECT_TRUE(platform::isWindow(handle.lVal));
  // The device context is the control window's own.
  VARIANT dc;
  VariantInit(&dc);
  ASSERT_EQ(invoke(control_, 0x6803001C, DISPATCH_PROPERTYGET, {}, &dc), S_OK);
  // Going back from the device context to its window shows that the two properties belong
  // together, which comparing two bare handles could not.
  EXPECT_EQ(platform::windowFromDC(dc.lVal), handle.lVal);
}

TEST_F(ControlTest, NodesAndEdgesThroughTheirMembers) {
  IDispatch* collection = nodes();
  IDispatch* page = addNode(collection, "Page1", 100, 100);
  ASSERT_NE(page, nullptr);
  VARIANT label;
  VariantInit(&label);
  EXPECT_EQ(invoke(page, 0x68030007, DISPATCH_PROPERTYGET, {}, &label), S_OK);
  EXPECT_EQ(platform::fromBstr(label.bstrVal), "Page1");
  VariantClear(&label);
  // Keys compare without case; a second page1 is refused with error 457.
  VARIANT found;
  VariantInit(&found);
  EXPECT_EQ(invoke(collection, 0, DISPATCH_PROPERTYGET, {str("PAGE1")}, &found), S_OK);
  // The collection returns the same object as Add did, not a second wrapper, so pointers can be
  // compared directly.
  EXPECT_EQ(found.pdispVal, page);
  // Clearing the variant releases the reference the lookup returned; page keeps its own.
  VariantClear(&found);
  EXCEPINFO error{};
  VARIANT none;
  VariantInit(&none);
  // Only key and type are passed, which also shows that the remaining arguments may be left out. A
  // refusal through Invoke comes back as DISP_E_EXCEPTION with the real code in the exception
  // record.
  EXPECT_EQ(invoke(collection, 0x60030001, DISPATCH_METHOD, {str("page1"), i4(1)}, &none, &error), DISP_E_EXCEPTION);
  // The low word 0x01C9 is 457 in decimal.
  EXPECT_EQ(error.scode, static_cast<HRESULT>(0x800A01C9u));
  // The record owns its strings, so it has to be cleared once the code has been read.
  platform::clearExcepInfo(&error);
  IDispatch* second = addNode(collection, "Page2", 300, 100);
  // An edge to a missing page is refused; one between two pages is kept.
  Edges* edges = nullptr;
  ASSERT_EQ(control_->get_Edges(&edges), S_OK);
  GraphEdge* edge = nullptr;
  BSTR from = platform::toBstr("Page1");
  BSTR missing = platform::toBstr("Nowhere");
  BSTR to = platform::toBstr("Page2");
  // Called directly through the interface, the error is the return value itself and not an
  // exception record as with Invoke.
  EXPECT_EQ(edges->Add(from, missing, &edge), static_cast<HRESULT>(0x800A0005u));
  EXPECT_EQ(edges->Add(from, to, &edge), S_OK);
  edge->Release();
  int32_t count = 0;
  edges->get_Count(&count);
  // One edge, not two: the refused Add left nothing behind.
  EXPECT_EQ(count, 1);
  // Selected keys come in an array from 1.
  EXPECT_EQ(invoke(page, 0x6803000C, DISPATCH_PROPERTYPUT, {boolean(true)}, nullptr), S_OK);
  EXPECT_EQ(invoke(second, 0x6803000C, DISPATCH_PROPERTYPUT, {boolean(true)}, nullptr), S_OK);
  VARIANT keys;
  VariantInit(&keys);
  ASSERT_EQ(control_->get_SelectedNodes(&keys), S_OK);
  int32_t lower = 0;
  int32_t upper = 0;
  // The bounds are read from the array and not assumed, because a lower bound of 1 is what callers
  // looping from 1 depend on.
  SafeArrayGetLBound(keys.parray, 1, &lower);
  SafeArrayGetUBound(keys.parray, 1, &upper);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 2);
  VariantClear(&keys);
  // Removing in other letter case takes the edge too.
  EXPECT_EQ(invoke(collection, 0x60030003, DISPATCH_METHOD, {str("PAGE1")}, nullptr), S_OK);
  edges->get_Count(&count);
  EXPECT_EQ(count, 0);
  // A node object outlives its control safely: it fails by the convention.
  SysFreeString(from);
  SysFreeString(missing);
  SysFreeString(to);
  edges->Release();
  // This is the last step that needs the control. Setting the pointer to null keeps TearDown from
  // releasing it a second time.
  control_->Release();
  control_ = nullptr;
  VARIANT_BOOL visible = 0;
  auto* node = static_cast<GraphNode*>(second);
  // The node is still a valid object because the test holds a reference, but it has no control to
  // work on, so the call returns an error code where it might otherwise follow a dangling pointer.
  EXPECT_EQ(node->EnsureVisible(&visible), kGraphViewError);
  page->Release();
  second->Release();
  collection->Release();
}

TEST_F(ControlTest, EventsReachASinkWithTheirByReferenceAnswers) {
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_GraphViewEvents, &point), S_OK);
  // The sink starts with one reference, held by this test. It is given up at the end, after
  // Unadvise, so the recorded events stay readable throughout.
  auto* sink = new EventSink();
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
  IDispatch* collection = nodes();
  IDispatch* page = addNode(collection, "Page1", 100, 100);
  EXPECT_EQ(invoke(page, 0x6803000C, DISPATCH_PROPERTYPUT, {boolean(true)}, nullptr), S_OK);
  // Comparing the whole list also shows that adding the node raised no event and that selecting it
  // raised exactly one.
  EXPECT_EQ(sink->events, std::vector<DISPID>{1});
  // A sink that cancels the start of a rename keeps the label as it was.
  sink->cancelBefore = true;
  // A cancelled rename is not an error: the method still returns S_OK, and only the event tells
  // that it was asked for.
  EXPECT_EQ(control_->StartNodeLabelEdit(), S_OK);
  EXPECT_EQ(sink->events.back(), 2);
  VARIANT label;
  VariantInit(&label);
  invoke(page, 0x68030007, DISPATCH_PROPERTYGET, {}, &label);
  EXPECT_EQ(platform::fromBstr(label.bstrVal), "Page1");
  VariantClear(&label);
  // The connection is cut before the sink is released, so the control no longer calls it.
  point->Unadvise(cookie);
  point->Release();
  container->Release();
  sink->Release();
  page->Release();
  collection->Release();
}

TEST_F(ControlTest, SinglePrecisionMembersTravelAsSingles) {
  IDispatch* collection = nodes();
  IDispatch* page = addNode(collection, "Page1", 100, 60);
  VARIANT value;
  VariantInit(&value);
  for (DISPID id : {0x6803000E, 0x6803000D}) {  // Left, Top
    // The type is checked and not only the value, because a late-bound caller sees whatever type
    // the variant carries.
    ASSERT_EQ(invoke(page, id, DISPATCH_PROPERTYGET, {}, &value), S_OK);
    EXPECT_EQ(value.vt, VT_R4);
  }
  VARIANT left;
  VariantInit(&left);
  left.vt = VT_R4;
  // The fraction is there to show rounding: 140.4 goes in as a single, and the integer member x
  // reads 140.
  left.fltVal = 140.4f;
  ASSERT_EQ(invoke(page, 0x6803000E, DISPATCH_PROPERTYPUT, {left}, nullptr), S_OK);
  ASSERT_EQ(invoke(page, 0x68030010, DISPATCH_PROPERTYGET, {}, &value), S_OK);  // x
  EXPECT_EQ(value.lVal, 140);
  // A value no single can hold is refused before the member runs.
  VARIANT huge;
  VariantInit(&huge);
  huge.vt = VT_R8;
  // 1e300 is far beyond the largest single, about 3.4e38, so converting the argument has to fail.
  huge.dblVal = 1e300;
  EXPECT_EQ(invoke(page, 0x6803000E, DISPATCH_PROPERTYPUT, {huge}, nullptr), DISP_E_OVERFLOW);
  // The hit test takes singles.
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R4;
  // With the node at 140, 60 the point 145.5, 70 lies inside it. The half is rounded to the even
  // neighbour 146, which is still on the node.
  x.fltVal = 145.5f;
  VARIANT y = i4(70);
  ASSERT_EQ(invoke(control_, 0x60030052, DISPATCH_METHOD, {x, y}, &value), S_OK);
  EXPECT_EQ(value.vt, VT_DISPATCH);
  EXPECT_EQ(value.pdispVal, page);
  // The hit test's answer holds a reference to the node. Clearing it here also leaves the variant
  // empty for its next use.
  VariantClear(&value);
  // The arrow's scale factor is a single.
  EdgeArrow* arrow = nullptr;
  ASSERT_EQ(control_->get_EdgeArrow(&arrow), S_OK);
  ASSERT_EQ(invoke(arrow, 0x68030001, DISPATCH_PROPERTYGET, {}, &value), S_OK);
  EXPECT_EQ(value.vt, VT_R4);
  EXPECT_EQ(value.fltVal, 1.0f);
  arrow->Release();
  // Mouse events hand their co-ordinates to the sink as singles by reference.
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_GraphViewEvents, &point), S_OK);
  auto* sink = new EventSink();
  uint32_t cookie = 0;
  ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
  QWidget* window = fgGraphViewWindow(control_);
  // A real Qt event is sent to the control's widget, so the whole path from the window to the sink
  // is exercised.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), window->mapToGlobal(QPointF(30, 40)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &press);
  // The release completes the click, so the control is not left in the middle of a press when the
  // test goes on.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(30, 40), window->mapToGlobal(QPointF(30, 40)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(window, &release);
  // Button and Shift are 16-bit integers, X and Y singles, and all four come by reference so that
  // a handler can write to them.
  const std::vector<VARTYPE> expected = {VT_BYREF | VT_I2, VT_BYREF | VT_I2, VT_BYREF | VT_R4, VT_BYREF | VT_R4};
  EXPECT_EQ(sink->mouseDownTypes, expected);
  EXPECT_EQ(sink->mouseDownX, 30.0f);
  point->Unadvise(cookie);
  point->Release();
  container->Release();
  sink->Release();
  page->Release();
  collection->Release();
}

TEST_F(ControlTest, PropertyWritesReportTheirChanges) {
  VARIANT_BOOL yes = VARIANT_TRUE;
  EXPECT_EQ(invoke(control_, 0x68030006, DISPATCH_PROPERTYPUT, {i4(-5)}, nullptr), S_OK);
  int32_t grid = 0;
  control_->get_GridSize(&grid);
  // A negative size is ignored, not refused with an error: the call returned S_OK, the old value
  // 20 stays and nothing is reported.
  EXPECT_EQ(grid, 20);
  EXPECT_TRUE(site_.changes.empty());
  // Zero is the boundary case: unlike -5 it is accepted, and it counts as a change.
  EXPECT_EQ(invoke(control_, 0x68030006, DISPATCH_PROPERTYPUT, {i4(0)}, nullptr), S_OK);
  EXPECT_EQ(site_.changes, std::vector<std::string>{"GridSize"});
  site_.changes.clear();
  // The same back colour changes nothing; another is reported.
  EXPECT_EQ(invoke(control_, -501, DISPATCH_PROPERTYPUT, {i4(static_cast<int32_t>(0x8000000Fu))}, nullptr), S_OK);
  EXPECT_TRUE(site_.changes.empty());
  // The property is written through the interface this time, showing that reporting does not
  // depend on Invoke.
  EXPECT_EQ(control_->put_BackColor(0xFFFFFF), S_OK);
  EXPECT_EQ(site_.changes, std::vector<std::string>{"BackColor"});
  // Booleans written by reference or by value.
  site_.changes.clear();
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_BOOL;
  // The variant points at a local variable, which therefore has to outlive the call.
  byRef.pboolVal = &yes;
  EXPECT_EQ(invoke(control_, 0x68030005, DISPATCH_PROPERTYPUT, {byRef}, nullptr), S_OK);
  VARIANT_BOOL snap = 0;
  control_->get_SnapToGrid(&snap);
  EXPECT_EQ(snap, VARIANT_TRUE);
  EXPECT_EQ(site_.changes, std::vector<std::string>{"SnapToGrid"});
  // An image list given as text is refused quietly and the handle stays.
  VARIANT list = str("not a list");
  EXPECT_EQ(control_->put_ImageList(&list), S_OK);
  // The caller still owns the string it passed and has to free it.
  VariantClear(&list);
}

TEST_F(ControlTest, PersistedPropertiesFollowTheirDefaults) {
  MemoryBag fresh;
  fgGraphViewWriteProperties(control_, &fresh);
  // The bag drops values equal to their defaults, so an empty map proves that the defaults used
  // for writing are those a new control starts with.
  EXPECT_TRUE(fresh.values.empty());
  control_->put_GridSize(15);
  VARIANT_BOOL yes = VARIANT_TRUE;
  control_->put_ShowGrid(&yes);
  MemoryBag changed;
  fgGraphViewWriteProperties(control_, &changed);
  // Exact equality shows that the two changed properties were written and no others were.
  EXPECT_EQ(changed.values, (std::map<std::string, int32_t>{{"GridSize", 15}, {"ShowGrid", -1}}));
  // Read in a form editor, Enabled stays False and is saved so.
  site_.user = false;
  // The site is switched to form-editing mode before this second control is created, so the
  // control sees that mode from the moment it gets the site.
  GraphView* designed = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                             reinterpret_cast<void**>(&designed)),
            S_OK);
  fgGraphViewSetSite(designed, &site_);
  MemoryBag stored;
  // Enabled is deliberately absent from the stored values, so what the control reports afterwards
  // comes from its own handling.
  stored.values = {{"GridSize", 10}};
  fgGraphViewReadProperties(designed, &stored);
  VARIANT_BOOL enabled = -1;
  designed->get_Enabled(&enabled);
  EXPECT_EQ(enabled, 0);
  MemoryBag saved;
  fgGraphViewWriteProperties(designed, &saved);
  // Enabled is written even though it was not in the bag it was read from, so it differs from the
  // default. GridSize 10 differs from the usual 20 and makes the round trip too.
  EXPECT_EQ(saved.values, (std::map<std::string, int32_t>{{"Enabled", 0}, {"GridSize", 10}}));
  designed->Release();
}

TEST_F(ControlTest, IdentifiersAreTheWrittenOnes) {
  // The identifiers are compared with literal text, so a change in the library's own constants
  // cannot slip through by changing both sides of the comparison.
  platform::comtest::expectWrittenIdentifiers("{CFF1782E-2B5A-46EE-BF46-60DE00714017}", "1.0", kWrittenClasses,
                                              kWrittenInterfaces);
  EXPECT_EQ(platform::comtest::classesValue("GraphViewLib.GraphView\\CLSID"), kWrittenClasses[0].text);
  // GraphView and EdgeArrow are checked by creating them from their class identifiers. The objects
  // below are obtained from a running control instead.
  platform::comtest::expectCreatedAs(kWrittenClasses[0], kWrittenInterfaces[0]);
  platform::comtest::expectCreatedAs(kWrittenClasses[6], kWrittenInterfaces[6]);
  IDispatch* collection = nodes();
  IDispatch* page = addNode(collection, "Page1", 100, 100);
  IDispatch* other = addNode(collection, "Page2", 200, 100);
  Edges* edges = nullptr;
  ASSERT_EQ(control_->get_Edges(&edges), S_OK);
  GraphEdge* edge = nullptr;
  // An edge needs two existing nodes, which is the only reason for adding Page2.
  ASSERT_EQ(edges->Add(platform::comtest::Bstr("Page1"), platform::comtest::Bstr("Page2"), &edge), S_OK);
  expectAnswers(page, kWrittenInterfaces[1]);
  expectAnswers(edge, kWrittenInterfaces[2]);
  expectAnswers(collection, kWrittenInterfaces[3]);
  expectAnswers(edges, kWrittenInterfaces[4]);
  // The node is asked a second time because it answers two interfaces, its own and the one for
  // editable objects.
  expectAnswers(page, kWrittenInterfaces[5]);
  edge->Release();
  edges->Release();
  other->Release();
  page->Release();
  collection->Release();
}

TEST_F(ControlTest, TheEventsAreDescribedInTheirOrderWithTheirHelpTexts) {
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(control_->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID source = GUID_NULL;
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(platform::guidToString(source), kWrittenInterfaces[7].text);
  ITypeInfo* klass = nullptr;
  ASSERT_EQ(info->GetClassInfo(&klass), S_OK);
  HREFTYPE ref = 0;
  // Index 1 among the class's interfaces is the event interface; its identifier was checked above
  // through the default source.
  ASSERT_EQ(klass->GetRefTypeOfImplType(1, &ref), S_OK);
  ITypeInfo* events = nullptr;
  ASSERT_EQ(klass->GetRefTypeInfo(ref, &events), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->cFuncs, 17);
  // The attributes belong to the type description and must go back to the object that gave them;
  // the same holds for each function description below.
  events->ReleaseTypeAttr(attr);
  // The designer binds its handlers by position: KeyDown is the fifth, OLEDragOver the last.
  const std::pair<uint32_t, DISPID> positions[] = {{0, 1}, {4, -602}, {9, 5}, {16, 12}};
  // Positions count from 0, so 4 is the fifth event and 16 the last of the 17. Reordering the
  // declarations would fail here even with every identifier unchanged.
  for (const auto& [position, id] : positions) {
    FUNCDESC* desc = nullptr;
    ASSERT_EQ(events->GetFuncDesc(position, &desc), S_OK);
    EXPECT_EQ(desc->memid, id) << position;
    events->ReleaseFuncDesc(desc);
  }
  // The text is compared letter for letter, so its unusual spacing is part of what is expected.
  EXPECT_EQ(documentationOf(events, -602).second, "Event fire when a  key is  pressed down.");
  EXPECT_EQ(documentationOf(events, -605).second, "Event fired when a mouse button is pressed on the control.");
  BSTR names[8] = {};
  uint32_t count = 0;
  // GetNames puts the event's own name first and its parameters after it: 8 names mean 7
  // parameters, and names[7] is the last of them.
  ASSERT_EQ(events->GetNames(12, names, 8, &count), S_OK);
  ASSERT_EQ(count, 8u);
  EXPECT_EQ(platform::comtest::take(names[7]), "State");
  // Each returned name is a string of its own. The first seven are freed here; the eighth went to
  // take above.
  for (uint32_t i = 0; i < 7; ++i) SysFreeString(names[i]);
  events->Release();
  klass->Release();
  info->Release();
}

TEST_F(ControlTest, ANodeIsWhatTheLabelEditorEdits) {
  IDispatch* collection = nodes();
  IDispatch* page = addNode(collection, "Page1", 100, 100);
  IAmEditable* editable = nullptr;
  ASSERT_EQ(page->QueryInterface(IID_IAmEditable, reinterpret_cast<void**>(&editable)), S_OK);
  IUnknown* identity = nullptr;
  IUnknown* nodeIdentity = nullptr;
  // COM guarantees one pointer per object only for IUnknown, so both sides are asked for it before
  // they are compared.
  editable->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
  page->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&nodeIdentity));
  EXPECT_EQ(identity, nodeIdentity);
  identity->Release();
  nodeIdentity->Release();

  // Starts at true so that the false read next must have been written by the call.
  VARIANT_BOOL editing = VARIANT_TRUE;
  EXPECT_EQ(editable->get_IsBeingEditted(&editing), S_OK);
  EXPECT_EQ(editing, VARIANT_FALSE);
  EXPECT_EQ(editable->put_IsBeingEditted(VARIANT_TRUE), S_OK);
  EXPECT_EQ(editable->get_IsBeingEditted(&editing), S_OK);
  EXPECT_EQ(editing, VARIANT_TRUE);
  // The label is written through one interface and read through the other, which shows that both
  // work on the same node.
  EXPECT_EQ(editable->put_Label(platform::comtest::Bstr("Renamed")), S_OK);
  VARIANT label;
  VariantInit(&label);
  EXPECT_EQ(invoke(page, 0x68030007, DISPATCH_PROPERTYGET, {}, &label), S_OK);
  EXPECT_EQ(platform::fromBstr(label.bstrVal), "Renamed");
  VariantClear(&label);

  // Its font is the control's node font object; its text lies under the icon, in graph co-ordinates.
  IDispatch* font = nullptr;
  IDispatch* nodeFont = nullptr;
  ASSERT_EQ(editable->get_Font(&font), S_OK);
  ASSERT_EQ(control_->get_NodeFont(&nodeFont), S_OK);
  // The pointers are equal, so a change made to the control's font object also reaches the text
  // being edited.
  EXPECT_EQ(font, nodeFont);
  font->Release();
  nodeFont->Release();
  // Scrolling first makes the next check meaningful: a rectangle in window co-ordinates would now
  // lie 40 higher and could end up above the node's lower edge.
  EXPECT_EQ(control_->ScrollBy(0, 40), S_OK);
  EditableRect rect{};
  ASSERT_EQ(editable->get_TextRect(&rect), S_OK);
  int32_t top = 0;
  int32_t height = 0;
  static_cast<GraphNode*>(page)->get_y(&top);
  static_cast<GraphNode*>(page)->get_Height(&height);
  EXPECT_GE(rect.top, top + height);
  EXPECT_LT(rect.left, rect.right);
  // Late-bound, the rectangle is its four values.
  VARIANT values;
  VariantInit(&values);
  ASSERT_EQ(invoke(editable, platform::comtest::dispIdOf(editable, "TextRect"), DISPATCH_PROPERTYGET, {}, &values), S_OK);
  ASSERT_EQ(values.vt, VT_ARRAY | VT_I4);
  // Index 1 is the second of the values, the top.
  int32_t index = 1;
  int32_t second = 0;
  SafeArrayGetElement(values.parray, &index, &second);
  EXPECT_EQ(second, rect.top);
  VariantClear(&values);
  editable->Release();
  page->Release();
  collection->Release();
}

TEST_F(ControlTest, EdgesWorkOnTheControlTheirTheControlNames) {
  GraphView* other = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                             reinterpret_cast<void**>(&other)),
            S_OK);
  Nodes* otherNodes = nullptr;
  ASSERT_EQ(other->get_Nodes(&otherNodes), S_OK);
  VARIANT missing;
  // An omitted optional argument is passed as VT_ERROR with DISP_E_PARAMNOTFOUND, the standard COM
  // way of saying that nothing was given.
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  GraphNode* node = nullptr;
  for (const char* key : {"A", "B"}) {
    ASSERT_EQ(otherNodes->Add(platform::comtest::Bstr(key), 1, missing, missing, missing, missing, &node), S_OK);
    node->Release();
  }
  Edges* edges = nullptr;
  ASSERT_EQ(control_->get_Edges(&edges), S_OK);
  // From here on the edge collection taken from control_ works on the other control.
  ASSERT_EQ(edges->putref_TheControl(other), S_OK);
  GraphView* named = nullptr;
  ASSERT_EQ(edges->get_TheControl(&named), S_OK);
  EXPECT_EQ(named, other);
  named->Release();
  GraphEdge* edge = nullptr;
  // A and B exist only in the other control, so Add could not succeed if the collection still
  // looked at its first one.
  ASSERT_EQ(edges->Add(platform::comtest::Bstr("A"), platform::comtest::Bstr("B"), &edge), S_OK);
  edge->Release();
  Edges* otherEdges = nullptr;
  ASSERT_EQ(other->get_Edges(&otherEdges), S_OK);
  int32_t count = 0;
  EXPECT_EQ(otherEdges->get_Count(&count), S_OK);
  // The edge is counted through the other control's own collection, which shows where it really
  // went.
  EXPECT_EQ(count, 1);
  otherEdges->Release();
  // Something that is no control of this library is refused and changes nothing.
  EXPECT_EQ(edges->putref_TheControl(reinterpret_cast<GraphView*>(static_cast<IDispatch*>(otherNodes))),
            static_cast<HRESULT>(0x800A0005u));
  // The count still works and is still 1, so the refused assignment left the earlier control in
  // place.
  EXPECT_EQ(edges->get_Count(&count), S_OK);
  EXPECT_EQ(count, 1);
  // Without a control the collection fails by the convention.
  ASSERT_EQ(edges->putref_TheControl(nullptr), S_OK);
  EXPECT_EQ(edges->get_Count(&count), kGraphViewError);
  otherNodes->Release();
  edges->Release();
  other->Release();
}

TEST_F(ControlTest, HidingFocusAndAmbientChangesAreTraced) {
  QWidget* window = fgGraphViewWindow(control_);
  QWidget frame;
  auto* other = new QLineEdit(&frame);
  // The control is put in a frame beside a line edit, so the focus has somewhere to go outside the
  // control but within the same window.
  window->setParent(&frame);
  frame.show();
  frame.activateWindow();
  // Activation arrives through the event loop and may take a while, so events are processed until
  // the frame is active or ten seconds have passed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!frame.isActiveWindow() && std::chrono::steady_clock::now() < deadline) QApplication::processEvents();
  ASSERT_TRUE(frame.isActiveWindow());
  // Capture starts only once the window is active, so traces from showing and activating it do not
  // disturb the counts.
  testing::internal::CaptureStderr();
  fgGraphViewAmbientChanged(control_, "UserMode");
  window->setFocus();
  // Renaming moves the focus to the control's own edit box: it stays inside the control.
  IDispatch* collection = nodes();
  IDispatch* page = addNode(collection, "Page1", 100, 100);
  EXPECT_EQ(invoke(page, 0x6803000C, DISPATCH_PROPERTYPUT, {boolean(true)}, nullptr), S_OK);
  EXPECT_EQ(control_->StartNodeLabelEdit(), S_OK);
  // The focus is now on a child of the control, which must not count as leaving it. The single
  // exit trace expected below depends on this.
  EXPECT_TRUE(window->isAncestorOf(QApplication::focusWidget()));
  other->setFocus();
  window->hide();
  const std::string traced = testing::internal::GetCapturedStderr();
  // A Qt parent deletes its children, and the frame is about to go out of scope. Taking the
  // control's window out first leaves it to the control.
  window->setParent(nullptr);
  // Counts every occurrence of a line, so a trace written twice fails just as a missing one does.
  auto count = [&](const std::string& line) {
    size_t found = 0;
    for (size_t at = traced.find(line); at != std::string::npos; at = traced.find(line, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("-->  <UserControl_AmbientChanged(UserMode)>\r\n"), 1u) << traced;
  // Exactly one entry and one exit: moving into the edit box for the rename added neither.
  EXPECT_EQ(count("-->  <UserControl_EnterFocus>\r\n"), 1u) << traced;
  EXPECT_EQ(count("-->  <UserControl_ExitFocus>\r\n"), 1u) << traced;
  EXPECT_EQ(count("-->  <UserControl_Hide> Run-time Mode\r\n"), 1u) << traced;
  page->Release();
  collection->Release();
}

TEST_F(ControlTest, TheDefaultIconsHaveTheirKeys) {
  graphview::QtImageLists& lists = graphview::QtImageLists::instance();
  const int32_t list = lists.defaultImageList();
  const std::pair<const char*, int32_t> keys[] = {{"NormalPage", 1}, {"EntryPage", 2}, {"ExitPage", 3}, {"ErrorPage", 4},
                                                  {"normalpage", 1}, {"OtherPage", 0}};
  // Indexes start at 1, letter case is ignored and an unknown key gives 0, so 0 can stand for "no
  // such icon".
  for (const auto& [key, index] : keys) EXPECT_EQ(lists.indexOfKey(list, key), index) << key;
}

TEST_F(ControlTest, PrintingRefusesWhatIsNoPictureBox) {
  VARIANT textBox = str("a text box");
  EXPECT_EQ(control_->PrintToPictureBox(&textBox), kGraphViewError);
  VariantClear(&textBox);
  IErrorInfo* info = nullptr;
  // GetErrorInfo takes the error object from the thread, so it can be read once and has to be
  // released here.
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  BSTR source = nullptr;
  info->GetSource(&source);
  // The second pair of brackets holds the name that TestSite gives as its extender name.
  EXPECT_EQ(platform::fromBstr(source),
            "[GraphView ActiveX Control][gvWorkspace]  PrintToPictureBox: Parameter not a PictureBox");
  SysFreeString(source);
  info->Release();
}

// Without the subclassing component the control cannot start; it says so under its class's name.
TEST(ControlCreation, AFailedStartIsReportedAsTheControlsError) {
  // This test does not use the fixture, because makeControl would register the subclassing library
  // as well. Only the control's own library goes into the scratch registry, so creating the
  // component has to fail.
  const std::filesystem::path root = platform::comtest::makeScratchRegistry("fg_graphview");
  ASSERT_FALSE(root.empty());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  platform::Module module;
  ASSERT_TRUE(module.open(FG_GRAPHVIEW_LIBRARY)) << module.error();
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(module.symbol("DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  GraphView* control = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_GraphView, nullptr, CLSCTX_INPROC_SERVER, IID_GraphView,
                             reinterpret_cast<void**>(&control)),
            kGraphViewError);
  // A failed creation must leave no half-built object behind, and the pointer stays null.
  EXPECT_EQ(control, nullptr);
  const platform::comtest::ErrorRecord error = platform::comtest::takeError();
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the text open. The second name is the class's, because no site has supplied
  // another at this point.
  EXPECT_EQ(error.source.rfind("[GraphView ActiveX Control][GraphView]  UserControl_Initialize: ", 0), 0u) << error.source;
  CoUninitialize();
  // There is no TearDown here, so the test removes its own registry.
  platform::comtest::removeScratchRegistry(root);
}

}  // namespace
