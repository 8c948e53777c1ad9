/*
 * Spawns the host program, learns its port from the first line it prints, and later signals and
 * reaps it. start() fills pid_, output_ and port_, and the other methods act on pid_, where -1
 * means there is no child to touch. wait() clears pid_ once the child is reaped. If it times out,
 * pid_ stays set and the destructor kills the child.
 */
#include "HostProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

HostProcess::~HostProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (output_ >= 0) close(output_);
}

bool HostProcess::start(const std::vector<std::string>& arguments, const std::string& libraryPath,
                        const std::string& errorFile) {
  int pipeFds[2];
  // Close-on-exec keeps both pipe ends out of the child. The dup2 action below makes a copy on
  // stdout without that flag.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<std::string> args = {FG_WEBHOST};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = extraEnvironment_;
  env.push_back("LD_LIBRARY_PATH=" + libraryPath);
  const auto overridden = [&](const char* entry) {
    // The comparison includes the '=', so LD_LIBRARY_PATH=/x matches but LD_LIBRARY_PATH_OLD=/x
    // does not. Entries already in env win over inherited ones.
    for (const std::string& e : env)
      if (std::strncmp(entry, e.c_str(), e.find('=') + 1) == 0) return true;
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  std::vector<char*> envp;
  // These pointers go into env's strings, so env must be complete before this loop.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The host inherits the CPUs of the thread that starts it.
  cpu_set_t all;
  const bool pinned = oneCpu_ && sched_getaffinity(0, sizeof all, &all) == 0;
  if (pinned) {
    cpu_set_t one;
    CPU_ZERO(&one);
    // With CPUs 2, 3 and 5 allowed, only 2 goes into the mask. The full mask is put back right
    // after the spawn.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &all)) {
        CPU_SET(cpu, &one);
        break;
      }
    sched_setaffinity(0, sizeof one, &one);
  }
  const int spawned = posix_spawn(&pid_, FG_WEBHOST, &actions, nullptr, argv.data(), envp.data());
  if (pinned) sched_setaffinity(0, sizeof all, &all);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a host that exits early ends the read below at once
  // instead of using up the 20 seconds.
  close(pipeFds[1]);
  output_ = pipeFds[0];
  if (spawned != 0) {
    pid_ = -1;
    return false;
  }
  // The first line names the port: "fgwhttpd: serving http://127.0.0.1:PORT/".
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{output_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char c;
    if (read(output_, &c, 1) != 1) return false;
    line += c;
  }
  const size_t colon = line.rfind(':');
  if (line.find("serving http://") == std::string::npos || colon == std::string::npos) return false;
  port_ = static_cast<uint16_t>(std::atoi(line.c_str() + colon + 1));
  return port_ != 0;
}

void HostProcess::signal(int signal) {
  // The guard matters because kill() with -1 would signal every process this user may signal.
  if (pid_ > 0) kill(pid_, signal);
}

int HostProcess::wait() {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int HostProcess::stop(int signal) {
  this->signal(signal);
  return wait();
}

int HostProcess::exitStatus() { return wait(); }

namespace {

long statusField(pid_t pid, const char* name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
  return 0;
}

}  // namespace

long HostProcess::residentKiB() const { return pid_ > 0 ? statusField(pid_, "VmRSS:") : 0; }

int HostProcess::threads() const { return pid_ > 0 ? static_cast<int>(statusField(pid_, "Threads:")) : 0; }
