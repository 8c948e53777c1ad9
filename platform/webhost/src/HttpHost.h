#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "HostConfig.h"

namespace platform::webhost {

// The web server: listens, serves files and hands mapped paths to plug-ins on a pool of worker
// threads sized to the machine, and writes one access-log line per request.
class HttpHost {
 public:
  // maxRequestBody: larger request bodies are refused with 413 before they are read.
  HttpHost(HostConfig config, uint32_t maxRequestBody);
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // Loads the plug-ins, opens the access log and starts listening; false with error set.
  bool start(std::string& error);
  // The port listened on (the one chosen by the system when the configuration said 0).
  uint16_t port() const;
  // Stops accepting, lets the requests in flight finish (waiting at most grace), then closes every
  // connection and unloads the plug-ins.
  void stop(std::chrono::milliseconds grace);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace platform::webhost
