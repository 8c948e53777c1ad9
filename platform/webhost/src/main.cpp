// fgwhttpd: the web server that hosts the plug-ins. Runs in the foreground until SIGTERM or
// SIGINT, then finishes the requests in flight and unloads the plug-ins.
#include <signal.h>

#include <cstdio>
#include <string>

#include "HttpHost.h"
#include "UFCInstallInfo.h"
#include "platform/registry.h"

namespace {

constexpr uint32_t kDefaultMaxRequestBody = 4u * 1024 * 1024;
constexpr auto kStopGrace = std::chrono::seconds(30);

uint32_t maxRequestBody() {
  using platform::Registry;
  uint32_t value = 0;
  const std::string key = UFCInstallInfo::getRegistryBase() + "\\Fieldgate";
  if (Registry::queryDword(Registry::Hive::LocalMachine, key, "Max Request Body", value) != Registry::Success)
    return kDefaultMaxRequestBody;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  platform::webhost::HostConfig config;
  std::string error;
  if (!platform::webhost::readArguments(argc, argv, config, error)) {
    std::fprintf(stderr, "fgwhttpd: %s\nusage: fgwhttpd [--config FILE] [--port N] [--listen ADDRESS]\n",
                 error.c_str());
    return 2;
  }

  // Every thread started from here on leaves these signals to sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  platform::webhost::HttpHost host(config, maxRequestBody());
  if (!host.start(error)) {
    std::fprintf(stderr, "fgwhttpd: %s\n", error.c_str());
    return 1;
  }
  const bool v6 = config.listen.find(':') != std::string::npos;
  std::printf("fgwhttpd: serving http://%s%s%s:%u/\n", v6 ? "[" : "", config.listen.c_str(), v6 ? "]" : "",
              static_cast<unsigned>(host.port()));
  std::fflush(stdout);

  int received = 0;
  sigwait(&stopSignals, &received);
  std::fprintf(stderr, "fgwhttpd: stopping\n");
  host.stop(kStopGrace);
  return 0;
}
