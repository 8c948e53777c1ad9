#pragma once
// A test of one plug-in of the build, named by the test's parameter (its file name), loaded from a
// fresh installation of the probe as both servers.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PluginFixture.h"

class PluginTest : public ::testing::TestWithParam<const char*> {
 protected:
  // reportPlugin: the file name of the plug-in that binds the report server.
  explicit PluginTest(const char* reportPlugin) : reportPlugin_(reportPlugin) {}

  void SetUp() override {
    fixture.install();
    plugin = std::make_unique<LoadedLibrary>(fixture.copyPlugin(GetParam()));
    ASSERT_TRUE(plugin->loaded());
  }

  bool isReport() const { return GetParam() == reportPlugin_; }
  // The probe's first line, which says which server it was loaded as.
  std::string serverLine() const { return isReport() ? "server=rep\n" : "server=app\n"; }
  // The path of the server library the plug-in binds.
  std::string serverLibrary() const {
    return fixture.servers() + (isReport() ? "libfgwRepServer.so" : "libfgwServer.so");
  }

  PluginFixture fixture;
  NotificationRecorder notifications;
  std::unique_ptr<LoadedLibrary> plugin;

 private:
  std::string reportPlugin_;
};
