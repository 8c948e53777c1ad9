// Registration through fgwregsvr into the registry's classes hive, creation by class and program
// identifier, and the creation rules of the class factories.
#include <dlfcn.h>

#include <fstream>
#include <vector>
#include <string>

#include "AutoModelTestSupport.h"
#include "FATypeLib.h"
#include "platform/registry.h"

namespace fgautomodel {
namespace {

using platform::Registry;
// Checks the registry keys that the server library writes and removes, and how its classes can
// then be created. Test bodies expect the server to be registered when they begin, and those that
// unregister it or redirect the registry put things back before they end. One table drives the
// loops over the classes, while two lists hold the identifiers as text, so that a changed constant
// shows up as a difference. The later tests use the class factories: which classes they create,
// which they refuse, and how aggregation works.
constexpr auto kHKCR = Registry::Hive::ClassesRoot;

// Holds the addresses of the identifier constants, so the tests can pick out a class by comparing
// pointers instead of whole identifiers.
struct ClassEntry {
  const CLSID* clsid;
  const IID* iid;
  const char* description;
};
const ClassEntry kClasses[] = {
    {&CLSID_FAModel, &IID_IFAModel, "Fieldgate Model"},
    {&CLSID_FAPage, &IID_IFAPage, "Fieldgate Page"},
    {&CLSID_FAPageCollection, &IID_IFAPageCollection, "Fieldgate PageCollection"},
    {&CLSID_FALink, &IID_IFALink, "Fieldgate Link"},
    {&CLSID_FALinkCollection, &IID_IFALinkCollection, "Fieldgate LinkCollection"},
    {&CLSID_FAExpression, &IID_IFAExpression, "Fieldgate Expression"},
    {&CLSID_FAScriptBlock, &IID_IFAScriptBlock, "Fieldgate ScriptBlock"},
    {&CLSID_FAScriptMgr, &IID_IFAScriptMgr, "Fieldgate ScriptManager"},
    {&CLSID_FAScriptBlockCollection, &IID_IFAScriptBlockCollection, "Fieldgate ScriptBlockCollection"},
    {&CLSID_FAExpressionPart, &IID_IFAExpressionPart, "Fieldgate ExpressionPart"},
    {&CLSID_FADynamoMgr, &IID_IFADynamoMgr, "Fieldgate DynamoManager"},
    {&CLSID_FADynamoCollection, &IID_IFADynamoCollection, "Fieldgate DynamoCollection"},
    {&CLSID_FADynamo, &IID_IFADynamo, "Fieldgate Dynamo"},
};

// The identifiers as the model's interface documents write them out.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenClasses = {
    {"FAModel", "{1977CF26-1C24-447D-81C8-FC9600CA2CFF}"},
    {"FAPage", "{50F6C03F-1F43-417C-BCF5-D1E1FBC39FAE}"},
    {"FAPageCollection", "{3E0F217B-3B50-43E8-BC13-336B55D5395A}"},
    {"FALink", "{019A0B19-55F9-4BFE-8D55-160EA2C53C08}"},
    {"FALinkCollection", "{4E9EF0C1-85D1-47F9-B644-5C34655C5224}"},
    {"FAExpression", "{E918B2B2-486C-487C-A43D-1FE3A0FEAF98}"},
    {"FAScriptBlock", "{674D441C-2E49-4B92-A53D-4694A95986E4}"},
    {"FAScriptMgr", "{DEFA009C-EC8F-499D-81F7-0727BF86DF6F}"},
    {"FAScriptBlockCollection", "{08DAC986-27D1-432B-8EBF-E20424765410}"},
    {"FAExpressionPart", "{92E71A06-6652-42BE-B657-0EF7AAB280FD}"},
    {"FADynamoMgr", "{A1635214-B930-4F43-ABB6-D18C968B61FC}"},
    {"FADynamoCollection", "{ED634053-2473-4FC8-9985-8D4762925C34}"},
    {"FADynamo", "{2ABBCA2C-746F-4882-83CC-812FE9674598}"},
};
// Kept in the same order as the class list, because the tests pair a class with its interface by
// index: 0 is the model and 9 the expression part.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenInterfaces = {
    {"IFAModel", "{443FAB00-7358-4D6F-AEF6-135231D71777}"},
    {"IFAPage", "{C161E7AE-99AC-410A-814C-2B8CD1A79977}"},
    {"IFAPageCollection", "{5BBD2417-92C6-4503-AB9C-9F2CBC8D502F}"},
    {"IFALink", "{7FCDB601-CFE7-420A-BB84-C18728B669FF}"},
    {"IFALinkCollection", "{56CCD3B0-73CB-43A7-A24C-08784A71B546}"},
    {"IFAExpression", "{1C9C9F12-57A7-4304-966F-F960345734E0}"},
    {"IFAScriptBlock", "{483932EF-99B5-49F3-8DB1-48F6064CF324}"},
    {"IFAScriptMgr", "{AF47C1F9-6ED7-4CE5-884B-8AD94BEDDC6A}"},
    {"IFAScriptBlockCollection", "{8BED4F06-E175-4E35-BDE2-6F0A39DC9FDC}"},
    {"IFAExpressionPart", "{8BEBDFB6-1A52-4091-80ED-6013F0CAD98C}"},
    {"IFADynamoMgr", "{ECB2DA44-C9DC-4D70-912A-53A8A565ADA7}"},
    {"IFADynamoCollection", "{0CEC7DF6-D6BC-4463-BD11-6A48F90C93FA}"},
    {"IFADynamo", "{9461A29F-60EC-4233-9865-EB340050CB35}"},
};

