/*
 * Describes the component's interfaces in constant tables that serve both late-bound calls and the
 * type library. A callable row gives a member's name, DISPID, call kind, parameters and result,
 * and ends in a thunk that turns argument slots into a C++ call. Platform templates supply the
 * plain thunks; those written here handle arguments that arrive as VARIANT. The objects in
 * server.cpp take their interface table at construction, and kTypeLibrary gathers the same tables
 * with the enums.
 */
#include "typelib.h"

#include "GSubClass.h"
#include "clsTimer.h"
#include "dispargs.h"

namespace subclasser {

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::PARAMFLAG_FIN;

// A late-bound caller passes the client as an object; its ISubClass pointer is its identity.
template <bool Attach>
HRESULT registrationThunk(void* self, VARIANT* slots) {
  // Slots follow the order of kAttachParams: the client, the window, the message. The last two are
  // declared VT_I4 and so are read as lVal.
  IUnknown* object = objectArgument(slots[0]);
  if (object == nullptr) return DISP_E_TYPEMISMATCH;
  ISubClass* client = nullptr;
  // Asking for ISubClass also turns away objects that do not implement it. Attach and detach must
  // both go this way, since a registration is found again by comparing this pointer.
  if (FAILED(object->QueryInterface(IID_ISubClass, reinterpret_cast<void**>(&client)))) return DISP_E_TYPEMISMATCH;
  auto* subclass = static_cast<GSubClass*>(self);
  const HRESULT hr = Attach ? subclass->AttachMessage(client, slots[1].lVal, slots[2].lVal)
                            : subclass->DetachMessage(client, slots[1].lVal, slots[2].lVal);
  // Gives back the reference from QueryInterface, on failure too; the registration keeps the bare
  // pointer, so the caller must hold the client itself.
  client->Release();
  return hr;
}

// The argument is converted first, so the text "250" sets 250 ms, while text that is no number
// returns the conversion error and leaves the timer as it was.
HRESULT putIntervalThunk(void* self, VARIANT* slots) {
  int32_t value = 0;
  const HRESULT hr = int32Argument(slots[0], &value);
  if (FAILED(hr)) return hr;
  HRESULT result = static_cast<clsTimer*>(self)->put_Interval(&value);
  // A caller that passed a reference sees the value as the timer left it.
  if (slots[0].vt == (VT_BYREF | VT_I4) && slots[0].plVal != nullptr) *slots[0].plVal = value;
  return result;
}
// Only a reference to a VARIANT is resolved here. Another one, such as VT_BYREF with VT_I4, passes
// through and is resolved by the copy in put_Item.
HRESULT putItemThunk(void* self, VARIANT* slots) {
  return static_cast<clsTimer*>(self)->put_Item(dereferenced(slots[0]));
}
HRESULT putrefItemThunk(void* self, VARIANT* slots) {
  return static_cast<clsTimer*>(self)->putref_Item(dereferenced(slots[0]));
}

// The client is declared VT_VARIANT so that objectArgument can accept either object type, by value
// or by reference. Both registration members share this list, as their thunk reads the same slots.
const DispParam kAttachParams[] = {{"iwp", VT_VARIANT, PARAMFLAG_FIN, nullptr},
                                   {"hwnd", VT_I4, PARAMFLAG_FIN, nullptr},
                                   {"iMsg", VT_I4, PARAMFLAG_FIN, nullptr}};
// Shared by CallOldWindowProc and WindowProc. The C++ methods' fifth parameter, the result
// pointer, is not listed; the member row gives it as the VT_I4 return type.
const DispParam kWindowProcParams[] = {{"hwnd", VT_I4, PARAMFLAG_FIN, nullptr},
                                       {"iMsg", VT_I4, PARAMFLAG_FIN, nullptr},
                                       {"wParam", VT_I4, PARAMFLAG_FIN, nullptr},
                                       {"lParam", VT_I4, PARAMFLAG_FIN, nullptr}};
const DispParam kResponseParam[] = {{nullptr, VT_I4, PARAMFLAG_FIN, nullptr}};
// Used for property values that a thunk must see unconverted: Item accepts any type, and Interval
// may come by reference.
const DispParam kVariantParam[] = {{nullptr, VT_VARIANT, PARAMFLAG_FIN, nullptr}};

// The two registration rows differ in the template argument, which selects AttachMessage or
// DetachMessage at compile time.
const DispMember kGSubClassMembers[] = {
    {"AttachMessage", 0x60030001, DISPATCH_METHOD, kAttachParams, VT_EMPTY, false,
     "Start subclassing for a particular message.", registrationThunk<true>},
    {"DetachMessage", 0x60030002, DISPATCH_METHOD, kAttachParams, VT_EMPTY, false,
     "Stop subclassing for a particular message.", registrationThunk<false>},
    {"CurrentMessage", 0x68030000, DISPATCH_PROPERTYGET, {}, VT_I4, false,
     "Returns the message currently being worked on.  Only valid in the MsgResponse and WindowProc items of your "
     "implemented interface.",
     platform::dispThunk<&GSubClass::get_CurrentMessage>},
    {"CallOldWindowProc", 0x60030003, DISPATCH_METHOD, kWindowProcParams, VT_I4, false,
     "Calls the window procedure for this handle which was installed before you added the subclass.",
     platform::dispThunk<&GSubClass::CallOldWindowProc>},
};

constexpr const char* kMsgResponseHelp =
    "Get/set how you will respond to a message.  Raised whenever a message is encountered.  Call the CurrentMessage "
    "property to determine what message you are currently responding to.";
// Reading and writing MsgResponse share one DISPID, and the DISPATCH flag tells the rows apart.
const DispMember kISubClassMembers[] = {
    {"MsgResponse", 0x40030000, DISPATCH_PROPERTYGET, {}, VT_I4, false, kMsgResponseHelp,
     platform::dispThunk<&ISubClass::get_MsgResponse>},
    {"MsgResponse", 0x40030000, DISPATCH_PROPERTYPUT, kResponseParam, VT_EMPTY, false, kMsgResponseHelp,
     platform::dispThunk<&ISubClass::put_MsgResponse>},
    {"WindowProc", 0x60030000, DISPATCH_METHOD, kWindowProcParams, VT_I4, false,
     "Raised whenever a message you have subclassed is sent.", platform::dispThunk<&ISubClass::WindowProc>},
};

constexpr const char* kItemHelp = "Gets/sets a piece of additional data to store with the timer.";
constexpr const char* kIntervalHelp = "Gets/sets the interval at which the timer fires.  Set to zero to stop the timer.";
// Item has three rows under one DISPID: read, assign a value and assign an object. Interval is
// read through the platform thunk but written through putIntervalThunk, because its C++ setter
// takes a pointer.
const DispMember kTimerMembers[] = {
    {"Item", 0x40030002, DISPATCH_PROPERTYGET, {}, VT_VARIANT, false, kItemHelp,
     platform::dispThunk<&clsTimer::get_Item>},
    {"Item", 0x40030002, DISPATCH_PROPERTYPUT, kVariantParam, VT_EMPTY, false, kItemHelp, putItemThunk},
    {"Item", 0x40030002, DISPATCH_PROPERTYPUTREF, kVariantParam, VT_EMPTY, false, kItemHelp, putrefItemThunk},
    {"Interval", 0x68030001, DISPATCH_PROPERTYGET, {}, VT_I4, false, kIntervalHelp,
     platform::dispThunk<&clsTimer::get_Interval>},
    {"Interval", 0x68030001, DISPATCH_PROPERTYPUT, kVariantParam, VT_EMPTY, false, kIntervalHelp, putIntervalThunk},
    {"PulseTimer", 0x60030003, DISPATCH_METHOD, {}, VT_EMPTY, false, "", platform::dispThunk<&clsTimer::PulseTimer>},
};

// Events are called on the client's sink; the table only describes them.
const DispMember kTimerEventsMembers[] = {
    {"ThatTime", DISPID_ThatTime, DISPATCH_METHOD, {}, VT_EMPTY, false, "Raised when the timer fires.", nullptr},
};

// Values are taken from the C++ constants, so the library's enums follow a change there; a new
// enumerator still needs its own entry.
const platform::TypeLibEnumValue kMsgResponseValues[] = {
    {"emrConsume", emrConsume}, {"emrPostProcess", emrPostProcess}, {"emrPreprocess", emrPreprocess}};
const platform::TypeLibEnumValue kErrorTimerValues[] = {
    {"eeBaseTimer", eeBaseTimer}, {"eeTooManyTimers", eeTooManyTimers}, {"eeCantCreateTimer", eeCantCreateTimer}};
const platform::TypeLibEnum kEnums[] = {
    {"MsgResponseEnum", &GUID_MsgResponseEnum, "", kMsgResponseValues},
    {"EErrorTimer", &GUID_EErrorTimer, "", kErrorTimerValues},
};

}  // namespace

