// fgwhttpd: the web server that hosts the plug-ins. Runs in the foreground until SIGTERM or
// SIGINT, then finishes the requests in flight and unloads the plug-ins; after the grace period it
// ends whatever plug-in calls still run. SIGHUP reopens the access log (after it was rotated).
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "HttpHost.h"

namespace {

// Descriptors beside the connections: plug-ins, their files and databases, the log.
constexpr rlim_t kOtherFiles = 256;

// Lets the process hold as many connections as it is configured for; where the system allows
// fewer, the connection limit comes down to what fits.
void fitConnectionLimit(platform::webhost::HostConfig& config) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = static_cast<rlim_t>(config.maxConnections) + kOtherFiles;
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  if (limit.rlim_cur >= wanted) return;
  const rlim_t fits = limit.rlim_cur > 2 * kOtherFiles ? limit.rlim_cur - kOtherFiles : limit.rlim_cur / 2;
  std::fprintf(stderr, "fgwhttpd: only %llu files may be open; at most %llu connections\n",
               static_cast<unsigned long long>(limit.rlim_cur), static_cast<unsigned long long>(fits));
  config.maxConnections = static_cast<uint32_t>(fits);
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
  fitConnectionLimit(config);
  // Calls run on whichever loop's thread their connection has. Replies of many megabytes are
  // built there: mapped apart, a reply's memory goes back to the system when it is freed instead
  // of staying in the heap of a thread that may serve nothing that large again.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);

  // Every thread started from here on leaves these signals to sigwait below.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  platform::webhost::HttpHost host(config);
  if (!host.start(error)) {
    std::fprintf(stderr, "fgwhttpd: %s\n", error.c_str());
    return 1;
  }
  const bool v6 = config.listen.find(':') != std::string::npos;
  std::printf("fgwhttpd: serving http://%s%s%s:%u/\n", v6 ? "[" : "", config.listen.c_str(), v6 ? "]" : "",
              static_cast<unsigned>(host.port()));
  std::fflush(stdout);

  for (;;) {
    int received = 0;
    if (sigwait(&signals, &received) != 0) continue;
    if (received != SIGHUP) break;
    if (!host.reopenLog(error)) std::fprintf(stderr, "fgwhttpd: %s\n", error.c_str());
  }
  std::fprintf(stderr, "fgwhttpd: stopping\n");
  if (!host.stop(std::chrono::seconds(config.stopGrace))) {
    std::fprintf(stderr, "fgwhttpd: plug-in calls still running after %u s; ending them\n", config.stopGrace);
    std::fflush(stderr);
    _exit(1);
  }
  return 0;
}
