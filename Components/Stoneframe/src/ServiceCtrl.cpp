/*
 * Starts, stops, configures and queries a named service through the platform's service manager.
 * Objects share one manager connection per access kind, and one handle per service within each
 * kind. getServiceHandle takes a handle on first need and the destructor gives it back; the last
 * object of all closes the connections. After their request, start and stop poll the state step by
 * step and tell the notify object. Failed requests are raised, but a failed poll just ends the
 * wait.
 */
#include "ServiceCtrl.h"

#include <strings.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "SFRaise.h"
#include "ServiceCtrlWait.h"
#include "ServiceNtfy.h"
#include "TFGuard.h"
#include "TFMutex.h"
#include "platform/svcctl.h"

namespace {

using platform::ServiceManager;
constexpr const char* kSource = "ServiceCtrl";
constexpr uint32_t kOwnProcess = 0x10;
constexpr uint32_t kAcceptStop = 0x1;

std::atomic<int64_t> stepMs{1000};

struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// The service handles of one access kind, per service name without regard to case.
class ServiceHandleTable {
 public:
  struct Entry {
    int32_t useCount = 0;
    std::unique_ptr<ServiceManager::Service> handle;
  };
  TFMutex mutex{false};
  std::map<std::string, Entry, NoCase> entries;

  // Callers already hold the mutex, so it must admit the same thread twice. They must keep holding
  // it while they use the entry, because remove would destroy it.
  Entry& lookUp(const std::string& name) {
    TFGuard hold(mutex);
    return entries[name];
  }
  void remove(const std::string& name) {
    TFGuard hold(mutex);
    entries.erase(name);
  }
};

// Process-wide: the manager connections of both kinds, the object counter and the two tables.
// They live to the end of the process.
struct Shared {
  std::mutex managerMutex;
  std::unique_ptr<ServiceManager> managers[2];
  int32_t objects = 0;
  ServiceHandleTable tables[2];
};

Shared& shared() {
  // Never deleted, so a ServiceCtrl destroyed during process exit still finds it.
  static Shared* instance = new Shared;
  return *instance;
}

// Opens the connection on first use; after a failure the slot stays empty and the next call tries
// again. The reference holds only while some ServiceCtrl exists.
ServiceManager& managerOf(int table) {
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.managerMutex);
  if (!s.managers[table]) {
    int32_t status = 0;
    s.managers[table] = ServiceManager::open(status);
    if (!s.managers[table]) sfraise::generic("OpenSCManager", status, kSource, table == 0 ? 348 : 365);
  }
  return *s.managers[table];
}

SERVICE_STATUS statusOf(ServiceManager::State state) {
  SERVICE_STATUS status{};
  status.dwServiceType = kOwnProcess;
  status.dwCurrentState = state;
  status.dwControlsAccepted = state == ServiceManager::Running ? kAcceptStop : 0;
  return status;
}

void waitOneStep() { std::this_thread::sleep_for(sfservicectrl::waitStep()); }

}  // namespace

namespace sfservicectrl {

std::chrono::milliseconds waitStep() { return std::chrono::milliseconds(stepMs.load()); }
void setWaitStep(std::chrono::milliseconds step) { stepMs = step.count(); }

}  // namespace sfservicectrl

ServiceCtrl::ServiceCtrl(const char* name) : serviceName(name ? name : "") {
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.managerMutex);
  ++s.objects;
}

// Each object holds at most one use of each table's handle, taken on its first need and given
// back once, here: the handle closes when the last object of that service goes.
void* ServiceCtrl::getServiceHandle(Table table) {
  ServiceHandleTable& handles = shared().tables[table];
  TFGuard hold(handles.mutex);
  ServiceHandleTable::Entry& entry = handles.lookUp(serviceName);
  // When opening fails, the entry stays without a handle, so the next call tries again.
  if (entry.useCount == 0 || !entry.handle) {
    ServiceManager& manager = managerOf(table);
    std::unique_ptr<ServiceManager::Service> service;
    int32_t status = manager.openService(serviceName, service);
    if (status != ServiceManager::Success) sfraise::generic("OpenService", status, kSource, table == 0 ? 312 : 286);
    entry.handle = std::move(service);
  }
  // Repeated calls by one object count once, to match the single release in the destructor.
  if (!holds[table]) {
    ++entry.useCount;
    holds[table] = true;
  }
  return entry.handle.get();
}

