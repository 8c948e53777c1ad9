/*
 * Runs the service manager against the mock bus: start and stop with their pending states, unknown
 * and invalid names, start types, and a bus that is not there. The fixture brings up the bus first
 * and then opens a manager on it. Starts and stops finish in the mock some time after the call
 * returns, so the tests poll for final states with waitFor.
 */
#include "platform/svcctl.h"

#include <fcntl.h>

#include "SystemdMockBus.h"

namespace {

using SM = platform::ServiceManager;

class ServiceManagerTest : public SystemdMockBus {
 protected:
  void SetUp() override {
    // The base class must run first, because it sets the bus address that open reads.
    SystemdMockBus::SetUp();
    // Begins as a value open never sets, so the check proves that open wrote Success.
    int32_t status = -1;
    manager = SM::open(status);
    ASSERT_EQ(status, SM::Success);
    ASSERT_TRUE(manager);
  }
  void TearDown() override {
    // Closes the manager's connection while its daemon is still alive.
    manager.reset();
    SystemdMockBus::TearDown();
  }
  std::unique_ptr<SM> manager;
};

TEST_F(ServiceManagerTest, StartsStopsAndReportsTheState) {
  // The 0.2 second delays leave a window in which StartPending and StopPending can be seen; with
  // zero delays the unit could already have settled.
  addUnit("web.service", 0.2, 0.2);
  std::unique_ptr<SM::Service> web;
  ASSERT_EQ(manager->openService("web", web), SM::Success);
  EXPECT_EQ(web->unit, "web.service");
  SM::State state{};
  ASSERT_EQ(manager->queryState(*web, state), SM::Success);
  EXPECT_EQ(state, SM::Stopped);
  EXPECT_EQ(manager->stop(*web, state), SM::ServiceNotActive);
  ASSERT_EQ(manager->start(*web), SM::Success);
  ASSERT_EQ(manager->queryState(*web, state), SM::Success);
  EXPECT_EQ(state, SM::StartPending);
  EXPECT_TRUE(waitFor([&] { return manager->queryState(*web, state) == SM::Success && state == SM::Running; }));
  EXPECT_EQ(manager->start(*web), SM::Success) << "starting a running service";
  ASSERT_EQ(manager->stop(*web, state), SM::Success);
  EXPECT_EQ(state, SM::StopPending);
  EXPECT_TRUE(waitFor([&] { return manager->queryState(*web, state) == SM::Success && state == SM::Stopped; }));
}

TEST_F(ServiceManagerTest, AnUnknownServiceDoesNotExist) {
  std::unique_ptr<SM::Service> none;
  EXPECT_EQ(manager->openService("nosuch", none), SM::ServiceDoesNotExist);
  EXPECT_FALSE(none);
  // The text holds the full unit name, which shows that the suffix was added before the lookup.
  EXPECT_NE(SM::lastErrorText().find("nosuch.service"), std::string::npos) << SM::lastErrorText();
  EXPECT_EQ(manager->openService("../etc/x", none), SM::InvalidParameter);
}

TEST_F(ServiceManagerTest, StartTypesMapToUnitFileStates) {
  addUnit("db.service", 0, 0);
  std::unique_ptr<SM::Service> db;
  ASSERT_EQ(manager->openService("db.service", db), SM::Success);
  uint32_t type = 0;
  ASSERT_EQ(manager->queryStartType(*db, type), SM::Success);
  EXPECT_EQ(type, SM::OnDemand);
  // The rows run in order on one unit, so each starts from the state the last one left. The
  // refused types at the end must still read Automatic, set by the row before them.
  struct Case {
    uint32_t set;
    int32_t status;
    uint32_t read;
  } cases[] = {{SM::Automatic, SM::Success, SM::Automatic}, {SM::Disabled, SM::Success, SM::Disabled},
               {SM::OnDemand, SM::Success, SM::OnDemand},   {SM::Disabled, SM::Success, SM::Disabled},
               {SM::Automatic, SM::Success, SM::Automatic}, {SM::Boot, SM::InvalidParameter, SM::Automatic},
               {SM::System, SM::InvalidParameter, SM::Automatic}, {7, SM::InvalidParameter, SM::Automatic}};
  for (const Case& c : cases) {
    EXPECT_EQ(manager->setStartType(*db, c.set), c.status) << c.set;
    ASSERT_EQ(manager->queryStartType(*db, type), SM::Success);
    EXPECT_EQ(type, c.read) << c.set;
  }
  // The table ended with Automatic, so the mask has to be put back before the start is tried.
  ASSERT_EQ(manager->setStartType(*db, SM::Disabled), SM::Success);
  EXPECT_EQ(manager->start(*db), SM::ServiceDisabled) << "a masked unit does not start";
}

TEST(ServiceManagerNoBus, AnUnreachableManagerFailsToOpen) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/fg-bus", 1);
  // Starts as Success, so the check in the else branch shows that open reported the failure.
  int32_t status = 0;
  auto manager = SM::open(status);
  // Removed before the checks, so later tests in this process do not inherit the dead address.
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // sd-bus connects lazily: either the open or the first call fails.
  if (manager) {
    std::unique_ptr<SM::Service> service;
    EXPECT_EQ(manager->openService("web", service), SM::BusFailure);
  } else {
    EXPECT_EQ(status, SM::BusFailure);
  }
}

}  // namespace
