// Type information from member tables: an interface's members with their identifiers, kinds,
// parameters, hidden flags and help strings; a class's interfaces with the default source.
#include <gtest/gtest.h>

#include "platform/com/com.h"
#include "platform/com/typeinfo.h"
#include "platform/com/typelib.h"

namespace {

const IID IID_ISample = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID IID_ISampleEvents = {0x11111111, 0x2222, 0x3334, {1, 2, 3, 4, 5, 6, 7, 8}};
const CLSID CLSID_Sample = {0x11111111, 0x2222, 0x3335, {1, 2, 3, 4, 5, 6, 7, 8}};

// The optional flag on the second parameter is what makes cParamsOpt 1 while cParams is 2.
const platform::DispParam kParams[] = {{"Index", VT_I4, platform::PARAMFLAG_FIN, nullptr},
                                       {"n", VT_I4, platform::PARAMFLAG_FIN | platform::PARAMFLAG_FOPT, "1"}};
// A member's position here is the index for GetFuncDesc, while its second column is the identifier
// for GetNames and GetDocumentation: index 0 is member 2, index 1 is member 5. Reordering the rows
// changes the indexes that the tests use.
const platform::DispMember kMembers[] = {
    {"Insert", 2, DISPATCH_METHOD, kParams, VT_EMPTY, false, "Inserts things", nullptr},
    {"Secret", 5, DISPATCH_PROPERTYGET, {}, VT_I4, true, "property Secret", nullptr},
};
const platform::DispInterface kSample = {"ISample", &IID_ISample, "Sample Interface", kMembers};
const platform::DispMember kEventMembers[] = {{"Changed", 1, DISPATCH_METHOD, {}, VT_EMPTY, false, "method Changed", nullptr}};
const platform::DispInterface kSampleEvents = {"ISampleEvents", &IID_ISampleEvents, "Events", kEventMembers};
// Positions are the indexes for GetImplTypeFlags and GetRefTypeOfImplType. Both entries are marked
// as default, so the source flag alone tells the default event interface from the default incoming
// one.
const platform::ClassInterface kInterfaces[] = {
    {&kSample, platform::kDualInterfaceFlags, IMPLTYPEFLAG_FDEFAULT},
    {&kSampleEvents, 0, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const platform::ClassDescription kClass = {"Sample", &CLSID_Sample, "Sample Class", kInterfaces};

// Takes over the string: the text is copied before the BSTR is freed, so the caller must not use
// or free it again.
std::string take(BSTR text) {
  std::string out = platform::fromBstr(text);
  SysFreeString(text);
  return out;
}

TEST(TypeInfoTest, InterfaceMembersFromTheTable) {
  ITypeInfo* info = nullptr;
  ASSERT_EQ(platform::createInterfaceTypeInfo(kSample, platform::kDualInterfaceFlags, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ISample);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->cFuncs, 2);
  EXPECT_EQ(attr->wTypeFlags, platform::kDualInterfaceFlags);
  info->ReleaseTypeAttr(attr);
  FUNCDESC* desc = nullptr;
  ASSERT_EQ(info->GetFuncDesc(0, &desc), S_OK);
  EXPECT_EQ(desc->memid, 2);
  EXPECT_EQ(desc->invkind, DISPATCH_METHOD);
  EXPECT_EQ(desc->cParams, 2);
  EXPECT_EQ(desc->cParamsOpt, 1);
  EXPECT_EQ(desc->lprgelemdescParam[1].vt, VT_I4);
  info->ReleaseFuncDesc(desc);
  ASSERT_EQ(info->GetFuncDesc(1, &desc), S_OK);
  EXPECT_EQ(desc->wFuncFlags, FUNCFLAG_FHIDDEN);
  EXPECT_EQ(desc->elemdescFunc.vt, VT_I4);
  info->ReleaseFuncDesc(desc);
  // With two members the last index is 1, so 2 is the first one out of range.
  EXPECT_EQ(info->GetFuncDesc(2, &desc), E_INVALIDARG);
  // The member's own name comes first and its parameters follow in order, so two parameters need
  // room for three names. Each one is a separate BSTR that the caller frees, here through take.
  BSTR names[3] = {};
  uint32_t count = 0;
  ASSERT_EQ(info->GetNames(2, names, 3, &count), S_OK);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(take(names[0]), "Insert");
  EXPECT_EQ(take(names[1]), "Index");
  EXPECT_EQ(take(names[2]), "n");
  BSTR name = nullptr;
  BSTR doc = nullptr;
  // The help context and help file are not wanted, and null may stand in their places.
  ASSERT_EQ(info->GetDocumentation(2, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(take(name), "Insert");
  EXPECT_EQ(take(doc), "Inserts things");
  // MEMBERID_NIL asks about the interface itself instead of one of its members.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(take(name), "ISample");
  EXPECT_EQ(take(doc), "Sample Interface");
  EXPECT_EQ(info->GetDocumentation(9, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);
  // The table spells it "Secret", so this lookup shows that case is ignored and that a hidden
  // member can still be found by name. The cast is needed because GetIDsOfNames takes pointers to
  // non-const characters.
  const std::u16string wanted = u"secret";
  OLECHAR* lookup[] = {const_cast<OLECHAR*>(wanted.c_str())};
  MEMBERID id = 0;
  ASSERT_EQ(info->GetIDsOfNames(lookup, 1, &id), S_OK);
  EXPECT_EQ(id, 5);
  // Zero shows that the test held the last reference: none of the descriptions handed out above
  // left one behind.
  EXPECT_EQ(info->Release(), 0u);
}

TEST(TypeInfoTest, ClassWithItsDefaultSource) {
  // Compares addresses, so the function must return the table's own entry and not an equal copy.
  EXPECT_EQ(platform::defaultSourceInterface(kClass), &kSampleEvents);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(platform::createClassTypeInfo(kClass, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, CLSID_Sample);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_EQ(attr->cImplTypes, 2);
  info->ReleaseTypeAttr(attr);
  int32_t flags = 0;
  ASSERT_EQ(info->GetImplTypeFlags(1, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  // The reference is a handle to pass to GetRefTypeInfo on the same type information. The odd
  // start value keeps it from looking like a result.
  HREFTYPE ref = 99;
  ASSERT_EQ(info->GetRefTypeOfImplType(1, &ref), S_OK);
  ITypeInfo* events = nullptr;
  ASSERT_EQ(info->GetRefTypeInfo(ref, &events), S_OK);
  // attr is used again, now for memory obtained from events, so it has to go back through events
  // and not through info.
  ASSERT_EQ(events->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ISampleEvents);
  events->ReleaseTypeAttr(attr);
  events->Release();
  EXPECT_EQ(info->GetRefTypeOfImplType(2, &ref), TYPE_E_ELEMENTNOTFOUND);
  info->Release();
}

}  // namespace