using platform::comtest::AggregatingOuter;
using platform::comtest::classesValue;
using platform::comtest::classKey;

using RegistrationTest = AutoModelTest;

TEST_F(RegistrationTest, EveryClassHasItsKeys) {
  for (const ClassEntry& entry : kClasses) {
    SCOPED_TRACE(entry.description);
    expectClassKeys(*entry.clsid, entry.description);
    // Only the model can be named by a program identifier, so the other classes must have no such
    // value at all.
    if (entry.clsid != &CLSID_FAModel) {
      EXPECT_EQ(classesValue(classKey(*entry.clsid), "ProgID"), "<missing>");
    }
  }
  EXPECT_EQ(classesValue(classKey(CLSID_FAModel), "ProgID"), "KestrinFieldgate.Model.mir2");
  EXPECT_EQ(classesValue(classKey(CLSID_FAModel), "VersionIndependentProgID"), "KestrinFieldgate.Model");
  EXPECT_EQ(classesValue("KestrinFieldgate.Model.mir2"), "Fieldgate Model");
  EXPECT_EQ(classesValue("KestrinFieldgate.Model.mir2\\CLSID"), "{1977CF26-1C24-447D-81C8-FC9600CA2CFF}");
  // The version-independent identifier is recorded under the class, but it has no key of its own.
  // A lookup by that name therefore finds nothing.
  EXPECT_EQ(Registry::keyExists(kHKCR, "KestrinFieldgate.Model"), Registry::FileNotFound);
}

