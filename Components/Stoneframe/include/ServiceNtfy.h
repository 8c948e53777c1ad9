#pragma once
// The caller's ear on a service start or stop: called before each one-second wait with the last
// status read. Results are ignored.
#include <cstdint>

struct SERVICE_STATUS {
  uint32_t dwServiceType;
  uint32_t dwCurrentState;
  uint32_t dwControlsAccepted;
  uint32_t dwWin32ExitCode;
  uint32_t dwServiceSpecificExitCode;
  uint32_t dwCheckPoint;
  uint32_t dwWaitHint;
};

class ServiceNtfy {
 public:
  virtual ~ServiceNtfy() = default;
  virtual bool starting(SERVICE_STATUS* status) = 0;
  virtual bool stopping(SERVICE_STATUS* status) = 0;
};
