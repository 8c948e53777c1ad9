// An in-process server registered into a private registry, created by class and program
// identifier, and called through its interface and by name.
#include <dlfcn.h>

#include <string>

#include "com_fixture.h"
#include "fixture/testserver.h"
#include "platform/com/dispatchtable.h"
#include "platform/module.h"
#include "platform/registry.h"

namespace {

using platform::Registry;
// Loads the test server library, has it register itself in the test's own registry, and then
// creates its classes through the COM entry points as a client would. Each test body starts from a
// fresh registration and ends by releasing what it created, because the teardown asks the server
// whether it still counts objects or locks. Calls reach an object either through its interface
// pointer or through Invoke with a looked-up id, and several tests compare the two routes.
// Arguments given to call() are in written order, while a hand-built DISPPARAMS holds them
// reversed, last argument first.
constexpr auto kHKCR = Registry::Hive::ClassesRoot;

// Holds the server library open for one test, next to the reference that activation takes when it
// loads the same file. Symbols fetched from server_ stay callable until server_.close(), even if
// CoFreeUnusedLibraries drops the other reference.
class ActivationTest : public ComTest {
 protected:
  // The base goes first: it sets up the scratch registry, and DllRegisterServer must find that in
  // place, so that its keys land there. A server that doesn't load or register ends the set-up
  // with a fatal failure, and the test body is then not run.
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(server_.open(FG_COM_TESTSERVER)) << server_.error();
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(server_.symbol("DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), S_OK);
  }
  // Runs after a failed set-up too, so the server may not be open here. It is also closed when a
  // test has closed it itself, as UnusedLibraryIsUnloadedAndOnlyThen does. In both cases there is
  // no symbol to ask, and only the base clean-up is left.
  void TearDown() override {
    if (!server_.isOpen()) {
      ComTest::TearDown();
      return;
    }
    // Every object of the test is gone by now: the server must be ready to unload.
    auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(server_.symbol("DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    EXPECT_EQ(canUnload(), S_OK) << "objects or locks of the server still alive";
    // Activation's reference to the library goes first, then the test's own, and both go before
    // the base calls CoUninitialize and removes the registry folder.
    CoFreeUnusedLibraries();
    server_.close();
    ComTest::TearDown();
  }

  // Hands the caller one reference to release, or null after a recorded failure. It uses EXPECT
  // because the fatal ASSERT macros only work in functions returning void, so callers check the
  // pointer with ASSERT_NE before they use it.
  ITestCalc* createCalc() {
    ITestCalc* calc = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc,
                               reinterpret_cast<void**>(&calc)),
              S_OK);
    return calc;
  }

  platform::Module server_;
};

const std::string kCalcKey = "CLSID\\" + platform::guidToString(CLSID_TestCalc);

// Checks the registry against what activation later reads: the class id leads to the library file,
// and the versioned program id leads back to the class id.
TEST_F(ActivationTest, RegistrationWritesTheClassAndTheVersionedProgId) {
  std::string value;
  EXPECT_EQ(Registry::queryString(kHKCR, kCalcKey, "", value), Registry::Success);
  EXPECT_EQ(value, "Fieldgate Test Calc");
  EXPECT_EQ(Registry::queryString(kHKCR, kCalcKey, "ProgID", value), Registry::Success);
  EXPECT_EQ(value, kTestCalcProgId);
  EXPECT_EQ(Registry::queryString(kHKCR, kCalcKey, "VersionIndependentProgID", value), Registry::Success);
  EXPECT_EQ(value, kTestCalcIndependentProgId);
  EXPECT_EQ(Registry::keyExists(kHKCR, kCalcKey + "\\Programmable"), Registry::Success);
  EXPECT_EQ(Registry::queryString(kHKCR, kCalcKey + "\\InprocServer32", "", value), Registry::Success);
  // Compared as paths and not as text, so a difference such as a doubled separator does not fail
  // the test.
  EXPECT_EQ(std::filesystem::path(value), std::filesystem::path(FG_COM_TESTSERVER));
  EXPECT_EQ(Registry::queryString(kHKCR, kCalcKey + "\\InprocServer32", "ThreadingModel", value), Registry::Success);
  EXPECT_EQ(value, "Apartment");
  EXPECT_EQ(Registry::queryString(kHKCR, std::string(kTestCalcProgId) + "\\CLSID", "", value), Registry::Success);
  EXPECT_EQ(value, platform::guidToString(CLSID_TestCalc));
  // The class key names the version-independent id as a value, but no key of that name exists.
  // That is why CLSIDFromProgID refuses it in OnlyTheVersionedProgIdResolves.
  EXPECT_EQ(Registry::keyExists(kHKCR, kTestCalcIndependentProgId), Registry::FileNotFound);
  // A class without program identifiers and without the "Programmable" flag.
  const std::string partKey = "CLSID\\" + platform::guidToString(CLSID_TestPart);
  EXPECT_EQ(Registry::queryString(kHKCR, partKey, "ProgID", value), Registry::FileNotFound);
  EXPECT_EQ(Registry::keyExists(kHKCR, partKey + "\\Programmable"), Registry::FileNotFound);
}

// Covers the type library and interface keys in both directions: written by the registration in
// SetUp, then gone after DllUnregisterServer.
TEST_F(ActivationTest, RegistrationWritesTheTypeLibraryKeys) {
  const std::string library = "TypeLib\\" + platform::guidToString(LIBID_FieldgateTest) + "\\1.0";
  std::string value;
  EXPECT_EQ(Registry::queryString(kHKCR, library, "", value), Registry::Success);
  EXPECT_EQ(value, "Fieldgate Test Library 1.0");
  // Type libraries are filed by version, then locale, then platform, so the 0 is the
  // language-neutral locale and the library's path sits one level below it.
  EXPECT_EQ(Registry::queryString(kHKCR, library + "\\0\\win32", "", value), Registry::Success);
  EXPECT_EQ(std::filesystem::path(value), std::filesystem::path(FG_COM_TESTSERVER));
  EXPECT_EQ(Registry::queryString(kHKCR, library + "\\HELPDIR", "", value), Registry::Success);
  EXPECT_EQ(std::filesystem::path(value), std::filesystem::path(FG_COM_TESTSERVER).parent_path());
  EXPECT_EQ(Registry::queryString(kHKCR, library + "\\FLAGS", "", value), Registry::Success);
  EXPECT_EQ(value, "0");
  const std::string calc = "Interface\\" + platform::guidToString(IID_ITestCalc);
  EXPECT_EQ(Registry::queryString(kHKCR, calc, "", value), Registry::Success);
  EXPECT_EQ(value, "ITestCalc");
  EXPECT_EQ(Registry::queryString(kHKCR, calc + "\\ProxyStubClsid32", "", value), Registry::Success);
  EXPECT_EQ(value, "{00020424-0000-0000-C000-000000000046}");
  EXPECT_EQ(Registry::queryString(kHKCR, calc + "\\TypeLib", "", value), Registry::Success);
  EXPECT_EQ(value, platform::guidToString(LIBID_FieldgateTest));
  EXPECT_EQ(Registry::queryString(kHKCR, calc + "\\TypeLib", "Version", value), Registry::Success);
  EXPECT_EQ(value, "1.0");
  // The item interface is registered although its class can't be created from outside, as
  // CreationFailures shows: callers still receive items from the calculator.
  EXPECT_EQ(Registry::keyExists(kHKCR, "Interface\\" + platform::guidToString(IID_ITestItem)), Registry::Success);

  // Both entry points take nothing and return an HRESULT, so the type of the registering function
  // serves for this one as well.
  auto unregisterServer = reinterpret_cast<DllRegisterServerFunction>(server_.symbol("DllUnregisterServer"));
  ASSERT_EQ(unregisterServer(), S_OK);
  // Looks at the library's key without the version, so an emptied parent key left behind would
  // fail the test too.
  EXPECT_EQ(Registry::keyExists(kHKCR, "TypeLib\\" + platform::guidToString(LIBID_FieldgateTest)),
            Registry::FileNotFound);
  EXPECT_EQ(Registry::keyExists(kHKCR, calc), Registry::FileNotFound);
}

// SetUp has registered the server already, so this is a second registration over existing keys.
// The planted subkey can only vanish if the class key is removed as a whole before it is written
// again; overwriting the known values would leave it there.
TEST_F(ActivationTest, RegistrationWritesTheClassKeyAfresh) {
  ASSERT_EQ(Registry::setString(kHKCR, kCalcKey + "\\Stale", "", "left over"), Registry::Success);
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(server_.symbol("DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  EXPECT_EQ(Registry::keyExists(kHKCR, kCalcKey + "\\Stale"), Registry::FileNotFound);
}

TEST_F(ActivationTest, UnregistrationRemovesKeysButKeepsTheClsidRoot) {
  // A neighbour that belongs to no server here. It shows that unregistering deletes single class
  // keys and not the CLSID key they share, which would take every other class with it.
  ASSERT_EQ(Registry::setString(kHKCR, "CLSID\\{00000000-0000-0000-0000-00000000ABCD}", "", "other"),
            Registry::Success);
  auto unregisterServer = reinterpret_cast<DllRegisterServerFunction>(server_.symbol("DllUnregisterServer"));
  ASSERT_EQ(unregisterServer(), S_OK);
  EXPECT_EQ(Registry::keyExists(kHKCR, kCalcKey), Registry::FileNotFound);
  EXPECT_EQ(Registry::keyExists(kHKCR, kTestCalcProgId), Registry::FileNotFound);
  EXPECT_EQ(Registry::keyExists(kHKCR, "CLSID\\{00000000-0000-0000-0000-00000000ABCD}"), Registry::Success);
  // The library is still loaded through server_, yet creation fails: activation goes by the
  // registry and not by what is in memory.
  ITestCalc* calc = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc,
                             reinterpret_cast<void**>(&calc)),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(unregisterServer(), S_OK);  // twice is no failure
}

TEST_F(ActivationTest, OnlyTheVersionedProgIdResolves) {
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"FieldgateTest.Calc.1", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestCalc);
  EXPECT_EQ(CLSIDFromProgID(u"FieldgateTest.Calc", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &clsid), CO_E_CLASSSTRING);
  // The returned string is allocated for the caller and goes back through CoTaskMemFree, not
  // SysFreeString, as it is no BSTR.
  OLECHAR* progId = nullptr;
  ASSERT_EQ(ProgIDFromCLSID(CLSID_TestCalc, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"FieldgateTest.Calc.1");
  CoTaskMemFree(progId);
}

// Two separate objects of one class, one reached only by name and one only through the interface,
// must both make 5 of 2 and 3. The lower-case "add" also shows that member names are matched
// without regard to case.
TEST_F(ActivationTest, CreatedByProgIdAndByClsidAlike) {
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(u"FieldgateTest.Calc.1", &clsid), S_OK);
  IDispatch* byProgId = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&byProgId)), S_OK);
  ITestCalc* byClsid = createCalc();
  ASSERT_NE(byClsid, nullptr);
  int32_t sum = 0;
  EXPECT_EQ(byClsid->Add(2, 3, &sum), S_OK);
  EXPECT_EQ(sum, 5);
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(call(byProgId, u"add", DISPATCH_METHOD, {i4(2), i4(3)}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 5);
  byProgId->Release();
  byClsid->Release();
}

