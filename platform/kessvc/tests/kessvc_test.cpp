/*
 * Checks how the services start and end, which is one state for the whole process. A start takes a
 * list of items closed by itemEnd, keeps their values for serviceItem and is counted, so it takes
 * as many ends to stop. Each test ends what it starts, because a start left over would change the
 * results of the tests after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kessvc.h"

using namespace platform::kessvc;

namespace {

const Item kItems[] = {{itemProduct, "Tablon"},
                       {itemProgramsFolder, "/opt/fg/programs/"},
                       {itemLogName, "ServicesL"},
                       {itemIniFile, "/opt/fg/programs/Demo.ini"},
                       {itemEnd, nullptr}};

TEST(Kessvc, StartsAndEndsWithItsItems) {
  ASSERT_EQ(servicesProcessInitialize(kItems), ok);
  EXPECT_TRUE(servicesStarted());
  EXPECT_EQ(serviceItem(itemProgramsFolder), "/opt/fg/programs/");
  EXPECT_EQ(serviceItem(itemLogName), "ServicesL");
  EXPECT_EQ(servicesProcessTerminate(0), ok);
  EXPECT_FALSE(servicesStarted());
  EXPECT_EQ(serviceItem(itemProduct), "");
  EXPECT_EQ(servicesProcessTerminate(0), 1) << "not started";
}

TEST(Kessvc, CountsStartsWithTheSameItems) {
  ASSERT_EQ(servicesProcessInitialize(kItems), ok);
  ASSERT_EQ(servicesProcessInitialize(kItems), ok);
  // This list is complete, so it is refused only because its values differ from those of the
  // running start.
  const Item other[] = {{itemProduct, "Other"}, {itemIniFile, "/x.ini"}, {itemEnd, nullptr}};
  EXPECT_EQ(servicesProcessInitialize(other), alreadyStarted);
  EXPECT_EQ(servicesProcessTerminate(0), ok);
  EXPECT_TRUE(servicesStarted());
  EXPECT_EQ(servicesProcessTerminate(0), ok);
  EXPECT_FALSE(servicesStarted());
}

TEST(Kessvc, RefusesIncompleteItemLists) {
  EXPECT_EQ(servicesProcessInitialize(nullptr), badItemList);
  const Item noIni[] = {{itemProduct, "Tablon"}, {itemEnd, nullptr}};
  EXPECT_EQ(servicesProcessInitialize(noIni), badItemList);
  // An item that is present with a null value counts as missing.
  const Item nullValue[] = {{itemProduct, "Tablon"}, {itemIniFile, nullptr}, {itemEnd, nullptr}};
  EXPECT_EQ(servicesProcessInitialize(nullValue), badItemList);
  EXPECT_FALSE(servicesStarted());
}

TEST(Kessvc, InjectedFailureHitsOneStartOnly) {
  injectInitializeFailure(-7);
  EXPECT_EQ(servicesProcessInitialize(kItems), -7);
  EXPECT_FALSE(servicesStarted());
  EXPECT_EQ(servicesProcessInitialize(kItems), ok);
  EXPECT_EQ(servicesProcessTerminate(0), ok);
}

TEST(Kessvc, WindowsFolderIsASetting) {
  // The value given replaces any existing one, and its trailing slashes are dropped.
  setenv("FIELDGATE_WINDOWS_DIR", "/tmp/fg-windows//", 1);
  EXPECT_EQ(windowsFolder(), "/tmp/fg-windows");
  unsetenv("FIELDGATE_WINDOWS_DIR");
  const std::string fallback = windowsFolder();
  // The ending "/../windows" is 11 characters long; what comes before it depends on the
  // installation.
  EXPECT_EQ(fallback.substr(fallback.size() - 11), "/../windows") << fallback;
}

}  // namespace
