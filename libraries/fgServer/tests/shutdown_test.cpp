// Shutting the server down: first with nothing running, then after requests.
#include <gtest/gtest.h>

#include "FSFlowApp.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "UFSServer.h"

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
