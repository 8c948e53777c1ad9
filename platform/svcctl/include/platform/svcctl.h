#pragma once
// The service control manager as the system uses it, over systemd's manager on the system bus
// ($DBUS_SYSTEM_BUS_ADDRESS when set). A service name without a unit suffix names "<name>.service".
// Operations return Windows status codes (see Status); one manager may be shared by threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sd_bus;

namespace platform {

class ServiceManager {
 public:
  enum Status : int32_t {
    Success = 0,
    AccessDenied = 5,
    GeneralFailure = 31,
    InvalidParameter = 87,
    ServiceRequestTimeout = 1053,
    ServiceDisabled = 1058,
    ServiceDoesNotExist = 1060,
    ServiceNotActive = 1062,
    BusFailure = 1722,  // the service manager cannot be reached
  };
  enum State : uint32_t { Stopped = 1, StartPending = 2, StopPending = 3, Running = 4 };
  enum StartType : uint32_t { Boot = 0, System = 1, Automatic = 2, OnDemand = 3, Disabled = 4 };

  // One service: its unit name and the manager's object for it.
  struct Service {
    std::string unit;
    std::string path;
  };

  ~ServiceManager();
  ServiceManager(const ServiceManager&) = delete;
  ServiceManager& operator=(const ServiceManager&) = delete;

  // Connects to the service manager; null with status set when it cannot be reached.
  static std::unique_ptr<ServiceManager> open(int32_t& status);

  // ServiceDoesNotExist for a unit the manager does not know.
  int32_t openService(const std::string& name, std::unique_ptr<Service>& out);
  // Starting a running service is success.
  int32_t start(const Service& service);
  // ServiceNotActive when it is not running; state is the state after the request.
  int32_t stop(const Service& service, State& state);
  int32_t queryState(const Service& service, State& state);
  int32_t queryStartType(const Service& service, uint32_t& startType);
  // Automatic enables the unit file, OnDemand disables it, Disabled masks it; Boot and System
  // belong to drivers and give InvalidParameter.
  int32_t setStartType(const Service& service, uint32_t startType);

  // The manager's text of the last failure on this thread's last call.
  static std::string lastErrorText();

 private:
  explicit ServiceManager(sd_bus* bus) : bus_(bus) {}
  int32_t readActiveState(const Service& service, std::string& active);

  sd_bus* bus_;
  std::mutex mutex_;
};

}  // namespace platform
