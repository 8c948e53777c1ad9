#pragma once
// What the shell's tests share: one scratch registry for the test program with the utility
// server registered in it and the apartment entered (the shell's global utility object lives as
// long as the program), and for each test a fresh user hive and an empty installation key.
// A child process started by a test inherits the registry instead of making its own.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FGAUTOUTILITYLib.h"
#include "platform/com/activation.h"
#include "platform/com/clienttest.h"
#include "platform/registry.h"
#include "platform/registrytest.h"
#include "shell/modGlobal.h"

namespace shelltest {

namespace fs = std::filesystem;
using platform::Registry;

// Set in a child process that shares its parent's registry.
constexpr const char* kInheritRegistry = "FG_SHELLTEST_INHERIT_REGISTRY";

class ShellEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv(kInheritRegistry) == nullptr) {
      root_ = platform::comtest::makeScratchRegistry("fg_shell");
      ASSERT_FALSE(root_.empty());
      ASSERT_EQ(platform::comtest::regsvr(FG_PROGRAMS_DIR "/libfgwAutoUtility.so", ""), 0);
    }
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  }
  void TearDown() override {
    if (!root_.empty()) platform::comtest::removeScratchRegistry(root_);
  }
  static const fs::path& root() { return root_; }

 private:
  static inline fs::path root_;
};

inline const bool kEnvironment = (::testing::AddGlobalTestEnvironment(new ShellEnvironment), true);

inline std::string utilityText(HRESULT (IFAUtility::*getter)(BSTR*)) {
  BSTR text = nullptr;
  EXPECT_EQ((modGlobal::gUtility().*getter)(&text), S_OK);
  std::string result = platform::fromBstr(text);
  SysFreeString(text);
  return result;
}
// The product key and the installation key, as the utility server names them.
inline std::string productKey() { return utilityText(&IFAUtility::get_RegistryBaseProduct); }
inline std::string installationKey() { return utilityText(&IFAUtility::get_RegistryBaseKestrin); }

inline std::string fileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A fresh user hive and scratch folder per test; the installation key emptied.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)kEnvironment;
    std::string pattern = (fs::temp_directory_path() / "fg_shelltest_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    scratch_ = pattern;
    setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
    if (std::getenv(kInheritRegistry) == nullptr) Registry::deleteKey(Registry::Hive::LocalMachine, "SOFTWARE");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }
  fs::path userHive() const { return scratch_ / "config" / "fieldgate" / "user.reg"; }
  // The user hive's file with every change so far folded in from its log.
  std::string userHiveText() const {
    EXPECT_EQ(platform::registrytest::foldLog(Registry::Hive::CurrentUser), Registry::Success);
    return fileText(userHive());
  }

  fs::path scratch_;
};

// Runs this test program again in a child with only the named (disabled) test and the
// environment given on top of this one's; its exit status.
inline int runChild(const std::string& test, const std::vector<std::string>& environment,
                    const std::vector<std::string>& arguments = {}) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    setenv(kInheritRegistry, "1", 1);
    setenv("GTEST_FILTER", test.c_str(), 1);
    setenv("GTEST_ALSO_RUN_DISABLED_TESTS", "1", 1);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    std::string self = fs::read_symlink("/proc/self/exe").string();
    argv.push_back(self.data());
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(self.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace shelltest
