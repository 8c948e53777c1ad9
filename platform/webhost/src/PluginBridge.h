#pragma once
// The plug-ins the host has loaded, and how one request is handed to each kind.
#include <memory>
#include <string>

#include "HostConfig.h"
#include "HostExchange.h"
#include "platform/isapi.h"
#include "platform/nsapi.h"

namespace platform::webhost {

class LoadedPlugin {
 public:
  // Loads the plug-in of a mount; null with error set when it cannot be used.
  static std::unique_ptr<LoadedPlugin> load(const Mount& mount, std::string& error);
  ~LoadedPlugin();  // tells an isapi plug-in that it must unload, then unloads it
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  // Runs the plug-in on one request; a failed plug-in leaves a 500, or a reply that closes the
  // connection when its reply had begun.
  void serve(const HostRequest& request, HostResponse& response);

 private:
  LoadedPlugin() = default;
  void serveIsapi(const HostRequest& request, HostResponse& response);
  void serveNsapi(const HostRequest& request, HostResponse& response);

  Mount::Kind kind_ = Mount::Kind::isapi;
  void* handle_ = nullptr;
  isapi::HttpExtensionProcFn extensionProc_ = nullptr;
  isapi::TerminateExtensionFn terminate_ = nullptr;
  nsapi::ServiceFunction service_ = nullptr;
};

}  // namespace platform::webhost
