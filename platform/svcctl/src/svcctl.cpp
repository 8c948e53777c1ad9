/*
 * Carries out service control requests as blocking D-Bus calls to systemd and turns the outcome
 * into Windows status codes. A caller opens the manager, gets a Service from openService, and
 * passes it to the other operations, which address the unit by name for manager methods and by
 * object path for properties. The operations share one bus connection, so each holds mutex_ for
 * its whole exchange. Failed calls go through statusOf, which also leaves the text that
 * lastErrorText returns.
 */
#include "platform/svcctl.h"

#include <systemd/sd-bus.h>

#include <cstring>

namespace platform {

namespace {

constexpr const char* kDestination = "org.freedesktop.systemd1";
constexpr const char* kManagerPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
constexpr const char* kUnit = "org.freedesktop.systemd1.Unit";

// Per thread, so that threads sharing one manager each read the text of their own failure.
thread_local std::string lastText;

// Frees what sd-bus handed out, on every way out.
struct BusError {
  // Starts zeroed, which sd-bus takes as "no error" and which can be freed even when no call
  // filled it.
  sd_bus_error error{};
  ~BusError() { sd_bus_error_free(&error); }
};
struct Reply {
  sd_bus_message* message = nullptr;
  ~Reply() { sd_bus_message_unref(message); }
};

// Copies the message into lastText, because the caller's BusError frees the original on return. A
// failure without a D-Bus error name, such as a reply that cannot be read, has just the negative
// errno in result and becomes BusFailure.
int32_t statusOf(int result, const sd_bus_error& error) {
  lastText = error.message ? error.message : std::strerror(-result);
  if (!error.name) return ServiceManager::BusFailure;
  struct Mapping {
    const char* name;
    int32_t status;
  };
  static const Mapping mappings[] = {
      {"org.freedesktop.systemd1.NoSuchUnit", ServiceManager::ServiceDoesNotExist},
      {"org.freedesktop.DBus.Error.FileNotFound", ServiceManager::ServiceDoesNotExist},
      {"org.freedesktop.systemd1.UnitMasked", ServiceManager::ServiceDisabled},
      {"org.freedesktop.DBus.Error.AccessDenied", ServiceManager::AccessDenied},
      {"org.freedesktop.DBus.Error.InteractiveAuthorizationRequired", ServiceManager::AccessDenied},
      {"org.freedesktop.DBus.Error.NoReply", ServiceManager::ServiceRequestTimeout},
      {"org.freedesktop.DBus.Error.Timeout", ServiceManager::ServiceRequestTimeout},
      {"org.freedesktop.DBus.Error.ServiceUnknown", ServiceManager::BusFailure},
      {"org.freedesktop.DBus.Error.NameHasNoOwner", ServiceManager::BusFailure},
  };
  for (const Mapping& mapping : mappings)
    if (std::strcmp(error.name, mapping.name) == 0) return mapping.status;
  // The peer did answer with an error, but one with no closer Windows equivalent in the table.
  return ServiceManager::GeneralFailure;
}

// Any dot counts as the start of a suffix: "web" becomes "web.service", and "db.service" stays as
// it is.
std::string unitName(const std::string& name) {
  return name.find('.') == std::string::npos ? name + ".service" : name;
}

}  // namespace

ServiceManager::~ServiceManager() { sd_bus_flush_close_unref(bus_); }

std::unique_ptr<ServiceManager> ServiceManager::open(int32_t& status) {
  sd_bus* bus = nullptr;
  int result = sd_bus_open_system(&bus);
  if (result < 0) {
    lastText = std::strerror(-result);
    status = BusFailure;
    return nullptr;
  }
  status = Success;
  // The new manager owns the connection from here and closes it in its destructor. The constructor
  // is private, so make_unique cannot be used.
  return std::unique_ptr<ServiceManager>(new ServiceManager(bus));
}

std::string ServiceManager::lastErrorText() { return lastText; }

int32_t ServiceManager::openService(const std::string& name, std::unique_ptr<Service>& out) {
  // Refused before the bus is touched: an empty name would turn into ".service", and a unit name
  // holds no slash.
  if (name.empty() || name.find('/') != std::string::npos) return InvalidParameter;
  std::lock_guard<std::mutex> hold(mutex_);
  // Handed to out at the very end, so a failure leaves the caller's pointer unchanged.
  auto service = std::make_unique<Service>();
  service->unit = unitName(name);
  BusError error;
  Reply reply;
  // LoadUnit rather than GetUnit, since the latter finds just units already in memory and a
  // stopped service may not be loaded.
  int result = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "LoadUnit", &error.error,
                                  &reply.message, "s", service->unit.c_str());
  if (result < 0) return statusOf(result, error.error);
  const char* path = nullptr;
  result = sd_bus_message_read(reply.message, "o", &path);
  if (result < 0) return statusOf(result, error.error);
  // The path read from the reply points into that message, so it is copied before Reply releases
  // it.
  service->path = path;
  char* loadState = nullptr;
  // LoadUnit can succeed for a name that has no unit file; such an object has the load state
  // "not-found", so the call's result alone does not prove that the service exists.
  result = sd_bus_get_property_string(bus_, kDestination, path, kUnit, "LoadState", &error.error, &loadState);
  if (result < 0) return statusOf(result, error.error);
  bool missing = std::strcmp(loadState, "not-found") == 0;
  // sd-bus allocates the property string for the caller, who has to free it.
  std::free(loadState);
  if (missing) {
    lastText = "Unit " + service->unit + " not found.";
    return ServiceDoesNotExist;
  }
  out = std::move(service);
  return Success;
}

