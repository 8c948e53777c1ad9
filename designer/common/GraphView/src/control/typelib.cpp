/*
 * Describes the control library to automation clients as constant tables. Parameter lists feed the
 * event table, which is joined with the member tables of the other interfaces into the class
 * description and the type library. Nothing here is called: the event rows carry null in place of
 * a handler, and the tables refer to one another by address. The position of a parameter and the
 * id of an event are what a host's handlers are bound to, so changing either breaks existing
 * hosts.
 */
#include "typelib.h"

#include "GraphViewLib.h"

namespace graphview {

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::PARAMFLAG_FIN;
using platform::PARAMFLAG_FOUT;

constexpr uint16_t kIn = PARAMFLAG_FIN;
// Marks a parameter that travels both ways: the handler finds a value in it and may leave another
// for the control.
constexpr uint16_t kInOut = PARAMFLAG_FIN | PARAMFLAG_FOUT;
constexpr VARTYPE kRefBool = VT_BYREF | VT_BOOL;
// Shorts are 16 bits wide and longs 32, whatever the C++ types of those names are on the platform.
// A handler writes through the reference with exactly that width.
constexpr VARTYPE kRefShort = VT_BYREF | VT_I2;
constexpr VARTYPE kRefLong = VT_BYREF | VT_I4;
constexpr VARTYPE kRefSingle = VT_BYREF | VT_R4;
constexpr VARTYPE kRefObject = VT_BYREF | VT_DISPATCH;

// The label is passed by value and can only be read, while Cancel is a reference through which the
// handler can answer.
const DispParam kBefore[] = {{"Label", VT_BSTR, kIn, nullptr}, {"Cancel", kRefBool, kInOut, nullptr}};
// Unlike OldLabel, NewLabel is a reference to a string, so its type lets a handler replace the
// text as well as refuse it through Cancel.
const DispParam kAfter[] = {{"OldLabel", VT_BSTR, kIn, nullptr},
                            {"NewLabel", VT_BYREF | VT_BSTR, kInOut, nullptr},
                            {"Cancel", kRefBool, kInOut, nullptr}};
const DispParam kMoved[] = {{"theNode", kRefObject, kInOut, nullptr}};
const DispParam kKey[] = {{"KeyCode", kRefShort, kInOut, nullptr}, {"Shift", kRefShort, kInOut, nullptr}};
const DispParam kKeyAscii[] = {{"KeyAscii", kRefShort, kInOut, nullptr}};
// The co-ordinates are single-precision numbers, while the button and shift state are 16-bit
// integers.
const DispParam kMouse[] = {{"Button", kRefShort, kInOut, nullptr},
                            {"Shift", kRefShort, kInOut, nullptr},
                            {"x", kRefSingle, kInOut, nullptr},
                            {"y", kRefSingle, kInOut, nullptr}};
const DispParam kStartDrag[] = {{"Data", kRefObject, kInOut, nullptr}, {"AllowedEffects", kRefLong, kInOut, nullptr}};
const DispParam kSetData[] = {{"Data", kRefObject, kInOut, nullptr}, {"DataFormat", kRefShort, kInOut, nullptr}};
const DispParam kFeedback[] = {{"Effect", kRefLong, kInOut, nullptr}, {"DefaultCursors", kRefBool, kInOut, nullptr}};
const DispParam kComplete[] = {{"Effect", kRefLong, kInOut, nullptr}};
const DispParam kDrop[] = {{"Data", kRefObject, kInOut, nullptr},   {"Effect", kRefLong, kInOut, nullptr},
                           {"Button", kRefShort, kInOut, nullptr},  {"Shift", kRefShort, kInOut, nullptr},
                           {"x", kRefSingle, kInOut, nullptr},      {"y", kRefSingle, kInOut, nullptr}};
// The same six parameters as kDrop in the same order, with State added at the end.
const DispParam kOver[] = {{"Data", kRefObject, kInOut, nullptr},  {"Effect", kRefLong, kInOut, nullptr},
                           {"Button", kRefShort, kInOut, nullptr}, {"Shift", kRefShort, kInOut, nullptr},
                           {"x", kRefSingle, kInOut, nullptr},     {"y", kRefSingle, kInOut, nullptr},
                           {"State", kRefShort, kInOut, nullptr}};

// Events are called on the host's sink, in this order; the table only describes them.
const DispMember kEventMembers[] = {
    {"SelChange", 1, DISPATCH_METHOD, {}, VT_EMPTY, false, "", nullptr},
    {"BeforeNodeLabelEdit", 2, DISPATCH_METHOD, kBefore, VT_EMPTY, false, "", nullptr},
    {"AfterNodeLabelEdit", 3, DISPATCH_METHOD, kAfter, VT_EMPTY, false, "", nullptr},
    {"NodeMoved", 4, DISPATCH_METHOD, kMoved, VT_EMPTY, false, "", nullptr},
    {"KeyDown", -602, DISPATCH_METHOD, kKey, VT_EMPTY, false, "Event fire when a  key is  pressed down.", nullptr},
    {"KeyPress", -603, DISPATCH_METHOD, kKeyAscii, VT_EMPTY, false, "Event fire when a key is pressed.", nullptr},
    {"KeyUp", -604, DISPATCH_METHOD, kKey, VT_EMPTY, false, "Event fire when a key is released.", nullptr},
    {"MouseDown", -605, DISPATCH_METHOD, kMouse, VT_EMPTY, false,
     "Event fired when a mouse button is pressed on the control.", nullptr},
    {"MouseMove", -606, DISPATCH_METHOD, kMouse, VT_EMPTY, false,
     "Event fired when the mouse has been moved over the control.", nullptr},
    {"MouseUp", 5, DISPATCH_METHOD, kMouse, VT_EMPTY, false, "", nullptr},
    {"DblClick", 6, DISPATCH_METHOD, {}, VT_EMPTY, false, "", nullptr},
    {"OLEStartDrag", 7, DISPATCH_METHOD, kStartDrag, VT_EMPTY, false, "", nullptr},
    {"OLESetData", 8, DISPATCH_METHOD, kSetData, VT_EMPTY, false, "", nullptr},
    {"OLEGiveFeedback", 9, DISPATCH_METHOD, kFeedback, VT_EMPTY, false, "", nullptr},
    {"OLECompleteDrag", 10, DISPATCH_METHOD, kComplete, VT_EMPTY, false, "", nullptr},
    {"OLEDragDrop", 11, DISPATCH_METHOD, kDrop, VT_EMPTY, false, "", nullptr},
    {"OLEDragOver", 12, DISPATCH_METHOD, kOver, VT_EMPTY, false, "", nullptr},
};
// Ids 1 to 12 make twelve events, and the standard ids -602 to -606 for keys and mouse add five,
// 17 in all. MouseUp and DblClick have the library's own numbers 5 and 6 and not standard negative
// ones. An event added or dropped stops the build here until the count is changed too.
static_assert(std::size(kEventMembers) == 17);

// The source flag marks the second interface as one the control calls and the host implements.
// Each of the two is the default in its own direction, so a client that names no interface gets
// these.
const platform::ClassInterface kGraphViewInterfaces[] = {
    {&kGraphViewTable, platform::kDualInterfaceFlags, IMPLTYPEFLAG_FDEFAULT},
    {&kGraphViewEventsTable, 0, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};

// Every interface is dual, callable through its vtable or through Invoke, except the events, which
// have flags of 0 because a host's sink is reached by dispatch id alone.
const platform::TypeLibInterface kInterfaces[] = {
    {&kGraphViewTable, platform::kDualInterfaceFlags},  {&kGraphViewEventsTable, 0},
    {&kGraphNodeTable, platform::kDualInterfaceFlags},  {&kGraphEdgeTable, platform::kDualInterfaceFlags},
    {&kNodesTable, platform::kDualInterfaceFlags},      {&kEdgesTable, platform::kDualInterfaceFlags},
    {&kEdgeArrowTable, platform::kDualInterfaceFlags},  {&kIAmEditableTable, platform::kDualInterfaceFlags},
};

}  // namespace

// The tables above already take this object's address. That works because typelib.h declares it
// extern, which also gives this constant the external linkage it would otherwise lack.
const platform::DispInterface kGraphViewEventsTable = {"__GraphView", &DIID_GraphViewEvents, "", kEventMembers};

const platform::ClassDescription kGraphViewClass = {"GraphView", &CLSID_GraphView, "", kGraphViewInterfaces};

// The interface list sits in the unnamed namespace, so other files reach it only through this
// object, which server.cpp hands to the library's entry points.
const platform::TypeLibrary kGraphViewLib = {"GraphViewLib", &LIBID_GraphViewLib, 1, 0, 0, "GraphViewLib", kInterfaces,
                                             {}};

}  // namespace graphview
