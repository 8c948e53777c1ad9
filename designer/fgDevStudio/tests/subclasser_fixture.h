#pragma once
// Tests of the designer's window-message clients: the subclassing component registered in a
// registry of the test's own, in an initialised apartment.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/com/activation.h"
#include "platform/com/clienttest.h"
#include "platform/module.h"

// Registers the subclassing component in the registry the test's environment names.
inline void RegisterSubclasser() {
  platform::Module module;
  ASSERT_TRUE(module.open(FG_SUBCLASSER_LIBRARY)) << module.error();
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(module.symbol("DllRegisterServer"));
  ASSERT_NE(registerServer, nullptr);
  ASSERT_EQ(registerServer(), S_OK);
}

class SubClasserFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = platform::comtest::makeScratchRegistry("fg_devstudio");
    ASSERT_FALSE(root_.empty());
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_NO_FATAL_FAILURE(RegisterSubclasser());
  }
  void TearDown() override {
    CoUninitialize();
    platform::comtest::removeScratchRegistry(root_);
  }

  std::filesystem::path root_;
};
