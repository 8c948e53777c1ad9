#pragma once
// Tests of the editors against the real model and utility servers.
#include <gtest/gtest.h>

#include "model_fixture.h"
#include "platform/com/clienttest.h"

namespace modeltest {

// The model server and the utility server registered in a registry of the test's own.
class ModelServers : public platform::comtest::InprocServerTest {
 protected:
  explicit ModelServers(const std::string& prefix) : InprocServerTest(FG_AUTOMODEL_SERVER, prefix) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InprocServerTest::SetUp());
    ASSERT_EQ(platform::comtest::regsvr(FG_AUTOUTILITY_SERVER, ""), 0);
  }
};

}  // namespace modeltest
