/*
 * Starts, watches and ends the processes of the clipboard tests with fork and exec. The Xvfb
 * constructor learns the display number from the server through a pipe, and its destructor ends
 * the server through waitChild, which also collects the runs begun by startChild. Arguments and
 * environment are built before each fork, leaving the child little to do before exec. The scratch
 * folder's name travels to child runs in an environment variable, so that they share the folder of
 * the process that made it.
 */
#include "platform/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace platform::test {

namespace {

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    // The last entry has no colon after it, so npos is cut to the length. For "/usr/bin:/bin" the
    // ends are 8 and 13, and start then becomes 14, which stops the loop.
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

void killAndReap(pid_t child) {
  kill(child, SIGKILL);
  // SIGKILL cannot be caught, so this wait needs no deadline; it also keeps the child from staying
  // a zombie.
  waitpid(child, nullptr, 0);
}

}  // namespace

std::string useScratchRuntimeFolder() {
  static const std::string folder = [] {
    constexpr const char* kInherited = "FG_CLIPBOARD_TEST_RUNTIME";
    // A child run returns here and never sets up the remover, so its exit leaves the shared folder
    // in place.
    if (const char* inherited = std::getenv(kInherited); inherited != nullptr) return std::string(inherited);
    std::string pattern = (std::filesystem::temp_directory_path() / "fg-clipboard-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, hence the writable string.
    const char* made = mkdtemp(pattern.data());
    std::string result = made != nullptr ? std::string(made) : std::string();
    setenv(kInherited, result.c_str(), 1);
    // The process that made the folder removes it when it ends.
    static const struct Remover {
      std::string folder;
      ~Remover() {
        // With an error code remove_all does not throw on a file system error, which would end the
        // program from inside a destructor.
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
      }
    } remover{result};
    return result;
  }();
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  return folder;
}

bool Xvfb::installed() { return onPath("Xvfb"); }

Xvfb::Xvfb() {
  int channel[2];
  // Both ends close on exec. The copy made by dup does not inherit that flag, so it is the one
  // that stays open in the server.
  if (pipe2(channel, O_CLOEXEC) != 0) return;
  // The server writes the display number it chose to serverEnd; made before the fork, as the
  // child only calls exec.
  const int serverEnd = dup(channel[1]);
  const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const std::string fd = std::to_string(serverEnd);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(quiet, 1);
    dup2(quiet, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
           static_cast<char*>(nullptr));
    // _exit skips the static destructors; a plain exit in the forked copy could run the remover
    // and delete the parent's folder.
    _exit(127);
  }
  // The parent must give up its write ends, or a server that dies early would never show as end of
  // file on the pipe.
  close(serverEnd);
  close(quiet);
  close(channel[1]);
  if (pid_ < 0) {
    close(channel[0]);
    return;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd wait{channel[0], POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The wait is kept at 1 ms or more because a negative timeout would make poll block without
    // limit. Timeouts and interrupted calls go back to the deadline check.
    if (poll(&wait, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) continue;
    char c;
    if (read(channel[0], &c, 1) != 1) break;
    // Only a complete line counts: "7" and a line break give ":7", while a number cut off by end
    // of file leaves the display empty.
    if (c == '\n') {
      if (!number.empty()) display_ = ":" + number;
      break;
    }
    number.push_back(c);
  }
  close(channel[0]);
}

Xvfb::~Xvfb() {
  if (pid_ <= 0) return;
  // SIGTERM lets the server remove its own lock file and socket; waitChild turns to SIGKILL after
  // ten seconds.
  kill(pid_, SIGTERM);
  if (waitChild(pid_, std::chrono::seconds(10)) == -1) return;
}

pid_t startChild(const std::string& test, const std::vector<std::string>& environment) {
  // Everything is made before the fork: the child of a process with threads only calls exec.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> entries = {"GTEST_FILTER=" + test, "GTEST_ALSO_RUN_DISABLED_TESTS=1"};
  entries.insert(entries.end(), environment.begin(), environment.end());
  const auto overridden = [&entries](const char* entry) {
    const std::string text(entry);
    // The name keeps its equals sign, so DISPLAY= does not match a longer name that begins with
    // DISPLAY. The child thus gets one value for each name, with the caller's taking precedence.
    const std::string name = text.substr(0, text.find('=') + 1);
    for (const std::string& own : entries)
      if (own.compare(0, name.size(), name) == 0) return true;
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!overridden(*entry)) entries.emplace_back(*entry);
  std::vector<char*> envp;
  // These pointers lead into the strings of entries, so nothing may be added to it from here on.
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = self;
  char* argv[] = {program.data(), nullptr};
  const pid_t child = fork();
  if (child != 0) return child;
  execve(self.c_str(), argv, envp.data());
  // A failed exec shows up as exit status 127 in waitChild.
  _exit(127);
}

int waitChild(pid_t child, std::chrono::milliseconds deadline) {
  if (child <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    // A child ended by a signal gives -1, the same as one that overstayed. Its pid is used up
    // after this and must not be waited for again.
    if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= end) {
      killAndReap(child);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace platform::test
