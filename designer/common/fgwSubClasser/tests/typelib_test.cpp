// The component's identity as its clients are compiled against it, and the type information of
// its interfaces, the one its clients implement and the timer's events included.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/typeinfo.h"
#include "subclasser_fixture.h"
#include "typelib.h"

namespace {

using platform::comtest::documentationOf;
using platform::comtest::WrittenIdentifier;

// Identifiers are written out as text instead of being taken from the headers, so a changed
// constant fails a test. The tests compare them with the registered library and with created
// objects, and check the member tables and enumerations directly.
const std::vector<WrittenIdentifier> kWrittenClasses = {
    {"GSubClass", "{838DB614-0923-457C-99E2-0A6EB62A02F2}"},
    {"ISubClass", "{88920F87-7FF3-4D00-8C76-241F0CB3C18A}"},
    {"clsTimer", "{D418ADD1-C4F9-499B-8043-63F3FFC58D01}"},
};
// The tests refer to these by position: entries 0 and 2 belong to the classes at the same places
// above, and entry 3 is the timer's events.
const std::vector<WrittenIdentifier> kWrittenInterfaces = {
    {"_GSubClass", "{8539978B-B504-4523-9362-F891B287155F}"},
    {"_ISubClass", "{967ECB38-58EB-47F5-9DE0-880AA39EAE9F}"},
    {"_clsTimer", "{32FBB2C5-ED5F-4B8D-9FFD-B9BD53C4C202}"},
    {"__clsTimer", "{7DA81488-F574-4718-8366-7A20CB518774}"},
};

// Every test runs against a library registered in a scratch registry, so that classes and type
// library can be looked up by identifier.
class TypeLibTest : public SubClasserLibrary {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function. This check ends the
    // set-up here too, before a symbol is looked up in a library that did not open.
    ASSERT_NO_FATAL_FAILURE(SubClasserLibrary::SetUp());
    folder_ = platform::comtest::makeScratchRegistry("fg_subclasser");
    ASSERT_FALSE(folder_.empty());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(library_.symbol("DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
  }
  // Undoes SetUp in reverse. The base class checks last that no object of the component is alive,
  // so each test must have released its own by then.
  void TearDown() override {
    CoUninitialize();
    platform::comtest::removeScratchRegistry(folder_);
    SubClasserLibrary::TearDown();
  }
  std::filesystem::path folder_;
};


TEST_F(TypeLibTest, IdentifiersAreTheWrittenOnes) {
  platform::comtest::expectWrittenIdentifiers("{43C010CC-2101-40D6-8607-1314914BB79F}", "1.0", kWrittenClasses,
                                              kWrittenInterfaces);
  // The default value under the library's identifier and version is the name clients see for it.
  EXPECT_EQ(platform::comtest::classesValue("TypeLib\\{43C010CC-2101-40D6-8607-1314914BB79F}\\1.0"), "fgwSubClasser");
  // Entry 1, ISubClass, is left out because its class cannot be created.
  platform::comtest::expectCreatedAs(kWrittenClasses[0], kWrittenInterfaces[0]);
  platform::comtest::expectCreatedAs(kWrittenClasses[2], kWrittenInterfaces[2]);
}

TEST_F(TypeLibTest, TheEnumerationsHaveTheirWrittenIdentifiersAndValues) {
  // The enumerations are told apart by position, responses first and errors second, so their
  // number is checked before either is used.
  ASSERT_EQ(subclasser::kTypeLibrary.enums.size(), 2u);
  const auto& responses = subclasser::kTypeLibrary.enums[0];
  const auto& errors = subclasser::kTypeLibrary.enums[1];
  EXPECT_EQ(platform::guidToString(*responses.guid), "{576B64BD-282D-4397-A2BC-1553E4C23667}");
  EXPECT_EQ(platform::guidToString(*errors.guid), "{B2F8CE5E-C275-427C-9D5C-203AD19FF615}");
  ASSERT_EQ(responses.values.size(), 3u);
  EXPECT_EQ(std::string(responses.values[2].name), "emrPreprocess");
  EXPECT_EQ(responses.values[2].value, 2);
  ASSERT_EQ(errors.values.size(), 3u);
  EXPECT_EQ(std::string(errors.values[2].name), "eeCantCreateTimer");
  // Checking the last value catches an entry inserted or renumbered before it.
  EXPECT_EQ(errors.values[2].value, 13652);
}

// The events are reached in two ways that must agree: the default source identifier the timer
// names, and the class description, followed from the timer's class to its second interface.
TEST_F(TypeLibTest, TheTimerNamesItsEventsWithTheirHelpTexts) {
  clsTimer* timer = create<clsTimer>(CLSID_clsTimer, IID_clsTimer);
  ASSERT_NE(timer, nullptr);
  IProvideClassInfo2* info = nullptr;
  ASSERT_EQ(timer->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&info)), S_OK);
  GUID source = GUID_NULL;
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(platform::guidToString(source), kWrittenInterfaces[3].text);
  ITypeInfo* klass = nullptr;
  ASSERT_EQ(info->GetClassInfo(&klass), S_OK);
  HREFTYPE ref = 0;
  // Index 0 is the timer's own interface and index 1 its events.
  ASSERT_EQ(klass->GetRefTypeOfImplType(1, &ref), S_OK);
  ITypeInfo* events = nullptr;
  ASSERT_EQ(klass->GetRefTypeInfo(ref, &events), S_OK);
  EXPECT_EQ(documentationOf(events, MEMBERID_NIL).first, "__clsTimer");
  // The pair holds the member's name and its help text.
  EXPECT_EQ(documentationOf(events, DISPID_ThatTime), std::make_pair(std::string("ThatTime"),
                                                                   std::string("Raised when the timer fires.")));
  events->Release();
  klass->Release();
  info->Release();
  timer->Release();
}

// The description is built straight from the member table, since the component has no object of
// its own that implements this interface.
TEST_F(TypeLibTest, TheClientsInterfaceIsDescribed) {
  ITypeInfo* info = nullptr;
  ASSERT_EQ(platform::createInterfaceTypeInfo(subclasser::kISubClassTable, platform::kDualInterfaceFlags, &info), S_OK);
  EXPECT_EQ(documentationOf(info, 0x60030000),
            std::make_pair(std::string("WindowProc"), std::string("Raised whenever a message you have subclassed is sent.")));
  EXPECT_EQ(documentationOf(info, 0x40030000).first, "MsgResponse");
  // Room for the member's own name, which comes first, and its four arguments in order.
  BSTR names[5] = {};
  uint32_t count = 0;
  ASSERT_EQ(info->GetNames(0x60030000, names, 5, &count), S_OK);
  ASSERT_EQ(count, 5u);
  std::vector<std::string> written;
  for (BSTR& name : names) written.push_back(platform::comtest::take(name));
  EXPECT_EQ(written, (std::vector<std::string>{"WindowProc", "hwnd", "iMsg", "wParam", "lParam"}));
  info->Release();
}

}  // namespace
