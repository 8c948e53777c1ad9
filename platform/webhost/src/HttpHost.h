#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "HostConfig.h"

namespace platform::webhost {

// The web server: listens and serves files on threads sized to the CPUs it may use, hands mapped
// paths to plug-ins on a worker pool of its own, and writes one access-log line per request. A
// target longer than 8 KiB or with more than 256 query parameters is refused with 414.
class HttpHost {
 public:
  explicit HttpHost(HostConfig config);
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // Loads the plug-ins, opens the access log and starts listening; false with error set.
  bool start(std::string& error);
  // The port listened on (the one chosen by the system when the configuration said 0).
  uint16_t port() const;
  // Opens the access log file anew (after it was moved away); false with error set, the old file
  // then staying in use.
  bool reopenLog(std::string& error);
  // Stops accepting, lets the requests in flight finish (waiting at most grace), then closes every
  // connection and unloads the plug-ins. False when plug-in calls still run after the grace: the
  // host is then left as it is, for the process to end.
  bool stop(std::chrono::milliseconds grace);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform::webhost
