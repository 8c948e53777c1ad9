// Many request threads at once over one cached model, with the cleaner and forced reloads
// running beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CFSModelCache.h"
#include "FSFlowApp.h"
#include "FSTestContext.h"
#include "FSTestEnvironment.h"
#include "UFSServerObjects.h"

TEST(RequestFlowMt, SixteenThreadsServeAtOnce) {
  FSTestRecorder recorder;
  FSTestApp app;
  fsBuildFlowApp(app);
  ASSERT_TRUE(app.store());
  // Made once before the threads start, so that every exit page signs with the same key.
  FSTestContext warm{{"fgapp", app.modelPath()}, {"fgcurpage", "Other"}};
  ASSERT_TRUE(warm.serve());
  const std::string exitBody = warm.body;

  struct Case {
    std::vector<std::pair<std::string, std::string>> parameters;
    std::string body;
  };
  std::vector<Case> cases = {
      {{{"fgcurpage", "Start"}, {"Age", "20"}}, ""},
      {{{"fgcurpage", "Start"}, {"Weight", "90"}}, ""},
      {{{"fgcurpage", "Stuck"}}, ""},
      {{}, ""},
  };
  for (Case& c : cases) {
    FSTestContext context;
    context.param("fgapp", app.modelPath());
    for (auto& p : c.parameters) context.parameters.push_back(p);
    ASSERT_TRUE(context.serve());
    c.body = context.body;
  }

  constexpr int kThreads = 16;
  constexpr int kRequests = 40;
  std::atomic<int> mismatches{0};
  std::atomic<bool> stop{false};
  std::thread purger([&] {
    while (!stop) UFSServerObjects::modelCache().purgeStaleModels();
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        if (t == 0 && i % 4 == 0) {
          // A test-mode run reloads the model whenever nobody else uses it.
          FSTestContext test{{"fgapp", app.modelPath()}, {"fgmode", "test"}};
          if (!test.serve()) ++mismatches;
          continue;
        }
        if (t == 1 && i % 8 == 0) {
          FSTestContext exit{{"fgapp", app.modelPath()}, {"fgcurpage", "Other"}};
          if (!exit.serve() || exit.body != exitBody) ++mismatches;
          continue;
        }
        const Case& c = cases[static_cast<size_t>(t + i) % cases.size()];
        FSTestContext context;
        context.param("fgapp", app.modelPath());
        for (auto& p : c.parameters) context.parameters.push_back(p);
        if (!context.serve() || context.body != c.body) ++mismatches;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  stop = true;
  purger.join();
  EXPECT_EQ(mismatches.load(), 0);
  // Only the Stuck requests logged, one entry each.
  for (const auto& event : recorder.events()) EXPECT_NE(event.strings[2].find("Stuck"), std::string::npos);
}
