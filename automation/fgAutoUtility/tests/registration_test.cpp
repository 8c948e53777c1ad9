// Registration of the utility server: each class's keys with its description, threading model
// and "Programmable" subkey as its table says; the type library; unregistration.
#include <filesystem>
#include <string>
#include <vector>

#include "UtilityTestSupport.h"
#include "platform/registry.h"

namespace fgautoutility {
namespace {

using platform::Registry;
// Compares what the server's registration leaves under the classes root with tables written out by
// hand. One table drives the checks that each class's keys are present and, after unregistering,
// gone; two lists of identifiers are paired by index to create each class and ask for its
// interface. The identifiers are repeated as text on purpose: a changed constant then no longer
// matches.
constexpr auto kHKCR = Registry::Hive::ClassesRoot;

using platform::comtest::classesValue;
using platform::comtest::classKey;

// Both the registration and the unregistration test walk this table, so one new row covers a class
// in both.
const struct {
  const CLSID* clsid;
  const char* description;
  const char* threading;
  bool programmable;
} kClasses[] = {
    {&CLSID_FAUtility, "FAUtility Class", "Apartment", false},
    {&CLSID_ObjectVector, "ObjectVector Class", "Apartment", true},
    {&CLSID_FAVersionInfo, "Fieldgate Version Info Class", "Apartment", true},
    {&CLSID_ComDlg, "Common Dialog Class", "Apartment", false},
    {&CLSID_FolderWatcher, "FolderWatcher Class", "Free", true},
};

// The identifiers as the utility server's interface documents write them out, class by class.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenClasses = {
    {"FAUtility", "{AD02B1B2-0BD4-41F8-987F-DA6BC500F278}"},
    {"ObjectVector", "{12BE414B-73D8-457B-87DE-B2709B8DA7EF}"},
    {"FAVersionInfo", "{9C42E3B0-D42A-4D16-B864-F13AD2A1E559}"},
    {"ComDlg", "{BD8BA908-B6AA-4E10-9AEB-524A9725F611}"},
    {"FolderWatcher", "{1A00680E-F793-44A2-A113-6D5A8EF2FD70}"},
};
// The first five stand in the same order as the classes above, because the creation test pairs
// them by index. The sixth, the event interface, has no class of its own and stays outside that
// loop.
const std::vector<platform::comtest::WrittenIdentifier> kWrittenInterfaces = {
    {"IFAUtility", "{978FCB02-096B-4974-8CEE-DD74D6E59292}"},
    {"IObjectVector", "{E43DF85F-B570-4D7C-B043-5393897C43A0}"},
    {"IFAVersionInfo", "{FD41E6D7-8D6C-44A8-A106-AA9C4AAE4F95}"},
    {"IComDlg", "{EE371964-1F73-4ECF-BA78-B4EF5D07AC9E}"},
    {"IFolderWatcher", "{FC9D95F6-D33C-43F3-8A0C-12B31D119B71}"},
    {"IFolderWatcherEvents", "{FF7BB0B9-F6D4-4B71-9EB3-D9F915338F1F}"},
};

using RegistrationTest = UtilityServerTest;

TEST_F(RegistrationTest, EveryClassHasItsKeys) {
  for (const auto& entry : kClasses) {
    SCOPED_TRACE(entry.description);
    expectClassKeys(*entry.clsid, entry.description, entry.threading, entry.programmable);
    // "<missing>" is the answer for an absent value: these classes have no ProgID and are found by
    // identifier alone.
    EXPECT_EQ(classesValue(classKey(*entry.clsid), "ProgID"), "<missing>");
  }
  EXPECT_EQ(classesValue("TypeLib\\" + platform::guidToString(LIBID_FGAUTOUTILITYLib) + "\\1.0"),
            "fgAutoUtility 1.0 Type Library");
  EXPECT_EQ(classesValue("Interface\\" + platform::guidToString(IID_IFolderWatcher)), "IFolderWatcher");
  // A class the server does not serve.
  const CLSID unused = {0x1C937DB6, 0xAE61, 0x4016, {0xBF, 0xF0, 0x63, 0x8C, 0xE0, 0x75, 0xDB, 0x6F}};
  ComPtr<IUnknown> none;
  // Only failure is required; the exact code is left open.
  EXPECT_NE(CoCreateInstance(unused, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(none.put())),
            S_OK);
}

TEST_F(RegistrationTest, StringResource100IsTheProjectName) { EXPECT_EQ(resourceString(100), "FgAutoUtility"); }

TEST_F(RegistrationTest, IdentifiersAreTheWrittenOnes) {
  platform::comtest::expectWrittenIdentifiers("{194529E5-6253-4ACA-8A22-32F79389EA97}", "1.0", kWrittenClasses, kWrittenInterfaces);
  // Every class has a factory: each answers its interface under the written identifiers.
  for (size_t i = 0; i < 5; ++i)
    platform::comtest::expectCreatedAs(kWrittenClasses[i], kWrittenInterfaces[i]);
}

TEST_F(RegistrationTest, UnregistrationRemovesTheClassKeys) {
  ASSERT_EQ(regsvr("-u"), 0);
  for (const auto& entry : kClasses) EXPECT_NE(Registry::keyExists(kHKCR, classKey(*entry.clsid)), Registry::Success);
  // The shared parent key has to survive, since unregistering may remove the server's own subkeys
  // but not the branch other classes live under.
  EXPECT_EQ(Registry::keyExists(kHKCR, "CLSID"), Registry::Success);
}

}  // namespace
}  // namespace fgautoutility
