/*
 * Fills a HostConfig from the command line and from configuration files, and works out the worker
 * counts and the CPUs to use. readArguments collects the options, runs the files through
 * readConfigFile and then applies the port and address options. Parsing ends at the first error
 * with a message, and the config keeps what was set before it, so a caller should use it only
 * after true.
 */
#include "HostConfig.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform::webhost {

namespace {

// The whole text must be digits: "80x" stops early and an empty text fails, both leaving port as
// it was. 0 passes and lets the system choose a port, which HttpHost reads back after binding.
bool parsePort(const std::string& text, uint16_t& port) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

// Parsed in 64 bits, so that 4294967296 is compared with high instead of being cut to 0 by the
// cast; value changes only on success.
bool parseNumber(const std::string& text, uint32_t low, uint32_t high, uint32_t& value) {
  uint64_t parsed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
  value = static_cast<uint32_t>(parsed);
  return true;
}

// Mounts are compared with the request's undecoded path, cut before its "?", so a mount holding
// one could never match.
bool validUrlPath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.find_first_of("?#% \t") == std::string::npos;
}

// With folder /etc/host, "../lib/a.so" becomes "/etc/lib/a.so". The ".." is resolved in the text
// alone, without looking at links on disk; absolute and empty paths come back unchanged.
std::string fromFolder(const std::filesystem::path& folder, const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  return (folder / path).lexically_normal().string();
}

struct NumberSetting {
  uint32_t* value;
  uint32_t low;   // the smallest value that makes sense
  uint32_t high;  // the largest
};

constexpr uint32_t kMaxThreads = 4096;
constexpr uint32_t kMaxQueue = 1u << 20;
constexpr uint32_t kMaxSeconds = 24 * 3600;
constexpr uint32_t kMaxConnections = 1u << 20;

// The result points into config, so one branch of readConfigFile serves all the numbers. For
// worker-threads the range starts at 1: the automatic size, 0, comes only from leaving the setting
// out.
std::optional<NumberSetting> numberSetting(const std::string& key, HostConfig& config) {
  if (key == "max-request-body") return NumberSetting{&config.maxRequestBody, 0, UINT32_MAX};
  if (key == "worker-threads") return NumberSetting{&config.workerThreads, 1, kMaxThreads};
  if (key == "max-worker-threads") return NumberSetting{&config.maxWorkerThreads, 1, kMaxThreads};
  if (key == "worker-queue") return NumberSetting{&config.workerQueue, 0, kMaxQueue};
  if (key == "max-reply-memory") return NumberSetting{&config.maxReplyMemory, 1, UINT32_MAX};
  if (key == "header-timeout") return NumberSetting{&config.headerTimeout, 1, kMaxSeconds};
  if (key == "body-timeout") return NumberSetting{&config.bodyTimeout, 1, kMaxSeconds};
  if (key == "max-connections") return NumberSetting{&config.maxConnections, 1, kMaxConnections};
  if (key == "max-connections-per-client") return NumberSetting{&config.maxConnectionsPerClient, 0, kMaxConnections};
  if (key == "stop-grace") return NumberSetting{&config.stopGrace, 0, 3600};
  return std::nullopt;
}

}  // namespace

uint32_t usableCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) return static_cast<uint32_t>(CPU_COUNT(&cpus));
  // Reached when the affinity cannot be read; hardware_concurrency may return 0, hence the floor
  // of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

uint32_t HostConfig::workers() const {
  if (workerThreads != 0) return workerThreads;
  // 8 CPUs give 64 workers, 32 give 128.
  return std::max(64u, 4 * usableCpus());
}

// worker-threads 2000 with the default maximum of 1024 gives 2000.
uint32_t HostConfig::maxWorkers() const { return std::max(maxWorkerThreads, workers()); }

bool readConfigFile(const std::string& path, HostConfig& config, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = "cannot read configuration file " + path;
    return false;
  }
  const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    // A "#" cuts the line wherever it stands, even inside a path. Words split at blanks without
    // quoting, so a path with a space counts as two arguments.
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::string& key = w[0];
    const auto wants = [&](size_t count) {
      if (w.size() == count + 1) return true;
      error = where + "\"" + key + "\" takes " + std::to_string(count) + " argument(s)";
      return false;
    };
    if (key == "listen") {
      if (!wants(1)) return false;
      config.listen = w[1];
    } else if (key == "port") {
      if (!wants(1)) return false;
      if (!parsePort(w[1], config.port)) {
        error = where + "bad port " + w[1];
        return false;
      }
    } else if (key == "access-log") {
      if (!wants(1)) return false;
      config.accessLog = w[1] == "-" || w[1] == "off" ? w[1] : fromFolder(folder, w[1]);
    } else if (const auto limit = numberSetting(key, config)) {
      if (!wants(1)) return false;
      if (!parseNumber(w[1], limit->low, limit->high, *limit->value)) {
        error = where + "bad number " + w[1] + " for \"" + key + "\" (" + std::to_string(limit->low) + " to " +
                std::to_string(limit->high) + ")";
        return false;
      }
    } else if (key == "isapi" || key == "nsapi" || key == "static") {
      if (!wants(key == "nsapi" ? 3 : 2)) return false;
      Mount mount;
      mount.kind = key == "isapi" ? Mount::Kind::isapi : key == "nsapi" ? Mount::Kind::nsapi : Mount::Kind::files;
      // Trailing slashes go, since findMount expects a "/" right after the mount's path: "/app/"
      // would not match "/app/x", while "/app" does. A lone "/" stays.
      mount.urlPath = w[1];
      while (mount.urlPath.size() > 1 && mount.urlPath.back() == '/') mount.urlPath.pop_back();
      if (!validUrlPath(mount.urlPath)) {
        error = where + "bad URL path " + w[1];
        return false;
      }
      mount.target = fromFolder(folder, w[2]);
      if (key == "nsapi") mount.function = w[3];
      // Mounts add up over lines and files, whereas a repeated setting replaces the earlier value.
      config.mounts.push_back(mount);
    } else {
      error = where + "unknown keyword \"" + key + "\"";
      return false;
    }
  }
  return true;
}

bool readArguments(int argc, char** argv, HostConfig& config, std::string& error) {
  std::vector<std::pair<std::string, std::string>> options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option != "--config" && option != "--port" && option != "--listen") {
      error = "unknown option " + option;
      return false;
    }
    if (i + 1 >= argc) {
      error = option + " needs a value";
      return false;
    }
    // The next word is the value whatever it looks like: "--port --listen" ends as a bad port.
    options.emplace_back(option, argv[++i]);
  }
  // The file first, so that the command line has the last word.
  for (const auto& [option, value] : options)
    if (option == "--config" && !readConfigFile(value, config, error)) return false;
  for (const auto& [option, value] : options) {
    if (option == "--port" && !parsePort(value, config.port)) {
      error = "bad port " + value;
      return false;
    }
    if (option == "--listen") config.listen = value;
  }
  return true;
}

}  // namespace platform::webhost
