// The end of Qt's own threads at the end of a process.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/window.h"

namespace platform {

namespace {

int pooledThreads() {
  int count = 0;
  std::error_code failed;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", failed)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "Thread (pooled)") ++count;
  }
  return count;
}

}  // namespace

void awaitPooledThreadsEnded() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pooledThreads() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace platform
