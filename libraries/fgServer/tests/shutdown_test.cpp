// Shutting the server down: first with nothing running, then after requests; the cleaners of the
// model cache and the pools stop together.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CCONullErrorHandler.h"
#include "CFCConnectionPool.h"
#include "CFDDmsConnectionPool.h"
#include "CFSModelCache.h"
#include "FSFlowApp.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "IFSModelEntry.h"
#include "UFSServer.h"
#include "UFSServerObjects.h"

using namespace std::chrono_literals;

TEST(ShutDown, WithNothingRunningAndAfterRequests) {
  FSTestRecorder recorder;
  UFSServer_ShutDown();
  UFSServer_SetMaxODBCConnectionsPerDSN(4);
  UFSServer_SetODBCConnectionTimeout(30);

  FSTestApp app;
  fsBuildFlowApp(app);
  ASSERT_TRUE(app.store());
  FSTestContext before{{"fgapp", app.modelPath()}};
  EXPECT_TRUE(before.serve());
  UFSServer_ShutDown();
  // The cache keeps its models; a later request is still served.
  FSTestContext after{{"fgapp", app.modelPath()}};
  EXPECT_TRUE(after.serve());
  EXPECT_EQ(after.body, before.body);
  UFSServer_ShutDown();
  EXPECT_TRUE(recorder.events().empty());
}

// Each cleaner sees a stop request at the end of its own step of 1 s. Started a quarter step apart
// in the order the shut-down stops them last to first, stopped one after another they would keep
// it waiting three quarters of a step for each but the first (at least 1.5 s); asked together,
// they end within one step.
TEST(ShutDown, StopsTheCleanersTogether) {
  FSTestRecorder recorder;
  FSTestApp app;
  fsBuildFlowApp(app);
  ASSERT_TRUE(app.store());
  CCONullErrorHandler quiet;
  // First use starts a cleaner, even one that fails.
  IFSModelEntry* entry = UFSServerObjects::modelCache().getModelEntry(app.modelPath(), quiet, false);
  ASSERT_NE(entry, nullptr);
  entry->release();
  std::this_thread::sleep_for(250ms);  // sets the cleaners' steps apart
  EXPECT_EQ(UFSServerObjects::dmsPool().acquireConnection("NoSuchDatabase", "u", "p", "", quiet), nullptr);
  std::this_thread::sleep_for(250ms);
  EXPECT_EQ(UFSServerObjects::odbcPool().acquireConnection("fgNoSuchSource", "u", "p", "", quiet), nullptr);

  const auto before = std::chrono::steady_clock::now();
  UFSServer_ShutDown();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1350ms);
}