// Tells the stages of creation apart by their error codes: class lookup, loading the library,
// finding its entry point, getting the class object and asking for the interface.
TEST_F(ActivationTest, CreationFailures) {
  IUnknown* object = nullptr;
  // The item class gets as far as the server, which then declines to hand out a class object for
  // it. The result therefore differs from the REGDB_E_CLASSNOTREG of a class that the registry
  // doesn't know.
  EXPECT_EQ(CoCreateInstance(CLSID_TestItem, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IErrorInfo,
                             reinterpret_cast<void**>(&object)),
            E_NOINTERFACE);
  // The pointer must still be null after the refused interface, so a caller that tests only the
  // pointer is not misled.
  EXPECT_EQ(object, nullptr);
  // The class is registered with an in-process library only, so a request restricted to a local
  // server finds no entry, although the same class id works elsewhere in this test.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  // An id that no library implements, so each of the two failures below comes from the path
  // written under its key and not from a class object.
  const CLSID missingLibrary = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  const std::string key = "CLSID\\" + platform::guidToString(missingLibrary) + "\\InprocServer32";
  ASSERT_EQ(Registry::setString(kHKCR, key, "", (root_ / "nothing.so").string()), Registry::Success);
  EXPECT_EQ(CoCreateInstance(missingLibrary, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_DLLNOTFOUND);
  // A library without the class entry point.
  ASSERT_EQ(Registry::setString(kHKCR, key, "", FG_COM_PLAIN_LIBRARY), Registry::Success);
  EXPECT_EQ(CoCreateInstance(missingLibrary, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_ERRORINDLL);
}

// Follows the thread's initialisation count. It goes from 1 to 0 for the first check, then to 1
// with S_OK and to 2 with S_FALSE. The refused CoInitializeEx adds nothing, the last
// CoUninitialize brings it back to 1, and the fixture's teardown takes that one.
TEST_F(ActivationTest, CreationNeedsAnInitialisedThread) {
  CoUninitialize();
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE is a success and counts: it needs its own CoUninitialize, or the apartment would
  // outlive the fixture.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  // CoInitialize made this thread a single-threaded apartment, and a thread can't change its model
  // while it is initialised.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  CoUninitialize();
}

// The same members through the virtual table and by name give the same results.
TEST_F(ActivationTest, InterfaceAndInvokeAgree) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  BSTR name = platform::toBstr("Zo\xC3\xAB");
  EXPECT_EQ(calc->put_Name(name), S_OK);
  // The setter's argument remains the caller's. It is freed before the name is read back, so
  // put_Name must have kept a copy of its own.
  SysFreeString(name);
  BSTR viaTable = nullptr;
  EXPECT_EQ(calc->get_Name(&viaTable), S_OK);
  VARIANT viaName;
  VariantInit(&viaName);
  EXPECT_EQ(call(calc, u"Name", DISPATCH_PROPERTYGET, {}, &viaName), S_OK);
  EXPECT_EQ(viaName.vt, VT_BSTR);
  // Compares the two results before either is freed. Each is a separate string owned by the test:
  // one goes through SysFreeString, the other through VariantClear.
  EXPECT_EQ(platform::bstrView(viaName.bstrVal), platform::bstrView(viaTable));
  EXPECT_EQ(platform::fromBstr(viaTable), "Zo\xC3\xAB");
  SysFreeString(viaTable);
  VariantClear(&viaName);

  EXPECT_EQ(call(calc, u"NAME", DISPATCH_PROPERTYPUT, {str("Put by name")}, nullptr), S_OK);
  EXPECT_EQ(calc->get_Name(&viaTable), S_OK);
  EXPECT_EQ(platform::fromBstr(viaTable), "Put by name");
  SysFreeString(viaTable);

  BSTR who = platform::toBstr("you");
  BSTR greeting = nullptr;
  EXPECT_EQ(calc->Greet(who, &greeting), S_OK);
  SysFreeString(who);
  VARIANT greetingByName;
  VariantInit(&greetingByName);
  // Late-bound callers often can't tell a method from a property read and send both flags. Greet
  // is in the member table as a method only and must still be found, so one matching flag is
  // enough.
  EXPECT_EQ(call(calc, u"Greet", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {str("you")}, &greetingByName), S_OK);
  EXPECT_EQ(platform::fromBstr(greeting), "Hello, you");
  EXPECT_EQ(platform::fromBstr(greetingByName.bstrVal), "Hello, you");
  SysFreeString(greeting);
  VariantClear(&greetingByName);
  calc->Release();
}

// All calls share one result variant. The numbers in it own no memory, so it can be filled again
// without clearing; only the string from Describe has to be freed.
TEST_F(ActivationTest, InvokeConvertsArgumentsAndFillsDefaults) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  VARIANT result;
  VariantInit(&result);
  // Text that reads as numbers is converted to the parameter types.
  EXPECT_EQ(call(calc, u"Add", DISPATCH_METHOD, {str("40"), str("2")}, &result), S_OK);
  EXPECT_EQ(result.lVal, 42);
  // The default of a left-out trailing argument, and of one passed as missing.
  EXPECT_EQ(call(calc, u"Scale", DISPATCH_METHOD, {str("1.5")}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_R8);
  // 1.5 times the default factor of 2, which the member table keeps as the text "2" (see
  // MemberTableKeepsInterfaceOrderAndIds).
  EXPECT_DOUBLE_EQ(result.dblVal, 3.0);
  // An error variant with this code is Automation's mark for an argument left out in its place. It
  // must take the default like one that is absent from the array, and not fail as a value that
  // can't be converted to a number.
  VARIANT missing;
  VariantInit(&missing);
  missing.vt = VT_ERROR;
  missing.scode = DISP_E_PARAMNOTFOUND;
  EXPECT_EQ(call(calc, u"Scale", DISPATCH_METHOD, {str("1.5"), missing}, &result), S_OK);
  EXPECT_DOUBLE_EQ(result.dblVal, 3.0);
  EXPECT_EQ(call(calc, u"Scale", DISPATCH_METHOD, {str("1.5"), i4(4)}, &result), S_OK);
  EXPECT_DOUBLE_EQ(result.dblVal, 6.0);
  // A VARIANT parameter gets the value as it was passed.
  EXPECT_EQ(call(calc, u"Describe", DISPATCH_METHOD, {i4(1)}, &result), S_OK);
  // 3 is VT_I4, the type that i4() gave the argument: nothing was converted on the way to the
  // member.
  EXPECT_EQ(platform::fromBstr(result.bstrVal), "vt=3");
  VariantClear(&result);
  calc->Release();
}

// Calls Invoke directly, because only a hand-built DISPPARAMS shows which array index a failure
// reports. One array serves several calls by taking different stretches of it.
TEST_F(ActivationTest, InvokeArgumentErrors) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  const DISPID add = idOf(calc, u"Add");
  VARIANT args[3] = {str("x"), i4(1), i4(2)};  // written order: 2, 1, "x"
  // Starts at a value that can't be an index here, so a call that leaves it untouched is noticed.
  uint32_t argumentError = 99;
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS two = {args, nullptr, 2, 0};  // Add(1, "x")
  EXPECT_EQ(calc->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &two, &result, nullptr, &argumentError),
            DISP_E_TYPEMISMATCH);
  // The index counts in the reversed array: "x" is the second argument of Add but sits at args[0],
  // so the answer is 0 and not 1.
  EXPECT_EQ(argumentError, 0u);
  DISPPARAMS three = {args, nullptr, 3, 0};
  EXPECT_EQ(calc->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &three, &result, nullptr, &argumentError),
            DISP_E_BADPARAMCOUNT);
  // The single argument is the number 1, which would convert. The call fails because the second
  // parameter of Add has no default, unlike that of Scale.
  DISPPARAMS one = {args + 1, nullptr, 1, 0};
  EXPECT_EQ(calc->Invoke(add, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, &argumentError),
            DISP_E_BADPARAMCOUNT);
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  EXPECT_EQ(calc->Invoke(777, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // Count has no setter.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS put = {args + 1, &putId, 1, 1};
  EXPECT_EQ(calc->Invoke(idOf(calc, u"Count"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &put, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Only args[0] owns memory, the string "x"; the two numbers need no clearing.
  VariantClear(&args[0]);
  calc->Release();
}

TEST_F(ActivationTest, NamesAndNamedArguments) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  // The first name is the member, and those after it are parameters of that member. Ids are filled
  // in even though the call as a whole fails for "nope".
  OLECHAR* names[] = {const_cast<OLECHAR*>(u"sCALE"), const_cast<OLECHAR*>(u"Factor"),
                      const_cast<OLECHAR*>(u"nope")};
  DISPID ids[3] = {};
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, names, 3, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 5);
  // A parameter's id is its zero-based position in the written order: value is 0 and factor is 1.
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);
  OLECHAR* unknown[] = {const_cast<OLECHAR*>(u"Multiply")};
  EXPECT_EQ(calc->GetIDsOfNames(IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], DISPID_UNKNOWN);
  // Scale(factor:=10, value:=0.5): named arguments come first in rgvarg.
  VARIANT args[2] = {i4(10), str("0.5")};
  // named[i] says which parameter args[i] is for. So 10 goes to parameter 1 and "0.5" to parameter
  // 0, and the call gives 0.5 * 10 = 5.
  DISPID named[2] = {1, 0};
  DISPPARAMS params = {args, named, 2, 2};
  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(calc->Invoke(5, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
  EXPECT_DOUBLE_EQ(result.dblVal, 5.0);
  VariantClear(&args[1]);
  calc->Release();
}

// The first parameter of Append is a reference to the caller's string. The member may replace that
// string, so the test reads the result from held and not from a result variant.
TEST_F(ActivationTest, ByReferenceStringIsChangedInPlace) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  BSTR held = platform::toBstr("abc");
  VARIANT args[2];
  VariantInit(&args[0]);
  args[0] = str("def");  // the last argument comes first
  VariantInit(&args[1]);
  // The variant only points at held and doesn't own it. That is why held is freed by itself at the
  // end, and why args[1] can be overwritten without being cleared.
  args[1].vt = VT_BYREF | VT_BSTR;
  args[1].pbstrVal = &held;
  DISPPARAMS params = {args, nullptr, 2, 0};
  EXPECT_EQ(calc->Invoke(idOf(calc, u"Append"), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(platform::fromBstr(held), "abcdef");
  // A plain string where a reference is wanted is refused.
  VARIANT plain = str("x");
  // A bitwise copy, so both variants now refer to the same string. Just one of them, plain, is
  // cleared below; clearing args[1] as well would free it twice.
  args[1] = plain;
  uint32_t argumentError = 9;
  EXPECT_EQ(calc->Invoke(idOf(calc, u"Append"), IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                         &argumentError),
            DISP_E_TYPEMISMATCH);
  // Index 1 of the reversed array is the first written argument, the one that had to be a
  // reference.
  EXPECT_EQ(argumentError, 1u);
  VariantClear(&plain);
  VariantClear(&args[0]);
  SysFreeString(held);
  calc->Release();
}

// Pins the table that Invoke works from. A property with getter and setter takes two neighbouring
// rows with the same id, told apart by their kind. A member added to or moved in the interface
// needs the same change in the expected list.
TEST_F(ActivationTest, MemberTableKeepsInterfaceOrderAndIds) {
  auto table = reinterpret_cast<const platform::DispInterface* (*)()>(server_.symbol("fgTestCalcTable"));
  ASSERT_NE(table, nullptr);
  const platform::DispInterface& calc = *table();
  struct Expected {
    const char* name;
    DISPID id;
    uint16_t kind;
  };
  const Expected expected[] = {
      {"Add", 1, DISPATCH_METHOD},          {"Name", 2, DISPATCH_PROPERTYGET},  {"Name", 2, DISPATCH_PROPERTYPUT},
      {"Greet", 3, DISPATCH_METHOD},        {"Fail", 4, DISPATCH_METHOD},       {"Scale", 5, DISPATCH_METHOD},
      {"Flag", 6, DISPATCH_PROPERTYGET},    {"Flag", 6, DISPATCH_PROPERTYPUT},  {"Append", 7, DISPATCH_METHOD},
      {"Secret", 8, DISPATCH_METHOD},       {"Item", 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET},
      {"Count", 9, DISPATCH_PROPERTYGET},   {"_NewEnum", -4, DISPATCH_PROPERTYGET},
      {"AddItem", 10, DISPATCH_METHOD},     {"Describe", 11, DISPATCH_METHOD},
  };
  // Fatal on purpose: the loop indexes expected by the size of the table and would read past its
  // end if the table were longer.
  ASSERT_EQ(calc.members.size(), std::size(expected));
  for (size_t i = 0; i < calc.members.size(); ++i) {
    EXPECT_STREQ(calc.members[i].name, expected[i].name) << i;
    EXPECT_EQ(calc.members[i].id, expected[i].id) << i;
    EXPECT_EQ(calc.members[i].kind, expected[i].kind) << i;
  }
  EXPECT_TRUE(platform::findMember(calc, "secret")->hidden);
  EXPECT_FALSE(platform::findMember(calc, "Add")->hidden);
  EXPECT_STREQ(platform::findMember(calc, "Scale")->params[1].defaultValue, "2");
  // Id 2 stands for both the getter and the setter of Name, so the kind is needed to pick the
  // setter.
  EXPECT_STREQ(platform::findMember(calc, 2, DISPATCH_PROPERTYPUT)->helpString, "property Name");
}

// Follows the error record of a direct call: the member returns a plain HRESULT and leaves the
// details with the thread, where GetErrorInfo picks them up once.
TEST_F(ActivationTest, FailingMethodLeavesErrorInformation) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  EXPECT_EQ(calc->Fail(0), E_FAIL);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  GUID guid = GUID_NULL;
  BSTR source = nullptr;
  BSTR description = nullptr;
  info->GetGUID(&guid);
  info->GetSource(&source);
  info->GetDescription(&description);
  EXPECT_EQ(guid, IID_ITestCalc);
  EXPECT_EQ(platform::fromBstr(source), "FieldgateTest.Calc.1");
  EXPECT_EQ(platform::fromBstr(description), "CCOLogicException: testserver line: 42.");
  SysFreeString(source);
  SysFreeString(description);
  info->Release();
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);  // taken: the thread has none now
  // A client should trust the record only if the object says that this interface fills it in. The
  // calculator says so for its own interface and not for IDispatch.
  ISupportErrorInfo* support = nullptr;
  ASSERT_EQ(calc->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITestCalc), S_OK);
  EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  support->Release();
  calc->Release();
}

// The same failure by name has two outcomes, depending on whether the caller passes an exception
// record. With one, the details move into it and the result is DISP_E_EXCEPTION, with the member's
// own code kept in scode.
TEST_F(ActivationTest, InvokeReportsTheFailureAsException) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  EXCEPINFO exception{};
  EXPECT_EQ(call(calc, u"Fail", DISPATCH_METHOD, {i4(1)}, nullptr, &exception), DISP_E_EXCEPTION);
  EXPECT_EQ(exception.scode, E_FAIL);
  EXPECT_EQ(platform::fromBstr(exception.bstrSource), "FieldgateTest.Calc.1");
  EXPECT_EQ(platform::fromBstr(exception.bstrDescription), "Unhandled runtime_error exception: disk on fire");
  // The strings in the record belong to the caller after the call, so they must be freed here.
  platform::clearExcepInfo(&exception);
  // Without an exception record the member's own result comes back and the information stays.
  EXPECT_EQ(call(calc, u"Fail", DISPATCH_METHOD, {i4(2)}, nullptr), E_FAIL);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
  info->Release();
  calc->Release();
}

