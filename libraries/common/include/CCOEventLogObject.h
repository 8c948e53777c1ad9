#pragma once

#include <cstdint>
#include <string>

namespace platform {
struct EventSource;
}

// A registered source of the system event log, optionally logging its own start and stop.
// Writes from several threads at once are safe; the object does not change after construction.
class CCOEventLogObject {
 public:
  enum EventLogType : int32_t {
    eltError = 0,
    eltWarning = 1,
    eltInformation = 2,  // as is every other value
  };

  // A failed registration is not reported: every later write then returns false.
  CCOEventLogObject(const char* sourceName, bool logStartStop);
  virtual ~CCOEventLogObject();
  CCOEventLogObject(const CCOEventLogObject&) = delete;
  CCOEventLogObject& operator=(const CCOEventLogObject&) = delete;

  // Writes text as one event of up to 16 lines; true when it was written.
  bool reportEvent(const std::string& text, EventLogType type) const;

 private:
  platform::EventSource* eventSource_;
  std::string sourceName_;
  bool logStartStop_;
};
