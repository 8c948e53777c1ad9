/*
 * These tests drive ServiceCtrl objects against units registered with addUnit on a mock systemd
 * bus and compare the states, notifications and raised texts that come back. The fixture shortens
 * the wait step before each test and puts it back afterwards, so waits that run to their limit
 * stay short. Counting objects are handed to start and stop to record how often a wait calls back
 * and with which state. Failures arrive as ExGeneric pointers, which raisedText turns into
 * comparable text. The last test runs without the mock bus, because it needs a bus address that
 * leads nowhere.
 */
#include "ServiceCtrl.h"

#include <chrono>

#include "ExGeneric.h"
#include "ServiceCtrlWait.h"
#include "ServiceNtfy.h"
#include "SystemdMockBus.h"

namespace {

// Keeps the count per kind of callback and the state seen last, so a test can tell that a wait
// happened and which pending state it passed through. Counts are not reset, so a test that expects
// zero takes a fresh object.
class Counting : public ServiceNtfy {
 public:
  bool starting(SERVICE_STATUS* status) override {
    ++starts;
    lastState = status->dwCurrentState;
    return true;
  }
  bool stopping(SERVICE_STATUS* status) override {
    ++stops;
    lastState = status->dwCurrentState;
    return true;
  }
  int starts = 0;
  int stops = 0;
  uint32_t lastState = 0;
};

class ServiceControl : public SystemdMockBus {
 protected:
  void SetUp() override {
    SystemdMockBus::SetUp();
    sfservicectrl::setWaitStep(std::chrono::milliseconds(50));
  }
  void TearDown() override {
    // The step is set through a free function and outlives the fixture object, so it has to be put
    // back for later tests.
    sfservicectrl::setWaitStep(std::chrono::milliseconds(1000));
    SystemdMockBus::TearDown();
  }
  // Runs the call and gives the text of the ExGeneric it raises, or an empty string if nothing is
  // raised. The exception comes as a pointer that the catcher must delete, so the text and the log
  // string are copied out first; lastLog keeps its old value when there is no raise.
  template <typename Call>
  std::string raisedText(Call call) {
    try {
      call();
    } catch (ExGeneric* e) {
      std::string text = e->text;
      lastLog = e->getLogString();
      delete e;
      return text;
    }
    return "";
  }
  std::string lastLog;
};

TEST_F(ServiceControl, StartAndStopWaitWithNotifications) {
  addUnit("web.service", 0.3, 0.3);
  ServiceCtrl web("web");
  Counting heard;
  EXPECT_EQ(web.getStatus(), ServiceCtrl::stopped);
  web.start(&heard);
  EXPECT_EQ(web.getStatus(), ServiceCtrl::running);
  EXPECT_GE(heard.starts, 1);
  EXPECT_EQ(heard.lastState, ServiceCtrl::startPending);

  Counting again;
  web.start(&again);
  EXPECT_EQ(again.starts, 0) << "a running service is not waited for";

  web.stop(-1, &heard);
  EXPECT_EQ(web.getStatus(), ServiceCtrl::stopped);
  EXPECT_GE(heard.stops, 1);
  EXPECT_EQ(heard.lastState, ServiceCtrl::stopPending);
  Counting quiet;
  web.stop(5, &quiet);
  EXPECT_EQ(quiet.stops, 0) << "stopping a stopped service raises nothing and waits for nothing";
}

TEST_F(ServiceControl, StopWithZeroSecondsDoesNotWaitAndALimitIsKept) {
  addUnit("slow.service", 0, 30);
  ServiceCtrl slow("slow.service");
  slow.start(nullptr);
  // The test must see the service running before it asks for the stop, so it polls the state
  // instead of relying on start without a listener.
  ASSERT_TRUE(waitFor([&] { return slow.getStatus() == ServiceCtrl::running; }));
  Counting heard;
  // Zero seconds means ask and return: no callback comes, and the service is still on its way down
  // when the state is read.
  slow.stop(0, &heard);
  EXPECT_EQ(heard.stops, 0);
  EXPECT_EQ(slow.getStatus(), ServiceCtrl::stopPending);
}

TEST_F(ServiceControl, AServiceThatNeverRunsEndsTheWaitQuietly) {
  addUnit("stuck.service", -1, 0);
  ServiceCtrl stuck("stuck");
  Counting heard;
  stuck.start(&heard);
  // The wait gives up after 61 callbacks without raising, so a caller that needs a running service
  // has to check the state itself.
  EXPECT_EQ(heard.starts, 61);
  EXPECT_EQ(stuck.getStatus(), ServiceCtrl::startPending) << "the caller learns the outcome from the state";
}

TEST_F(ServiceControl, AStopWithALimitNotifiesLimitPlusOneTimes) {
  addUnit("lingering.service", 0, 30);
  ServiceCtrl lingering("lingering");
  lingering.start(nullptr);
  Counting heard;
  lingering.stop(2, &heard);
  // A limit of 2 gives 3 callbacks, since the count is the limit plus one.
  EXPECT_EQ(heard.stops, 3);
}

// Both getStatus and start open the service on demand and raise the same text, so only the number
// in the log (286 or 312) tells which of them failed. One object is used throughout to show that a
// failed opening is not remembered.
TEST_F(ServiceControl, AnUnknownServiceRaisesOpenService) {
  ServiceCtrl none("nosuch");
  EXPECT_EQ(raisedText([&] { none.getStatus(); }), "OpenService");
  EXPECT_NE(lastLog.find("Error: 1060, Generic;"), std::string::npos) << lastLog;
  EXPECT_NE(lastLog.find("File Name: ServiceCtrl; Line#:286; Desc.:OpenService"), std::string::npos) << lastLog;
  EXPECT_EQ(raisedText([&] { none.start(nullptr); }), "OpenService");
  EXPECT_NE(lastLog.find("Line#:312;"), std::string::npos) << lastLog;
  addUnit("nosuch.service", 0, 0);
  EXPECT_EQ(none.getStatus(), ServiceCtrl::stopped) << "a failed opening is tried again";
}

TEST_F(ServiceControl, StartTypes) {
  addUnit("db.service", 0, 0);
  ServiceCtrl db("db");
  EXPECT_EQ(db.getStartType(), ServiceCtrl::onDemand);
  db.setStartType(ServiceCtrl::automatic);
  EXPECT_EQ(db.getStartType(), ServiceCtrl::automatic);
  db.setStartType(ServiceCtrl::disabled);
  EXPECT_EQ(db.getStartType(), ServiceCtrl::disabled);
  // A disabled service refuses to start, and boot is refused as a start type. Neither failure
  // spoils the object, as the change to onDemand afterwards shows.
  EXPECT_EQ(raisedText([&] { db.start(nullptr); }), "StartService");
  EXPECT_EQ(raisedText([&] { db.setStartType(ServiceCtrl::boot); }), "ChangeServiceConfig");
  db.setStartType(ServiceCtrl::onDemand);
  EXPECT_EQ(db.getStartType(), ServiceCtrl::onDemand);
}

// loadCalls tells how many handles were really opened. Names that differ only in case share one
// handle, which stays open until the last object that used it is gone.
TEST_F(ServiceControl, ObjectsShareOneHandlePerNameAndReleaseItOnce) {
  addUnit("Browser.service", 0, 0);
  {
    ServiceCtrl first("Browser");
    ServiceCtrl second("BROWSER");
    EXPECT_EQ(first.getStatus(), ServiceCtrl::stopped);
    EXPECT_EQ(second.getStatus(), ServiceCtrl::stopped);
    EXPECT_EQ(first.getStatus(), ServiceCtrl::stopped);
    EXPECT_EQ(loadCalls(), 1) << "one handle for both names";
    {
      // This object never asks for anything, so it holds no use of the shared handle; its
      // destruction must not lower the count the other two depend on.
      ServiceCtrl idle("browser");
    }
    EXPECT_EQ(second.getStatus(), ServiceCtrl::stopped) << "an idle object took no use away";
    EXPECT_EQ(loadCalls(), 1);
  }
  ServiceCtrl later("Browser");
  EXPECT_EQ(later.getStatus(), ServiceCtrl::stopped);
  EXPECT_EQ(loadCalls(), 2) << "the last object closed the handle";
}

TEST(ServiceControlNoBus, AnUnreachableManagerRaises) {
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/fg-bus", 1);
  ServiceCtrl web("web");
  std::string text;
  try {
    web.getStatus();
  } catch (ExGeneric* e) {
    text = e->text;
    delete e;
  }
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  // Either text is accepted, because the failure may show up while connecting or only at the first
  // request.
  EXPECT_TRUE(text == "OpenSCManager" || text == "OpenService") << text;
}

}  // namespace