// These tables stand outside the unnamed namespace because server.cpp uses them too: CGSubClass
// and CTimer pass theirs to DispatchImpl.
const platform::DispInterface kGSubClassTable = {"_GSubClass", &IID_GSubClass, "", kGSubClassMembers};
const platform::DispInterface kISubClassTable = {"_ISubClass", &IID_ISubClass, "", kISubClassMembers};
const platform::DispInterface kTimerTable = {"_clsTimer", &IID_clsTimer, "", kTimerMembers};
const platform::DispInterface kTimerEventsTable = {"__clsTimer", &DIID_clsTimerEvents, "", kTimerEventsMembers};

namespace {

// The timer has two default interfaces, one per direction: clients call _clsTimer, and the source
// flag marks __clsTimer as the one the timer calls on its clients.
const platform::ClassInterface kTimerInterfaces[] = {
    {&kTimerTable, platform::kDualInterfaceFlags, IMPLTYPEFLAG_FDEFAULT},
    {&kTimerEventsTable, 0, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};

// The event interface gets no dual flags, as it is called through IDispatch by DISPID only. A new
// interface must be added here to appear in the library.
const platform::TypeLibInterface kInterfaces[] = {
    {&kGSubClassTable, platform::kDualInterfaceFlags},
    {&kISubClassTable, platform::kDualInterfaceFlags},
    {&kTimerTable, platform::kDualInterfaceFlags},
    {&kTimerEventsTable, 0},
};

}  // namespace

// CTimer answers GetClassInfo and GetGUID from this description, which lets a client discover the
// event interface at run time.
const platform::ClassDescription kTimerClass = {"clsTimer", &CLSID_clsTimer, "", kTimerInterfaces};

// Handed to the server's entry points together with the class table.
const platform::TypeLibrary kTypeLibrary = {
    "fgwSubClasser", &LIBID_fgwSubClasser, 1, 0, 0, "fgwSubClasser", kInterfaces, kEnums};

}  // namespace subclasser