// A caller through the table has to look at the HRESULT first, since an old record can still be
// there after a success. Invoke starts by dropping it, so whatever is found after a call by name
// belongs to that call.
TEST_F(ActivationTest, InvokeClearsStaleErrorInformationButTheTableCallDoesNot) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  ASSERT_EQ(calc->Fail(0), E_FAIL);
  int32_t sum = 0;
  ASSERT_EQ(calc->Add(1, 1, &sum), S_OK);
  IErrorInfo* info = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &info), S_OK) << "a success through the table keeps the earlier information";
  // Reading the record took it from the thread. It is put back so that the Invoke below has
  // something stale to clear; otherwise the last check would pass without proving anything.
  SetErrorInfo(0, info);
  info->Release();
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(call(calc, u"Add", DISPATCH_METHOD, {i4(1), i4(1)}, &result), S_OK);
  EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
  calc->Release();
}

// An outer object that aggregates the calculator and answers one interface of its own.
class Outer final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    // Identity has to stay here. If the inner object answered this request, the client would see
    // two different IUnknown pointers for what should be one object.
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    if (inner != nullptr) return inner->QueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // lives on the test's stack
  IUnknown* inner = nullptr;
  ULONG refs = 1;
};

// Aggregation works only if the class allows it and the first request is for IUnknown. That first
// pointer is the inner object's private one, with a count of its own, and is the only way for the
// outer object to control the inner one's life.
TEST_F(ActivationTest, AggregationFollowsTheRules) {
  Outer outer;
  IUnknown* inner = nullptr;
  // The calculator can be aggregated, but not when asked for ITestCalc directly: the outer object
  // would then never get the private pointer it needs.
  EXPECT_EQ(CoCreateInstance(CLSID_TestCalc, &outer, CLSCTX_INPROC_SERVER, IID_ITestCalc,
                             reinterpret_cast<void**>(&inner)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(CLSID_TestPart, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&inner)),
            CLASS_E_NOAGGREGATION);
  ASSERT_EQ(CoCreateInstance(CLSID_TestCalc, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&inner)),
            S_OK);
  outer.inner = inner;
  ITestCalc* calc = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_ITestCalc, reinterpret_cast<void**>(&calc)), S_OK);
  EXPECT_EQ(outer.refs, 2u) << "the inner object's interfaces count on the outer object";
  IUnknown* identity = nullptr;
  // Asks from the inner side for the object's identity and must end up at the outer object, so
  // both sides agree on who they are.
  ASSERT_EQ(calc->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
  identity->Release();
  int32_t sum = 0;
  EXPECT_EQ(calc->Add(20, 22, &sum), S_OK);
  EXPECT_EQ(sum, 42);
  calc->Release();
  EXPECT_EQ(outer.refs, 1u);
  // Releases the private pointer, which doesn't pass through the outer count. With calc already
  // given back this is the last reference, so the inner object goes.
  EXPECT_EQ(inner->Release(), 0u);
  // Without an outer object the part class is creatable.
  ASSERT_EQ(CoCreateInstance(CLSID_TestPart, nullptr, CLSCTX_INPROC_SERVER, IID_ITestItem,
                             reinterpret_cast<void**>(&inner)),
            S_OK);
  inner->Release();
}

