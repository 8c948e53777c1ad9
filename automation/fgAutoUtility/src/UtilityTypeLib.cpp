// The member tables of the server's interfaces, in each interface's virtual-table order. The two
// plain interfaces (IFAUtility, IComDlg) are not dispatchable: their tables name them for
// registration only.
#include "UtilityTypeLib.h"

#include "FGAUTOUTILITYLib.h"

// Ties the C++ type to its interface identifier for templates that are handed only the type. It
// stands ahead of the tables because an explicit specialization must be declared before any use
// that would instantiate the general template.
template <>
struct platform::InterfaceIdOf<IObjectVector> {
  static const IID& get() { return IID_IObjectVector; }
};

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;
// A parameter with this flag alone has no default text, so its fourth field stays null.
constexpr uint16_t kIn = platform::PARAMFLAG_FIN;
// The default flag goes together with the text in the parameter's fourth field, such as "1" for
// the n of Insert. Setting one without the other would describe a default that does not exist, or
// hide one that does.
constexpr uint16_t kOptional = platform::PARAMFLAG_FIN | platform::PARAMFLAG_FOPT | platform::PARAMFLAG_FHASDEFAULT;

// Shared by Item and At; a change here alters the description of both methods.
const DispParam kIndexParam[] = {{"Index", VT_I4, kIn, nullptr}};
// The element is passed as IUnknown, so this signature does not require an object to support
// IDispatch. Copy is stricter and declares its argument as VT_DISPATCH.
const DispParam kItemParam[] = {{"Item", VT_UNKNOWN, kIn, nullptr}};
// The order follows the arguments of the interface method, and the optional count comes last so
// that a caller can leave it off: an Insert given only an item and index 0 is described as one
// with n = 1.
const DispParam kInsertParams[] = {
    {"Item", VT_UNKNOWN, kIn, nullptr}, {"Index", VT_I4, kIn, nullptr}, {"n", VT_I4, kOptional, "1"}};
// Used by both Resize and Reserve, which take a count rather than an index.
const DispParam kCountParam[] = {{"n", VT_I4, kIn, nullptr}};
const DispParam kSwapParams[] = {{"FirstIndex", VT_I4, kIn, nullptr}, {"SecondIndex", VT_I4, kIn, nullptr}};
// The range is half open, as the text of Erase says: FirstIndex 2 and LastIndex 5 name the
// elements 2, 3 and 4. A call without LastIndex is described with -1, which is not an element
// position, so Erase has to treat it as a case of its own.
const DispParam kEraseParams[] = {{"FirstIndex", VT_I4, kIn, nullptr}, {"LastIndex", VT_I4, kOptional, "-1"}};
const DispParam kCopyParam[] = {{"VectorToCopy", VT_DISPATCH, kIn, nullptr}};
const DispParam kMoveParams[] = {{"CurrentIndex", VT_I4, kIn, nullptr}, {"NewIndex", VT_I4, kIn, nullptr}};
// The value of a property put has no name of its own, hence the null; the same holds for the two
// lists that follow.
const DispParam kBoolValue[] = {{nullptr, VT_BOOL, kIn, nullptr}};
const DispParam kStringValue[] = {{nullptr, VT_BSTR, kIn, nullptr}};
const DispParam kIntValue[] = {{nullptr, VT_I4, kIn, nullptr}};

