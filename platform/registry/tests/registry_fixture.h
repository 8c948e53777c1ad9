#pragma once
// A private registry folder and user configuration folder for one test.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/registry.h"

// Runs body in a child process and gives its exit code (101 when it did not exit normally). The
// child starts with this process's copies of the hives.
inline int inChild(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// A child process that runs round(last) again and again until finish() is called; last is true for
// the round that starts after that. Its exit code is the first nonzero result of a round, else 0.
class RepeatingChild {
 public:
  explicit RepeatingChild(const std::function<int(bool last)>& round) {
    int done[2];
    if (pipe(done) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(done[1]);
      fcntl(done[0], F_SETFL, O_NONBLOCK);
      for (;;) {
        char byte;
        const bool last = read(done[0], &byte, 1) == 0;  // the other end is closed
        const int code = round(last);
        if (code != 0 || last) _exit(code);
      }
    }
    close(done[0]);
    done_ = done[1];
  }
  RepeatingChild(const RepeatingChild&) = delete;
  RepeatingChild& operator=(const RepeatingChild&) = delete;
  ~RepeatingChild() { finish(); }

  // The child's exit code (101 when it did not exit normally or never started).
  int finish() {
    if (done_ >= 0) close(done_);
    done_ = -1;
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, 0) == pid_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 101;
      pid_ = -1;
    }
    return code_;
  }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  int code_ = 101;
};

class RegistryTest : public ::testing::Test {
 protected:
  using R = platform::Registry;
  static constexpr R::Hive kLM = R::Hive::LocalMachine;

  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "fg_registry_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    chmod(root_.c_str(), 0755);  // other users must be able to reach the folders below
    machineDir_ = root_ / "registry";
    setenv("FIELDGATE_REGISTRY_DIR", machineDir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }

  void TearDown() override {
    unsetenv("FIELDGATE_REGISTRY_DIR");
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::permissions(machineDir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }

  static std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static R::Value value(uint32_t type, const std::string& bytes) {
    return R::Value{type, std::vector<uint8_t>(bytes.begin(), bytes.end())};
  }

  std::filesystem::path root_;
  std::filesystem::path machineDir_;
};