// Shows that a live factory and a server lock each keep the library in use. The lock counts for
// the server and not for the factory that set it, so a second factory can lift what the first one
// locked.
TEST_F(ActivationTest, LockServerKeepsTheLibraryLoaded) {
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(server_.symbol("DllCanUnloadNow"));
  EXPECT_EQ(canUnload(), S_FALSE);
  factory->LockServer(1);
  factory->Release();
  // The factory is gone, so the lock alone gives this answer.
  EXPECT_EQ(canUnload(), S_FALSE);
  factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_TestCalc, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  factory->LockServer(0);
  factory->Release();
  // Both the lock and the second factory are gone, which is also what the teardown expects.
  EXPECT_EQ(canUnload(), S_OK);
}

TEST_F(ActivationTest, UnusedLibraryIsUnloadedAndOnlyThen) {
  server_.close();  // from here on only the object library holds the server
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  CoFreeUnusedLibraries();
  int32_t sum = 0;
  EXPECT_EQ(calc->Add(1, 2, &sum), S_OK) << "a library with live objects stays";
  calc->Release();
  CoFreeUnusedLibraries();
  // RTLD_NOLOAD only looks for a library already in memory and loads nothing. Null therefore
  // proves that the file was unmapped, and there is no handle to close.
  EXPECT_EQ(dlopen(FG_COM_TESTSERVER, RTLD_NOW | RTLD_NOLOAD), nullptr);
  // Created again, it is loaded again.
  calc = createCalc();
  ASSERT_NE(calc, nullptr);
  calc->Release();
  // The teardown takes its short path here because server_ is closed, so the reloaded library has
  // to be let go before the test ends.
  CoFreeUnusedLibraries();
}

