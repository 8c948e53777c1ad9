#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::webhost {

// A URL path served by a plug-in or from a folder.
struct Mount {
  enum class Kind { isapi, nsapi, files };
  Kind kind = Kind::files;
  std::string urlPath;   // "/fg/app": the path itself and everything below it
  std::string target;    // plug-in library or folder
  std::string function;  // service function of an nsapi plug-in
};

struct HostConfig {
  std::string listen = "127.0.0.1";
  uint16_t port = 8080;
  std::string accessLog = "-";  // "-": standard output; "off": none
  std::vector<Mount> mounts;
};

// Reads a configuration file of lines "keyword arguments..." ('#' starts a comment):
//   listen ADDRESS | port NUMBER | access-log PATH|-|off
//   isapi URLPATH LIBRARY | nsapi URLPATH LIBRARY FUNCTION | static URLPATH FOLDER
// Relative paths count from the file's folder. False with error set on any bad line.
bool readConfigFile(const std::string& path, HostConfig& config, std::string& error);
// --config FILE, --port N, --listen ADDRESS; --port and --listen win over the file.
bool readArguments(int argc, char** argv, HostConfig& config, std::string& error);

}  // namespace platform::webhost
