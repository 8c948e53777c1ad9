#pragma once
// fgwhttpd run as a child process, the way scripts and people run it.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Whether the host's resident memory says what it holds: a sanitizer keeps freed memory and
// shadows the rest (the host is built as the tests are).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIsTelling = false;
#else
inline constexpr bool kResidentMemoryIsTelling = true;
#endif

class HostProcess {
 public:
  HostProcess() = default;
  ~HostProcess();  // kills a host that is still running
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // An environment variable for the host only (set before start).
  void setEnvironment(const std::string& name, const std::string& value) { extraEnvironment_.push_back(name + "=" + value); }
  // The host may run on one CPU only, the first this process may use (set before start).
  void runOnOneCpu() { oneCpu_ = true; }
  // Starts the host with these arguments and with libraryPath searched first for libraries;
  // true once it has said which port it serves. stderr goes to errorFile.
  bool start(const std::vector<std::string>& arguments, const std::string& libraryPath,
             const std::string& errorFile);
  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  // Resident memory in KiB, from /proc; 0 when unknown.
  long residentKiB() const;
  // Threads of the running host; 0 when unknown.
  int threads() const;
  // Sends the signal and waits for the host to end: its exit status, or -1 on a crash or timeout.
  int stop(int signal);
  void signal(int signal);
  int wait();
  // The process ended by itself (for hosts that refuse to start): its exit status.
  int exitStatus();

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  uint16_t port_ = 0;
  std::vector<std::string> extraEnvironment_;
  bool oneCpu_ = false;
};
