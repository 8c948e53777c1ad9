// The member tables of the server's interfaces, in each interface's virtual-table order.
#include "HtmlTypeLib.h"

#include "FGAUTOHTMLDOCMODELLib.h"

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::dispThunk;
constexpr uint16_t kIn = platform::PARAMFLAG_FIN;
// For pValue of GetAttribute, which is read as well as written: the string passed in is freed
// before the new one takes its place.
constexpr uint16_t kInOut = platform::PARAMFLAG_FIN | platform::PARAMFLAG_FOUT;

// Parameter lists leave out the final result pointer. Parse takes filePath and pVal, but only
// filePath is listed; pVal appears as the VT_BOOL result in the member's row.
const DispParam kFilePathParam[] = {{"filePath", VT_BSTR, kIn, nullptr}};
const DispParam kIndexParam[] = {{"Index", VT_I4, kIn, nullptr}};
// Shared by forms, fields and options, whose GetAttribute methods have the same signature; a
// change to one of them needs a list of its own.
const DispParam kGetAttributeParams[] = {{"attributeName", VT_BSTR, kIn, nullptr},
                                         {"pValue", VT_BYREF | VT_BSTR, kInOut, nullptr}};

// The number after each name is its dispatch identifier. Clients may bind to it, so existing
// numbers must stay as they are.
const DispMember kDocumentMembers[] = {
    {"Parse", 1, DISPATCH_METHOD, kFilePathParam, VT_BOOL, false, "method Parse", dispThunk<&IHtmlDocument::Parse>},
    {"Forms", 2, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Forms", dispThunk<&IHtmlDocument::get_Forms>},
};
// Identifier 0 is DISPID_VALUE, which makes Item the default member, so a script can write
// forms(0). Identifier -4 is DISPID_NEWENUM, by which For Each finds the enumerator.
const DispMember kFormCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kIndexParam, VT_DISPATCH, false, "method Item", dispThunk<&IHtmlFormCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IHtmlFormCollection::get_Count>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum",
     dispThunk<&IHtmlFormCollection::get__NewEnum>},
};
// Each thunk is built from a member pointer, so renaming an interface method without changing its
// row fails to compile.
const DispMember kFormMembers[] = {
    {"GetAttribute", 1, DISPATCH_METHOD, kGetAttributeParams, VT_BOOL, false, "method GetAttribute",
     dispThunk<&IHtmlForm::GetAttribute>},
    {"Elements", 2, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Elements", dispThunk<&IHtmlForm::get_Elements>},
};
// Same names and identifiers as the form collection, but the thunks must name this interface,
// since each one calls through the interface in its member pointer.
const DispMember kInputCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kIndexParam, VT_DISPATCH, false, "method Item", dispThunk<&IHtmlInputCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IHtmlInputCollection::get_Count>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum",
     dispThunk<&IHtmlInputCollection::get__NewEnum>},
};
// Options can be typed VT_DISPATCH because IHtmlOptionCollection derives from IDispatch.
const DispMember kInputMembers[] = {
    {"GetAttribute", 1, DISPATCH_METHOD, kGetAttributeParams, VT_BOOL, false, "method GetAttribute",
     dispThunk<&IHtmlInput::GetAttribute>},
    {"Options", 2, DISPATCH_PROPERTYGET, {}, VT_DISPATCH, false, "property Options", dispThunk<&IHtmlInput::get_Options>},
};
// _NewEnum is VT_UNKNOWN, unlike Item, because get__NewEnum hands out a plain IUnknown.
const DispMember kOptionCollectionMembers[] = {
    {"Item", 0, DISPATCH_METHOD, kIndexParam, VT_DISPATCH, false, "method Item", dispThunk<&IHtmlOptionCollection::Item>},
    {"Count", 1, DISPATCH_PROPERTYGET, {}, VT_I4, false, "property Count", dispThunk<&IHtmlOptionCollection::get_Count>},
    {"_NewEnum", -4, DISPATCH_PROPERTYGET, {}, VT_UNKNOWN, false, "property _NewEnum",
     dispThunk<&IHtmlOptionCollection::get__NewEnum>},
};
// Options are the lowest level of the model, so there is no child collection to list.
const DispMember kOptionMembers[] = {
    {"GetAttribute", 1, DISPATCH_METHOD, kGetAttributeParams, VT_BOOL, false, "method GetAttribute",
     dispThunk<&IHtmlOption::GetAttribute>},
};

}  // namespace

// This table and the six after it stand outside the unnamed namespace because the constructors in
// HtmlObjects.cpp refer to them. Each pairs an interface identifier with its members; a mismatched
// pair would still compile.
const platform::DispInterface kIHtmlDocumentTable = {"IHtmlDocument", &IID_IHtmlDocument, "IHtmlDocument Interface",
                                                     kDocumentMembers};
const platform::DispInterface kIHtmlFormCollectionTable = {"IHtmlFormCollection", &IID_IHtmlFormCollection,
                                                           "IHtmlFormCollection Interface", kFormCollectionMembers};
const platform::DispInterface kIHtmlFormTable = {"IHtmlForm", &IID_IHtmlForm, "IHtmlForm Interface", kFormMembers};
const platform::DispInterface kIHtmlInputCollectionTable = {"IHtmlInputCollection", &IID_IHtmlInputCollection,
                                                            "IHtmlInputCollection Interface", kInputCollectionMembers};
const platform::DispInterface kIHtmlInputTable = {"IHtmlInput", &IID_IHtmlInput, "IHtmlInput Interface", kInputMembers};
const platform::DispInterface kIHtmlOptionCollectionTable = {"IHtmlOptionCollection", &IID_IHtmlOptionCollection,
                                                             "IHtmlOptionCollection Interface", kOptionCollectionMembers};
const platform::DispInterface kIHtmlOptionTable = {"IHtmlOption", &IID_IHtmlOption, "IHtmlOption Interface",
                                                   kOptionMembers};

namespace {

// Holds each of the seven tables once, by address. A new interface needs a row here besides its
// own table to be part of the type library.
const platform::TypeLibInterface kInterfaces[] = {
    {&kIHtmlDocumentTable, platform::kDualInterfaceFlags},
    {&kIHtmlFormCollectionTable, platform::kDualInterfaceFlags},
    {&kIHtmlFormTable, platform::kDualInterfaceFlags},
    {&kIHtmlInputCollectionTable, platform::kDualInterfaceFlags},
    {&kIHtmlInputTable, platform::kDualInterfaceFlags},
    {&kIHtmlOptionCollectionTable, platform::kDualInterfaceFlags},
    {&kIHtmlOptionTable, platform::kDualInterfaceFlags},
};

}  // namespace

// The 1 and 0 are the version noted beside LIBID_FGAUTOHTMLDOCMODELLib, and the description text
// repeats it, so all three have to change together. HtmlServer.cpp passes this object to the
// server's entry points.
const platform::TypeLibrary kFGAUTOHTMLDOCMODELLib = {
    "FGAUTOHTMLDOCMODELLib", &LIBID_FGAUTOHTMLDOCMODELLib, 1, 0, 0x0409, "fgAutoHtmlDocModel 1.0 Type Library",
    kInterfaces, {}};
