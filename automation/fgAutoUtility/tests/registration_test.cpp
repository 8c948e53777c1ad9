// Registration of the utility server: each class's keys with its description, threading model
// and "Programmable" subkey as its table says; the type library; unregistration.
#include <filesystem>
#include <string>

#include "UtilityTestSupport.h"
#include "platform/registry.h"

namespace fgautoutility {
namespace {

using platform::Registry;
constexpr auto kHKCR = Registry::Hive::ClassesRoot;

using platform::comtest::classesValue;
using platform::comtest::classKey;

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

using RegistrationTest = UtilityServerTest;

TEST_F(RegistrationTest, EveryClassHasItsKeys) {
  for (const auto& entry : kClasses) {
    SCOPED_TRACE(entry.description);
    expectClassKeys(*entry.clsid, entry.description, entry.threading, entry.programmable);
    EXPECT_EQ(classesValue(classKey(*entry.clsid), "ProgID"), "<missing>");
  }
  EXPECT_EQ(classesValue("TypeLib\\" + platform::guidToString(LIBID_FGAUTOUTILITYLib) + "\\1.0"),
            "fgAutoUtility 1.0 Type Library");
  EXPECT_EQ(classesValue("Interface\\" + platform::guidToString(IID_IFolderWatcher)), "IFolderWatcher");
  // A class the server does not serve.
  const CLSID unused = {0x1C937DB6, 0xAE61, 0x4016, {0xBF, 0xF0, 0x63, 0x8C, 0xE0, 0x75, 0xDB, 0x6F}};
  ComPtr<IUnknown> none;
  EXPECT_NE(CoCreateInstance(unused, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(none.put())),
            S_OK);
}

TEST_F(RegistrationTest, UnregistrationRemovesTheClassKeys) {
  ASSERT_EQ(regsvr("-u"), 0);
  for (const auto& entry : kClasses) EXPECT_NE(Registry::keyExists(kHKCR, classKey(*entry.clsid)), Registry::Success);
  EXPECT_EQ(Registry::keyExists(kHKCR, "CLSID"), Registry::Success);
}

}  // namespace
}  // namespace fgautoutility