// An enumerator lists the items present when it was asked for. The one taken before the third
// AddItem yields 10 and 20, the later one 10, 20 and 30.
TEST_F(ActivationTest, EnumeratorIsASnapshot) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  calc->AddItem(10);
  calc->AddItem(20);
  IUnknown* before = nullptr;
  ASSERT_EQ(calc->get__NewEnum(&before), S_OK);
  calc->AddItem(30);
  VARIANT viaName;
  VariantInit(&viaName);
  ASSERT_EQ(call(calc, u"_NewEnum", DISPATCH_PROPERTYGET, {}, &viaName), S_OK);
  ASSERT_EQ(viaName.vt, VT_UNKNOWN);

  // Collects the values through each item's own interface, as the enumerator hands out objects and
  // not numbers. If the source is no enumerator the list comes back empty, and the comparison at
  // the caller fails.
  auto values = [](IUnknown* source) {
    IEnumVARIANT* items = nullptr;
    std::vector<int32_t> out;
    if (FAILED(source->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)))) return out;
    VARIANT item;
    VariantInit(&item);
    ULONG fetched = 0;
    while (items->Next(1, &item, &fetched) == S_OK) {
      ITestItem* typed = nullptr;
      if (item.vt == VT_DISPATCH &&
          SUCCEEDED(item.pdispVal->QueryInterface(IID_ITestItem, reinterpret_cast<void**>(&typed)))) {
        int32_t value = 0;
        typed->get_Value(&value);
        out.push_back(value);
        typed->Release();
      }
      // Each Next gives the variant a new reference, so it must be released before the next round
      // overwrites it.
      VariantClear(&item);
    }
    // The call that ended the loop has to report zero fetched, not leave the 1 of the round
    // before.
    EXPECT_EQ(fetched, 0u);
    items->Release();
    return out;
  };
  EXPECT_EQ(values(before), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(values(viaName.punkVal), (std::vector<int32_t>{10, 20, 30}));

  IEnumVARIANT* items = nullptr;
  ASSERT_EQ(viaName.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)), S_OK);
  // values() has already walked this enumerator to its end; without the reset, Skip would find
  // nothing to pass over.
  items->Reset();
  EXPECT_EQ(items->Skip(1), S_OK);
  IEnumVARIANT* clone = nullptr;
  // The copy takes over the position as well: with one of three items skipped, a request for three
  // yields two and S_FALSE.
  ASSERT_EQ(items->Clone(&clone), S_OK);
  VARIANT batch[3];
  ULONG fetched = 0;
  EXPECT_EQ(clone->Next(3, batch, &fetched), S_FALSE);  // only two left after the skip
  EXPECT_EQ(fetched, 2u);
  // Clears the filled entries only; batch was never initialised, so the third one may hold
  // anything.
  for (ULONG i = 0; i < fetched; ++i) VariantClear(&batch[i]);
  // Two items remain and five are asked for, so the move falls short and says so with S_FALSE,
  // which is no error.
  EXPECT_EQ(items->Skip(5), S_FALSE);
  clone->Release();
  items->Release();
  VariantClear(&viaName);
  before->Release();
  calc->Release();
}

