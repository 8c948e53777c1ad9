#pragma once
// One request as the host hands it to a plug-in, and the reply the plug-in leaves.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::webhost {

struct HostRequest {
  std::string method;
  std::string rawPath;   // as sent, undecoded, without the query
  std::string query;     // after "?", undecoded
  bool hasQuery = false;
  std::string protocol;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // as received
  std::string clientAddress;
  uint16_t serverPort = 0;
  std::string mountPath;  // the mount's URL path
  std::string pathInfo;   // what follows it
  std::string body;

  // The first header of that name, without regard to case; null when there is none.
  const std::string* header(const std::string& name) const;
};

struct HostResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool closeConnection = false;  // the plug-in failed after its reply had begun
};

// The host's own text for a status.
const char* statusText(int status);

}  // namespace platform::webhost
