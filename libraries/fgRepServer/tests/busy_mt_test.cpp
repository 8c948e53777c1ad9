/*
 * Checks that one report runs at a time, first through whole requests against a fake product and
 * then on the bare lock with many threads. The request test holds the first run inside OpenCatalog
 * while a second request is served, so the overlap is certain and does not depend on timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "FGReportLock.h"
#include "FGReportRun.h"
#include "RSFakeProduct.h"
#include "RSTestContext.h"
#include "RSTestEnvironment.h"

namespace {

class BusyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_ = installation_.files().writeFile("sales.rep", "report");
    // The function captures this fixture, so TearDown has to remove it before the fixture goes
    // away.
    setReportApplicationFactory([this](IDispatch** out) { return product_.createApplication(out); });
  }
  void TearDown() override { setReportApplicationFactory({}); }

  RSTestInstallation installation_;
  RSFakeProduct product_;
  std::string report_;
};

TEST_F(BusyTest, ASecondRequestWhileOneRunsGetsTheBusyMessageAlone) {
  std::promise<void> running;
  std::promise<void> secondDone;
  std::shared_future<void> release = secondDone.get_future().share();
  // Lets only the first OpenCatalog block. The third request calls it too, and a second set_value
  // on the same promise would throw.
  std::atomic<bool> first{true};
  product_.beforeCall = [&](const std::string& member) {
    if (member != "OpenCatalog" || !first.exchange(false)) return;
    running.set_value();
    // Generous: the second request answers at once.
    release.wait_for(std::chrono::seconds(20));
  };

  RSTestContext one;
  installation_.signedRequest(one, report_, "/apps/a.fgm", "'##1\r\n");
  std::thread firstRequest([&one] { one.serve(); });
  // From here on the first request surely holds the lock.
  running.get_future().wait();

  RSTestContext two;
  installation_.signedRequest(two, report_, "/apps/a.fgm", "'##1\r\n");
  EXPECT_TRUE(two.serve());
  secondDone.set_value();
  firstRequest.join();

  EXPECT_EQ(two.body, rsAppMessage(63));
  EXPECT_NE(one.body.find("window.location.replace"), std::string::npos);

  // Shows that the first request gave the lock up when it ended.
  RSTestContext three;
  installation_.signedRequest(three, report_, "/apps/a.fgm", "'##1\r\n");
  EXPECT_TRUE(three.serve());
  EXPECT_NE(three.body.find("window.location.replace"), std::string::npos);
}

TEST(ReportLockTest, OneHolderAmongManyThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 200;
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> acquired{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int round = 0; round < kRounds; ++round) {
        if (!acquireReportLock()) continue;
        CFGReportLockGuard guard;
        acquired.fetch_add(1);
        // fetch_add returns the count before adding, so anything but 0 means another thread held
        // the lock at the same moment.
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
        std::this_thread::yield();
        // Has to happen before guard releases the lock at the end of the round, or the next holder
        // could be counted as an overlap.
        holders.fetch_sub(1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_GT(acquired.load(), 0);
  // Succeeds only if the last guard left the lock free.
  EXPECT_TRUE(acquireReportLock());
  releaseReportLock();
}

}  // namespace
