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

  // Larger request bodies are refused with 413 before they are read.
  uint32_t maxRequestBody = 4u * 1024 * 1024;
  // Plug-in calls count against a pool of their own: one that may start at once runs on the
  // thread of its connection's event loop (a loop whose call takes long passes to another thread,
  // so that slow calls hold up neither files nor other connections), the others queue for the
  // pool's workers; a request that finds every worker busy and the queue full gets 503 at once.
  // 0 workers: sized to the CPUs the process may use. While calls wait (on a database, say) the
  // pool grows up to maxWorkerThreads, so that calls that need no such wait still run.
  uint32_t workerThreads = 0;
  uint32_t maxWorkerThreads = 1024;
  uint32_t workerQueue = 1024;
  // Reply bytes the host may hold for clients that are slow to read them; new plug-in calls get
  // 503 while they are reached.
  uint32_t maxReplyMemory = 256u * 1024 * 1024;
  // Seconds a request may take to send its whole header (counted from the connection's start or
  // the end of its previous request) and then its whole body.
  uint32_t headerTimeout = 20;
  uint32_t bodyTimeout = 60;
  // Near it, connections that have waited longest for their header (a second or more) are closed
  // to let new clients in.
  uint32_t maxConnections = 16384;
  // Behind a proxy or a NAT every user is one address: no limit unless asked for.
  uint32_t maxConnectionsPerClient = 0;  // 0: no limit
  // Seconds a stop waits for the requests in flight; the host ends then, whatever they do.
  uint32_t stopGrace = 30;

  // The worker count to start with: the setting, or a default well above the CPU count.
  uint32_t workers() const;
  // The most the pool may grow to: never fewer than it starts with.
  uint32_t maxWorkers() const;
};

// The CPUs this process may run on (its affinity), at least 1.
uint32_t usableCpus();

// Reads a configuration file of lines "keyword arguments..." ('#' starts a comment):
//   listen ADDRESS | port NUMBER | access-log PATH|-|off
//   isapi URLPATH LIBRARY | nsapi URLPATH LIBRARY FUNCTION | static URLPATH FOLDER
//   max-request-body BYTES | worker-threads N | max-worker-threads N | worker-queue N |
//   max-reply-memory BYTES | header-timeout SECONDS | body-timeout SECONDS | max-connections N |
//   max-connections-per-client N | stop-grace SECONDS
// Numbers outside their range are refused.
// Relative paths count from the file's folder. False with error set on any bad line.
bool readConfigFile(const std::string& path, HostConfig& config, std::string& error);
// --config FILE, --port N, --listen ADDRESS; --port and --listen win over the file.
bool readArguments(int argc, char** argv, HostConfig& config, std::string& error);

}  // namespace platform::webhost