// Runs in the destructor, so exceptions end here. With two users the count drops to 1 and the
// handle stays open; the last user removes the entry, which closes it.
void ServiceCtrl::releaseServiceHandle(Table table) noexcept {
  if (!holds[table]) return;
  holds[table] = false;
  try {
    ServiceHandleTable& handles = shared().tables[table];
    TFGuard hold(handles.mutex);
    ServiceHandleTable::Entry& entry = handles.lookUp(serviceName);
    if (entry.useCount >= 2) {
      --entry.useCount;
      return;
    }
    handles.remove(serviceName);
  } catch (...) {
  }
}

ServiceCtrl::~ServiceCtrl() {
  // Handles go back before the connections they were opened through can be closed.
  releaseServiceHandle(fullAccess);
  releaseServiceHandle(readAccess);
  Shared& s = shared();
  std::lock_guard<std::mutex> hold(s.managerMutex);
  if (--s.objects <= 0) {
    s.managers[0].reset();
    s.managers[1].reset();
    s.objects = 0;
  }
}

void ServiceCtrl::start(ServiceNtfy* notify) {
  auto* service = static_cast<ServiceManager::Service*>(getServiceHandle(fullAccess));
  ServiceManager& manager = managerOf(fullAccess);
  int32_t status = manager.start(*service);
  if (status != ServiceManager::Success) sfraise::generic("StartService", status, kSource, 149);
  ServiceManager::State state{};
  // The start request has already succeeded, so a failed query ends the wait without an error.
  if (manager.queryState(*service, state) != ServiceManager::Success) return;
  for (int n = 0; state != ServiceManager::Running; ++n) {
    // Gives up after 61 steps, about a minute at the default step. A normal return is therefore no
    // proof that the service runs; getStatus tells.
    if (n > 60) return;
    SERVICE_STATUS current = statusOf(state);
    if (notify) notify->starting(&current);
    waitOneStep();
    if (manager.queryState(*service, state) != ServiceManager::Success) return;
  }
}

void ServiceCtrl::stop(int32_t seconds, ServiceNtfy* notify) {
  auto* service = static_cast<ServiceManager::Service*>(getServiceHandle(fullAccess));
  ServiceManager& manager = managerOf(fullAccess);
  ServiceManager::State state{};
  int32_t status = manager.stop(*service, state);
  // A service that is not active counts as stopped.
  if (status == ServiceManager::ServiceNotActive) return;
  if (status != ServiceManager::Success) sfraise::generic("ControlService", status, kSource, 181);
  for (int32_t n = 0;;) {
    // 0 returns right after the request, and a negative number waits without limit until the
    // service has stopped.
    if (seconds == 0 || state == ServiceManager::Stopped) return;
    if (seconds > 0) {
      // A positive number allows one step more than it says: with 2, n passes 0, 1 and 2, giving
      // three waits. The time limit thus depends on the wait step, 1000 ms by default.
      if (n > seconds) return;
      ++n;
    }
    SERVICE_STATUS current = statusOf(state);
    if (notify) notify->stopping(&current);
    waitOneStep();
    if (manager.queryState(*service, state) != ServiceManager::Success) return;
  }
}

void ServiceCtrl::setStartType(uint32_t startType) {
  ServiceManager& manager = managerOf(fullAccess);
  auto* service = static_cast<ServiceManager::Service*>(getServiceHandle(fullAccess));
  // The service manager keeps unit files consistent itself: there is no database lock to take.
  int32_t status = manager.setStartType(*service, startType);
  if (status != ServiceManager::Success) sfraise::generic("ChangeServiceConfig", status, kSource, 226);
}

uint32_t ServiceCtrl::getStartType() {
  // Queries use the read table, so they neither open nor hold the full access handle.
  auto* service = static_cast<ServiceManager::Service*>(getServiceHandle(readAccess));
  uint32_t startType = 0;
  int32_t status = managerOf(readAccess).queryStartType(*service, startType);
  if (status != ServiceManager::Success) sfraise::generic("QueryServiceConfig", status, kSource, 245);
  return startType;
}

uint32_t ServiceCtrl::getStatus() {
  auto* service = static_cast<ServiceManager::Service*>(getServiceHandle(readAccess));
  ServiceManager::State state{};
  int32_t status = managerOf(readAccess).queryState(*service, state);
  if (status != ServiceManager::Success) sfraise::generic("QueryServiceStatus", status, kSource, 262);
  // The result is the manager's state number as it is, asked afresh on each call.
  return state;
}