// The position in the array follows the virtual table, while the second field is the dispatch
// identifier that clients call by; the two are independent. Identifier -4 is the standard one for
// enumeration, which For Each looks up, and 0 marks the default member, so Item can be called
// without naming it. Clients may have stored these numbers, so a new member needs a fresh number
// and the old ones must stay. Each thunk is built from the method that the row names, and its
// parameter list has to match that method's arguments.
const DispMember kObjectVectorMembers[] = {
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, true, "property _NewEnum", dispThunk<&IObjectVector::get__NewEnum>},
    {"Item", 0, DISPATCH_METHOD, kIndexParam, VT_UNKNOWN, false, "method Item", dispThunk<&IObjectVector::Item>},
    {"Clear", 1, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Clear", dispThunk<&IObjectVector::Clear>},
    {"Insert", 2, DISPATCH_METHOD, kInsertParams, VT_EMPTY, false, "Inserts n copies of item before the element at Index ",
     dispThunk<&IObjectVector::Insert>},
    {"Empty", 3, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "property Empty", dispThunk<&IObjectVector::get_Empty>},
    {"PushBack", 4, DISPATCH_METHOD, kItemParam, VT_EMPTY, false,
     "Inserts object at the end of the vector container. Inserting the element invalidates all iterators to the "
     "existing elements of the vector container.",
     dispThunk<&IObjectVector::PushBack>},
    {"Size", 5, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Size", dispThunk<&IObjectVector::get_Size>},
    {"MaxSize", 6, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property MaxSize", dispThunk<&IObjectVector::get_MaxSize>},
    {"Resize", 7, DISPATCH_METHOD, kCountParam, VT_EMPTY, false, "method Resize", dispThunk<&IObjectVector::Resize>},
    {"At", 8, DISPATCH_METHOD, kIndexParam, VT_UNKNOWN, false, "method At", dispThunk<&IObjectVector::At>},
    {"Capacity", 9, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Capacity", dispThunk<&IObjectVector::get_Capacity>},
    {"Reserve", 10, DISPATCH_METHOD, kCountParam, VT_EMPTY, false, "method Reserve", dispThunk<&IObjectVector::Reserve>},
    {"Front", 11, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property Front", dispThunk<&IObjectVector::get_Front>},
    {"Back", 12, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property Back", dispThunk<&IObjectVector::get_Back>},
    {"PopBack", 13, DISPATCH_METHOD, {}, VT_EMPTY, false,
     "Removes an object from the end of the vector container. If you call PopBack on an empty vector container, the "
     "results are undefined.",
     dispThunk<&IObjectVector::PopBack>},
    {"SwapItems", 14, DISPATCH_METHOD, kSwapParams, VT_EMPTY, false, "method SwapItems", dispThunk<&IObjectVector::SwapItems>},
    {"Erase", 15, DISPATCH_METHOD, kEraseParams, VT_EMPTY, false,
     "Removes from the vector container, the elements in the range [FirstIndex, LastIndex).",
     dispThunk<&IObjectVector::Erase>},
    {"Copy", 16, DISPATCH_METHOD, kCopyParam, VT_EMPTY, false, "method Copy", dispThunk<&IObjectVector::Copy>},
    {"MoveItem", 17, DISPATCH_METHOD, kMoveParams, VT_EMPTY, false, "method MoveItem", dispThunk<&IObjectVector::MoveItem>},
};

// These rows are all property gets, so the interface is read-only through dispatch. The numbers
// start at 1 and none is 0, which leaves the interface without a default member. The four version
// parts are integers and the remaining five values are strings.
const DispMember kVersionInfoMembers[] = {
    {"MajorVersion", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property MajorVersion", dispThunk<&IFAVersionInfo::get_MajorVersion>},
    {"MinorVersion", 2, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property MinorVersion", dispThunk<&IFAVersionInfo::get_MinorVersion>},
    {"MajorBuild", 3, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property MajorBuild", dispThunk<&IFAVersionInfo::get_MajorBuild>},
    {"MinorBuild", 4, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property MinorBuild", dispThunk<&IFAVersionInfo::get_MinorBuild>},
    {"ProductName", 5, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property ProductName", dispThunk<&IFAVersionInfo::get_ProductName>},
    {"Company", 6, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Company", dispThunk<&IFAVersionInfo::get_Company>},
    {"CompanyBrief", 7, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property CompanyBrief", dispThunk<&IFAVersionInfo::get_CompanyBrief>},
    {"LegalTrademarks", 8, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property LegalTrademarks",
     dispThunk<&IFAVersionInfo::get_LegalTrademarks>},
    {"LegalCopyright", 9, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property LegalCopyright",
     dispThunk<&IFAVersionInfo::get_LegalCopyright>},
};

// The thunk is null because this row only describes a call that the server makes to a client's
// event sink; there is no method of the server behind it. The identifier 1 is what a sink receives
// in Invoke.
const DispMember kFolderWatcherEventsMembers[] = {
    {"NotifyChange", 1, DISPATCH_METHOD, {}, VT_EMPTY, false, "method NotifyChange", nullptr},
};

// A readable and writable property takes two rows with the same name and identifier, told apart by
// the get or put kind: Path is 2 in both. The get returns the type that the put takes as its
// unnamed value, and the put itself returns VT_EMPTY. Both rows of a pair must keep the same
// number, or a client that looked up the name once could not use it for reading and writing alike.
const DispMember kFolderWatcherMembers[] = {
    {"Enabled", 1, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "property Enabled", dispThunk<&IFolderWatcher::get_Enabled>},
    {"Enabled", 1, DISPATCH_PROPERTYPUT, kBoolValue, VT_EMPTY, false, "property Enabled", dispThunk<&IFolderWatcher::put_Enabled>},
    {"Path", 2, DISPATCH_PROPERTYGET, {}, VT_BSTR, false, "property Path", dispThunk<&IFolderWatcher::get_Path>},
    {"Path", 2, DISPATCH_PROPERTYPUT, kStringValue, VT_EMPTY, false, "property Path", dispThunk<&IFolderWatcher::put_Path>},
    {"WatchSubtree", 3, DISPATCH_PROPERTYGET, {}, VT_BOOL, false, "property WatchSubtree", dispThunk<&IFolderWatcher::get_WatchSubtree>},
    {"WatchSubtree", 3, DISPATCH_PROPERTYPUT, kBoolValue, VT_EMPTY, false, "property WatchSubtree",
     dispThunk<&IFolderWatcher::put_WatchSubtree>},
    {"NotifyFilter", 4, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property NotifyFilter", dispThunk<&IFolderWatcher::get_NotifyFilter>},
    {"NotifyFilter", 4, DISPATCH_PROPERTYPUT, kIntValue, VT_EMPTY, false, "property NotifyFilter",
     dispThunk<&IFolderWatcher::put_NotifyFilter>},
    {"Interval", 5, DISPATCH_PROPERTYGET, {}, VT_I4, true, "property Interval", dispThunk<&IFolderWatcher::get_Interval>},
    {"Interval", 5, DISPATCH_PROPERTYPUT, kIntValue, VT_EMPTY, true, "property Interval", dispThunk<&IFolderWatcher::put_Interval>},
};

}  // namespace

// A const object at namespace scope is normally local to its source file; the extern declaration
// in the included header is what lets other files link to this table and to those below. The
// member list is empty.
const platform::DispInterface kIFAUtilityTable = {"IFAUtility", &IID_IFAUtility, "IFAUtility Interface", {}};
const platform::DispInterface kIObjectVectorTable = {"IObjectVector", &IID_IObjectVector, "ObjectVector Interface",
                                                     kObjectVectorMembers};
const platform::DispInterface kIFAVersionInfoTable = {"IFAVersionInfo", &IID_IFAVersionInfo,
                                                      "Fieldgate Version Info Interface", kVersionInfoMembers};
const platform::DispInterface kIComDlgTable = {"IComDlg", &IID_IComDlg, "Common Dialog Interface", {}};
// An event interface is a pure dispatch interface, so its identifier has the DIID prefix rather
// than IID.
const platform::DispInterface kIFolderWatcherEventsTable = {"IFolderWatcherEvents", &DIID_IFolderWatcherEvents,
                                                            "DIFolderWatcher Interface", kFolderWatcherEventsMembers};
const platform::DispInterface kIFolderWatcherTable = {"IFolderWatcher", &IID_IFolderWatcher, "FolderWatcher Interface",
                                                      kFolderWatcherMembers};

namespace {

// An interface belongs to the library only by being listed here; defining its table above is not
// enough. The flags follow the kind of interface: dual ones can be called through the virtual
// table and IDispatch, the two plain ones are marked non-extensible but not dual, and the event
// interface has no flags.
const platform::TypeLibInterface kInterfaces[] = {
    {&kIFAUtilityTable, platform::TYPEFLAG_FNONEXTENSIBLE},
    {&kIObjectVectorTable, platform::kDualInterfaceFlags},
    {&kIFAVersionInfoTable, platform::kDualInterfaceFlags},
    {&kIComDlgTable, platform::TYPEFLAG_FNONEXTENSIBLE},
    {&kIFolderWatcherEventsTable, 0},
    {&kIFolderWatcherTable, platform::kDualInterfaceFlags},
};

}  // namespace

// The version pair 1, 0 is repeated in the description text as "1.0", so both have to change
// together. The server's entry points receive this object, and it reaches the member tables
// through kInterfaces by address.
const platform::TypeLibrary kFGAUTOUTILITYLib = {
    "FGAUTOUTILITYLib", &LIBID_FGAUTOUTILITYLib, 1, 0, 0x0409, "fgAutoUtility 1.0 Type Library", kInterfaces, {}};
