#pragma once
// Cross-process clipboard tests: a private X server (Debian's Xvfb) on a display it picks itself,
// and child runs of the test program, each with bounded waits and killed when they overstay.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform::test {

// Points XDG_RUNTIME_DIR at a scratch folder of this test run (children keep their parent's), so
// that the format table and the clipboard's lock are the test's own. Returns the folder.
std::string useScratchRuntimeFolder();

class Xvfb {
 public:
  static bool installed();
  // Starts the server without TCP; display() is empty when it did not come up in time.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// This test program again, running only the (disabled) test named, with the environment entries
// ("NAME=value") added. -1 when it cannot start.
pid_t startChild(const std::string& test, const std::vector<std::string>& environment);
// The child's exit status; a child still running at the deadline is killed and gives -1.
int waitChild(pid_t child, std::chrono::milliseconds deadline);

}  // namespace platform::test