// The caller must already hold mutex_; the mutex is not recursive, so locking here would deadlock
// stop and queryState.
int32_t ServiceManager::readActiveState(const Service& service, std::string& active) {
  BusError error;
  char* text = nullptr;
  int result =
      sd_bus_get_property_string(bus_, kDestination, service.path.c_str(), kUnit, "ActiveState", &error.error, &text);
  if (result < 0) return statusOf(result, error.error);
  active = text;
  std::free(text);
  return Success;
}

namespace {

ServiceManager::State stateOf(const std::string& active) {
  // A reloading service is still serving, so it counts as running.
  if (active == "active" || active == "reloading") return ServiceManager::Running;
  if (active == "activating") return ServiceManager::StartPending;
  if (active == "deactivating") return ServiceManager::StopPending;
  // Covers "inactive" and "failed" alike: a crashed service is reported as stopped.
  return ServiceManager::Stopped;
}

}  // namespace

int32_t ServiceManager::start(const Service& service) {
  std::lock_guard<std::mutex> hold(mutex_);
  BusError error;
  Reply reply;
  // The reply comes once the start job is queued, not once the unit is up, so callers poll
  // queryState for Running. "replace" lets this job displace a conflicting one already queued.
  // Starting an active unit succeeds too.
  int result = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "StartUnit", &error.error,
                                  &reply.message, "ss", service.unit.c_str(), "replace");
  return result < 0 ? statusOf(result, error.error) : Success;
}

int32_t ServiceManager::stop(const Service& service, State& state) {
  // One lock spans the check, the request and the second reading, so another thread using this
  // manager cannot slip a start in between.
  std::lock_guard<std::mutex> hold(mutex_);
  std::string active;
  int32_t status = readActiveState(service, active);
  if (status != Success) return status;
  state = stateOf(active);
  // systemd accepts a stop for an inactive unit, so the ServiceNotActive answer has to come from
  // this check.
  if (state == Stopped) {
    lastText = "The service has not been started.";
    return ServiceNotActive;
  }
  BusError error;
  Reply reply;
  int result = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "StopUnit", &error.error,
                                  &reply.message, "ss", service.unit.c_str(), "replace");
  if (result < 0) return statusOf(result, error.error);
  // StopUnit also answers when its job is queued, so a unit that takes time to stop usually reads
  // as StopPending here.
  status = readActiveState(service, active);
  if (status == Success) state = stateOf(active);
  return Success;
}

int32_t ServiceManager::queryState(const Service& service, State& state) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::string active;
  int32_t status = readActiveState(service, active);
  if (status == Success) state = stateOf(active);
  return status;
}

int32_t ServiceManager::queryStartType(const Service& service, uint32_t& startType) {
  std::lock_guard<std::mutex> hold(mutex_);
  BusError error;
  Reply reply;
  int result = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "GetUnitFileState", &error.error,
                                  &reply.message, "s", service.unit.c_str());
  if (result < 0) return statusOf(result, error.error);
  const char* state = nullptr;
  result = sd_bus_message_read(reply.message, "s", &state);
  if (result < 0) return statusOf(result, error.error);
  std::string text = state;
  // Other unit file states, such as "disabled" and "static", fall through to OnDemand: the unit
  // can be started but is not enabled itself.
  if (text == "enabled" || text == "enabled-runtime")
    startType = Automatic;
  else if (text == "masked" || text == "masked-runtime")
    startType = Disabled;
  else
    startType = OnDemand;
  return Success;
}

int32_t ServiceManager::setStartType(const Service& service, uint32_t startType) {
  // Accepts 2 to 4; 0 and 1 are refused, and so is an unknown value such as 7.
  if (startType < Automatic || startType > Disabled) {
    lastText = "The start type applies to drivers only.";
    return InvalidParameter;
  }
  std::lock_guard<std::mutex> hold(mutex_);
  const char* unit = service.unit.c_str();
  // withForce chooses the signature, as enabling and masking take a force flag that disabling and
  // unmasking lack. The 1 is the length of the unit array. The zeros turn off the runtime flag,
  // which makes the change outlast a reboot, and the force flag.
  auto call = [&](const char* method, bool withForce) {
    BusError error;
    Reply reply;
    int result = withForce ? sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, method, &error.error,
                                                &reply.message, "asbb", 1, unit, 0, 0)
                           : sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, method, &error.error,
                                                &reply.message, "asb", 1, unit, 0);
    return result < 0 ? statusOf(result, error.error) : static_cast<int32_t>(Success);
  };
  int32_t status = Success;
  if (startType == Disabled) {
    // Disabling first removes the links that enabled the unit; the mask then blocks manual starts
    // as well.
    status = call("DisableUnitFiles", false);
    if (status == Success) status = call("MaskUnitFiles", true);
  } else {
    // The mask has to go first because a masked unit cannot be enabled. Going from Disabled to
    // Automatic is therefore an unmask followed by an enable.
    status = call("UnmaskUnitFiles", false);
    if (status == Success) status = startType == Automatic ? call("EnableUnitFiles", true) : call("DisableUnitFiles", false);
  }
  if (status != Success) return status;
  BusError error;
  Reply reply;
  // The calls above change links on disk; the reload makes the running manager take them in, so
  // that a later start respects a new mask.
  int result = sd_bus_call_method(bus_, kDestination, kManagerPath, kManager, "Reload", &error.error, &reply.message, "");
  return result < 0 ? statusOf(result, error.error) : Success;
}

}  // namespace platform
