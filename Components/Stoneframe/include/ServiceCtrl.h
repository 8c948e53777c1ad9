#pragma once
// Control of one system service, named when the object is made: start and wait until it runs,
// stop and wait until it has stopped, read and change its start type, read its state. All objects
// of a process share the service manager's connections and, per service name, the service
// handles. Failures raise an ExGeneric whose text names the failed call.
#include <cstdint>
#include <string>

class ServiceNtfy;

class ServiceCtrl {
 public:
  enum State : uint32_t {
    stopped = 1, startPending = 2, stopPending = 3, running = 4, continuePending = 5, pausePending = 6, paused = 7
  };
  enum StartType : uint32_t { boot = 0, system = 1, automatic = 2, onDemand = 3, disabled = 4 };

  explicit ServiceCtrl(const char* serviceName);
  ServiceCtrl(const ServiceCtrl&) = delete;
  ServiceCtrl& operator=(const ServiceCtrl&) = delete;
  ~ServiceCtrl();

  // Waits at most 61 seconds; whether the service then runs tells getStatus.
  void start(ServiceNtfy* notify);
  // seconds 0 does not wait, a positive value waits at most seconds + 1 seconds, a negative one
  // until the service has stopped.
  void stop(int32_t seconds, ServiceNtfy* notify);
  void setStartType(uint32_t startType);
  uint32_t getStartType();
  uint32_t getStatus();

 private:
  enum Table { fullAccess = 0, readAccess = 1 };
  void* getServiceHandle(Table table);
  void releaseServiceHandle(Table table) noexcept;

  std::string serviceName;
  bool holds[2] = {false, false};
};