TEST_F(RegistrationTest, TypeLibraryKeys) {
  const std::string library = "TypeLib\\{7282E8FA-5CDF-4875-BCF3-4E8EB2A3487C}\\1.0";
  EXPECT_EQ(classesValue(library), "Fieldgate Type Library 1.0");
  // Compared as paths and not as text, so that a repeated separator makes no difference.
  EXPECT_EQ(std::filesystem::path(classesValue(library + "\\0\\win32")), std::filesystem::path(FG_AUTOMODEL_SERVER));
  EXPECT_EQ(std::filesystem::path(classesValue(library + "\\HELPDIR")),
            std::filesystem::path(FG_AUTOMODEL_SERVER).parent_path());
  EXPECT_EQ(classesValue(library + "\\FLAGS"), "0");
  for (const ClassEntry& entry : kClasses) {
    const std::string key = "Interface\\" + platform::guidToString(*entry.iid);
    // The expected interface name comes from the type library's own tables, so the registry is
    // checked against the description that clients are given.
    const platform::TypeLibInterface* described = platform::findTypeLibInterface(kFGAUTOMODELLib, *entry.iid);
    // This has to stop the test, since the next line dereferences the pointer.
    ASSERT_NE(described, nullptr) << entry.description;
    EXPECT_EQ(classesValue(key), described->table->name);
    EXPECT_EQ(classesValue(key + "\\TypeLib"), "{7282E8FA-5CDF-4875-BCF3-4E8EB2A3487C}");
    EXPECT_EQ(classesValue(key + "\\TypeLib", "Version"), "1.0");
    // This is the class identifier of the standard automation marshaler, which works from the type
    // library named in the neighbouring key.
    EXPECT_EQ(classesValue(key + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
  }
}

TEST_F(RegistrationTest, IdentifiersAreTheWrittenOnes) {
  platform::comtest::expectWrittenIdentifiers("{7282E8FA-5CDF-4875-BCF3-4E8EB2A3487C}", "1.0", kWrittenClasses,
                                              kWrittenInterfaces);
  // The creatable classes answer their interfaces under the written identifiers.
  platform::comtest::expectCreatedAs(kWrittenClasses[0], kWrittenInterfaces[0]);
  // Index 9 is the expression part, the one class besides the model that can be created directly.
  platform::comtest::expectCreatedAs(kWrittenClasses[9], kWrittenInterfaces[9]);
}

TEST_F(RegistrationTest, UnregistrationRemovesWhatRegistrationWrote) {
  // A class key that does not belong to the server is planted first. It must survive, which shows
  // that unregistration removes its own keys and not the whole CLSID branch.
  ASSERT_EQ(Registry::setString(kHKCR, "CLSID\\{00000000-0000-0000-0000-00000000ABCD}", "", "other"),
            Registry::Success);
  ASSERT_EQ(regsvr("-u"), 0);
  for (const ClassEntry& entry : kClasses) {
    EXPECT_EQ(Registry::keyExists(kHKCR, classKey(*entry.clsid)), Registry::FileNotFound) << entry.description;
    EXPECT_EQ(Registry::keyExists(kHKCR, "Interface\\" + platform::guidToString(*entry.iid)), Registry::FileNotFound);
  }
  EXPECT_EQ(Registry::keyExists(kHKCR, "KestrinFieldgate.Model.mir2"), Registry::FileNotFound);
  EXPECT_EQ(Registry::keyExists(kHKCR, "TypeLib\\{7282E8FA-5CDF-4875-BCF3-4E8EB2A3487C}"), Registry::FileNotFound);
  EXPECT_EQ(Registry::keyExists(kHKCR, "CLSID\\{00000000-0000-0000-0000-00000000ABCD}"), Registry::Success);
  ComPtr<IFAModel> none;
  // With the class key gone, the lookup itself fails. This is a different code from the one for a
  // registered class that the server refuses to create.
  EXPECT_EQ(CoCreateInstance(CLSID_FAModel, nullptr, CLSCTX_INPROC_SERVER, IID_IFAModel,
                             reinterpret_cast<void**>(none.put())),
            REGDB_E_CLASSNOTREG);
  // Registration is restored here, and creating a model afterwards shows that the new keys work.
  ASSERT_EQ(regsvr(""), 0) << "and registers again";
  EXPECT_TRUE(newModel());
}

TEST_F(RegistrationTest, ARegistryThatCannotBeWrittenFailsTheRegistration) {
  // A regular file stands where a directory would be needed, so no registry can be made below it.
  // Unlike removed write permission, this also stops a privileged user.
  const std::filesystem::path blocker = root_ / "plain-file";
  { std::ofstream(blocker.string()) << "x"; }
  setenv("FIELDGATE_REGISTRY_DIR", (blocker / "registry").c_str(), 1);
  // A non-fatal check, so that the line restoring the registry directory runs even if the exit
  // code is wrong.
  EXPECT_EQ(regsvr(""), 4) << "DllRegisterServer reports the registry's failure";
  // The environment belongs to the whole process, so whatever uses the registry after this point
  // would otherwise still be sent to the blocked path.
  setenv("FIELDGATE_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
}

TEST_F(RegistrationTest, CreatedByTheVersionedProgramIdentifierOnly) {
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(u"KestrinFieldgate.Model.mir2", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_FAModel);
  // The version-independent name is refused because it has no key, although the class entry
  // mentions it.
  EXPECT_EQ(CLSIDFromProgID(u"KestrinFieldgate.Model", &clsid), CO_E_CLASSSTRING);
  ComPtr<IDispatch> byProgId;
  // Takes the way of a script client: identifier from the name, then IDispatch, then a property
  // read by name.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(byProgId.put())),
            S_OK);
  LateResult out;
  Late(byProgId.get(), true).get(out, "Modified", 14);
  EXPECT_EQ(out.hr, S_OK);
  EXPECT_EQ(out.value->vt, VT_BOOL);
  // A model that has just been created counts as unmodified.
  EXPECT_EQ(out.value->boolVal, VARIANT_FALSE);
}

TEST_F(RegistrationTest, OnlyModelAndPartAreCreatable) {
  for (const ClassEntry& entry : kClasses) {
    ComPtr<IUnknown> object;
    const HRESULT hr = CoCreateInstance(*entry.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(object.put()));
    // The remaining classes are registered too, but their objects are reached through a model.
    // Asking for one directly is refused by the server, hence the class-not-available code and not
    // the not-registered one.
    const bool creatable = entry.clsid == &CLSID_FAModel || entry.clsid == &CLSID_FAExpressionPart;
    EXPECT_EQ(hr, creatable ? S_OK : CLASS_E_CLASSNOTAVAILABLE) << entry.description;
    if (creatable) {
      ComPtr<IUnknown> own;
      EXPECT_EQ(object->QueryInterface(*entry.iid, reinterpret_cast<void**>(own.put())), S_OK);
    }
  }
  // An identifier that is in none of the tables, passed straight to the library because a creation
  // call would already stop at the registry.
  const CLSID unused = {0xBB13304E, 0x8130, 0x43E9, {0xA2, 0x15, 0x25, 0x9B, 0xA5, 0x61, 0x57, 0x55}};
  // RTLD_NOLOAD yields a handle only if the library is already in the process, so this reaches the
  // instance used by the loop above. It still adds a reference, which the dlclose at the end gives
  // back.
  void* library = dlopen(FG_AUTOMODEL_SERVER, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);
  // Starts non-null, so that the check below proves the refusal cleared it.
  void* factory = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(getClassObject(unused, IID_IClassFactory, &factory), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(factory, nullptr);
  dlclose(library);
}

// C++ functions appear in a symbol table under their mangled names, which is why two of the names
// below are written in that form.
TEST_F(RegistrationTest, TheLibraryExportsItsFourEntryPointsOnly) {
  // Nothing of what it is built from: not its tables, not the stand-in's templates.
  expectOnlyEntryPoints({"kFGAUTOMODELLib", "_Z21getFAModelClassObjectRK4GUIDPPv", "_ZN8platform16thisServerModuleEv"});
}

TEST_F(RegistrationTest, ModelAggregatesThePartDoesNot) {
  AggregatingOuter outer;
  IUnknown* inner = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_FAExpressionPart, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&inner)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(
      CoCreateInstance(CLSID_FAModel, &outer, CLSCTX_INPROC_SERVER, IID_IFAModel, reinterpret_cast<void**>(&inner)),
      CLASS_E_NOAGGREGATION)
      << "an aggregated object is asked for its IUnknown";
  // The outer object must ask for IUnknown, because that first pointer is the inner object's own,
  // non-delegating one. The outer needs it to control the inner object's lifetime.
  ASSERT_EQ(
      CoCreateInstance(CLSID_FAModel, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
      S_OK);
  // From here on the outer object can pass on requests for interfaces it does not implement
  // itself.
  outer.inner = inner;
  IFAModel* aggregated = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IFAModel, reinterpret_cast<void**>(&aggregated)), S_OK);
  IFAPageCollection* pageList = nullptr;
  EXPECT_EQ(aggregated->get_Pages(&pageList), S_OK);
  pageList->Release();
  IUnknown* identity = nullptr;
  ASSERT_EQ(aggregated->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  // COM identity rule: a client holding the aggregated interface must get the outer object's
  // IUnknown and never learn of the inner one.
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  aggregated->Release();
  // References taken on the aggregated interface are counted by the outer object, so after these
  // releases it is back at its initial 1.
  EXPECT_EQ(outer.refs, 1u);
  // The inner object's own count was held by this one pointer alone. It is released last, because
  // everything above still needed the inner object alive.
  EXPECT_EQ(inner->Release(), 0u);
}

}  // namespace
}  // namespace fgautomodel