// Item numbers start at 1. Each call wraps the stored item in a new object, so pointers can't be
// compared to tell items apart, yet a value set through one wrapper is seen through the other.
TEST_F(ActivationTest, EachItemCallMakesANewObject) {
  ITestCalc* calc = createCalc();
  ASSERT_NE(calc, nullptr);
  calc->AddItem(5);
  ITestItem* first = nullptr;
  ITestItem* second = nullptr;
  ASSERT_EQ(calc->Item(1, &first), S_OK);
  ASSERT_EQ(calc->Item(1, &second), S_OK);
  EXPECT_NE(first, second);
  first->put_Value(6);
  int32_t value = 0;
  second->get_Value(&value);
  EXPECT_EQ(value, 6);
  // A deliberately false pointer, never followed: the null below can then only come from the
  // method. An index past the end is a success with no object, so callers must check the pointer
  // too.
  ITestItem* none = reinterpret_cast<ITestItem*>(1);
  EXPECT_EQ(calc->Item(2, &none), S_OK);
  EXPECT_EQ(none, nullptr);
  // The default member by name returns the item as an object.
  VARIANT item;
  VariantInit(&item);
  ASSERT_EQ(call(calc, u"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET, {i4(1)}, &item), S_OK);
  EXPECT_EQ(item.vt, VT_DISPATCH);
  VARIANT converted;
  VariantInit(&converted);
  // The conversion reads the object's default property. The result is the 6 written through the
  // first wrapper, not the 5 the item was added with.
  EXPECT_EQ(VariantChangeType(&converted, &item, 0, VT_I4), S_OK) << "objects convert through their value";
  EXPECT_EQ(converted.lVal, 6);
  VariantClear(&item);
  first->Release();
  second->Release();
  calc->Release();
}

}  // namespace
