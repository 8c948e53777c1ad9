#pragma once
// An installation of the tests' own: a programs folder with copies of the plug-ins and a
// rendition.cfg, a separate folder for the server libraries (the probe), and a private registry.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/isapi.h"
#include "platform/notify.h"
#include "platform/registry.h"

// Records the notifications shown while it lives.
class NotificationRecorder {
 public:
  NotificationRecorder();
  ~NotificationRecorder();
  std::vector<platform::Notification> seen();

 private:
  std::mutex lock_;
  std::vector<platform::Notification> seen_;
};

class PluginFixture {
 public:
  static constexpr const char* kCompany = "Fieldgate Test";
  static constexpr const char* kRendition = "Plugins";
  static std::string locationsKey() { return std::string("SOFTWARE\\") + kCompany + "\\" + kRendition + "\\Rendition Locations"; }
  static std::string productKey() { return std::string("SOFTWARE\\") + kCompany + "\\" + kRendition + "\\Fieldgate"; }

  PluginFixture();
  ~PluginFixture();
  PluginFixture(const PluginFixture&) = delete;
  PluginFixture& operator=(const PluginFixture&) = delete;

  // rendition.cfg, the "Programs" value and the probe as both servers.
  void install();
  void writeRendition(const std::string& text);
  void setPrograms(const std::string& folder, uint32_t type = platform::Registry::REG_SZ);
  // Copies the probe in as both server libraries; incomplete: the one lacking an entry point.
  void installProbe(bool incomplete = false);
  // Copies a plug-in of the build (e.g. "FGWAPP.so") into the programs folder; returns its path.
  std::string copyPlugin(const std::string& fileName);

  const std::string& root() const { return root_; }
  const std::string& programs() const { return programs_; }
  const std::string& servers() const { return servers_; }

 private:
  std::string root_;
  std::string programs_;
  std::string servers_;
};

// A library loaded by path for the test's duration.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  bool loaded() const { return handle_ != nullptr; }
  template <typename F>
  F symbol(const char* name) const {
    return reinterpret_cast<F>(rawSymbol(name));
  }
  void unload();

 private:
  void* rawSymbol(const char* name) const;
  void* handle_ = nullptr;
};

// The probe's count of shut-down calls, when the library at path is loaded; -1 when it is not.
int probeShutDownCount(const std::string& path);
bool isLoaded(const std::string& path);

// One request as an IIS-style web server would hand it over, with the reply it collects.
class FakeIsapiRequest {
 public:
  std::string method = "GET";
  std::string query;
  std::string contentType;
  std::string body;
  size_t available = SIZE_MAX;  // bytes of the body handed over up front (SIZE_MAX: all)
  size_t readChunk = SIZE_MAX;  // bytes per ReadClient at most
  bool failReads = false;
  std::map<std::string, std::string> variables;

  int headerCalls = 0;
  std::string headerBlock;
  std::string written;
  int reads = 0;

  platform::isapi::ExtensionControlBlock& ecb();

 private:
  static uint32_t getVariable(platform::isapi::ConnectionHandle, const char*, char*, uint32_t*);
  static uint32_t writeClient(platform::isapi::ConnectionHandle, const void*, uint32_t*);
  static uint32_t readClient(platform::isapi::ConnectionHandle, void*, uint32_t*);
  static uint32_t serverSupport(platform::isapi::ConnectionHandle, uint32_t, const char*, const char*);

  platform::isapi::ExtensionControlBlock ecb_;
  size_t readPosition_ = 0;
};
