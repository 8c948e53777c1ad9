/*
 * Tests ACOSleeperThread with real threads and real time: when work falls due, how soon a stop
 * takes effect, what calls out of turn do, and what happens when doWork throws. Worker counts its
 * calls in atomics that the test thread polls through eventually, and EventCapture collects what
 * reaches the event log meanwhile. Lower time limits follow from period and step, while upper ones
 * leave room for slow machines.
 */
#include "ACOSleeperThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CCOLogicException.h"
#include "platform/eventlog.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Polls about once a millisecond until the condition holds, and gives up with false after the
// limit, so a thread that hangs fails the test instead of blocking it.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5000ms) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts its work calls and runs an optional action in each.
class Worker : public ACOSleeperThread {
 public:
  Worker(int period, int step, std::function<void(int)> action = {})
      : ACOSleeperThread(period, step), action_(std::move(action)) {}
  // Stops here and not in the base class, because doWork uses members that are gone once this
  // destructor has finished. The test is needed since stop throws on a thread that is not started.
  ~Worker() override {
    if (isStarted()) stop();
  }

  std::atomic<int> calls{0};
  std::atomic<bool> overlapped{false};
  // Clock ticks of the first call. They are stored after calls goes up, so read them once calls
  // has reached 2.
  std::atomic<Clock::rep> firstCall{0};

 protected:
  void doWork() override {
    // A flag that is already set means another call is still running.
    if (inCall_.exchange(true)) overlapped = true;
    const int call = ++calls;
    if (call == 1) firstCall = Clock::now().time_since_epoch().count();
    // Clears the flag even when the action throws; otherwise the next call would count as
    // overlapping.
    struct Leave {
      std::atomic<bool>& flag;
      ~Leave() { flag = false; }
    } leave{inCall_};
    if (action_) action_(call);
  }

 private:
  std::function<void(int)> action_;
  std::atomic<bool> inCall_{false};
};

// Records arrive on the worker thread while the test reads them, hence the lock and the copy that
// records returns. Declare it before the Worker, so that the thread has ended before the capture
// goes away.
class EventCapture {
 public:
  EventCapture() {
    platform::EventLog::setCaptureSink([this](const platform::EventRecord& r) {
      std::lock_guard<std::mutex> guard(lock_);
      records_.push_back(r);
    });
  }
  // The sink holds this, so it must be taken out before the object dies.
  ~EventCapture() { platform::EventLog::setCaptureSink({}); }
  std::vector<platform::EventRecord> records() {
    std::lock_guard<std::mutex> guard(lock_);
    return records_;
  }

 private:
  std::mutex lock_;
  std::vector<platform::EventRecord> records_;
};

TEST(ACOSleeperThreadMt, FirstWorkAfterOnePeriodThenEveryPeriod) {
  Worker w(50, 10);
  // Taken before start, so a delay in starting can lengthen the measured times but not shorten
  // them.
  const auto started = Clock::now();
  ASSERT_TRUE(w.start());
  EXPECT_TRUE(w.isStarted());
  ASSERT_TRUE(eventually([&] { return w.calls.load() >= 3; }));
  const auto elapsed = Clock::now() - started;
  w.stop();
  EXPECT_FALSE(w.isStarted());
  // five steps of at least 10 ms each before the first call, fifteen before the third
  EXPECT_GE(Clock::time_point(Clock::duration(w.firstCall.load())) - started, 50ms);
  EXPECT_GE(elapsed, 150ms);
  EXPECT_FALSE(w.overlapped.load());
}

TEST(ACOSleeperThreadMt, StopReturnsWithinAStep) {
  // With a period of a minute no work falls due during the test, which leaves the step as the
  // thing that bounds the stop.
  Worker w(60000, 10);
  ASSERT_TRUE(w.start());
  const auto before = Clock::now();
  w.stop();
  EXPECT_LT(Clock::now() - before, 500ms);  // one step is 10 ms; the margin is for slow runs
  EXPECT_EQ(w.calls.load(), 0);
}

// Each thread sees a stop request at the end of its own step. Started a tenth of a step apart and
// stopped newest first, stopping them one after another would wait nine tenths of a step for
// each but the first (1.8 s here); asked together first, they all end within one step (400 ms).
TEST(ACOSleeperThreadMt, ThreadsAskedTogetherEndWithinAboutOneStep) {
  constexpr int kStep = 400;
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < 6; ++i) {
    workers.push_back(std::make_unique<Worker>(60000, kStep));
    ASSERT_TRUE(workers.back()->start());
    std::this_thread::sleep_for(std::chrono::milliseconds(kStep / 10));  // sets their steps apart
  }
  const auto before = Clock::now();
  // Asks them all before waiting for the first, so their steps run out side by side.
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) (*it)->requestStop();
  for (auto it = workers.rbegin(); it != workers.rend(); ++it) {
    EXPECT_TRUE((*it)->isStarted());  // until stop has waited for it
    (*it)->stop();
  }
  // The limit lies between one step of 400 ms and the five waits of 360 ms that stopping in turn
  // would take.
  EXPECT_LT(Clock::now() - before, 1000ms);
}

TEST(ACOSleeperThreadMt, AStopRequestLastsUntilStopAndBindsNoLaterStart) {
  Worker w(10, 5);
  w.requestStop();  // not started: nothing to ask
  EXPECT_FALSE(w.isStarted());
  // Must run normally although a stop was requested before the start.
  ASSERT_TRUE(w.start());
  EXPECT_TRUE(eventually([&] { return w.calls.load() >= 1; }));
  w.requestStop();
  w.stop();
  // Read after stop, when the count can no longer move.
  const int afterFirstRun = w.calls.load();
  ASSERT_TRUE(w.start());
  EXPECT_TRUE(eventually([&] { return w.calls.load() > afterFirstRun; }));
  w.stop();
}

TEST(ACOSleeperThreadMt, PeriodBelowTheStepWorksEveryStep) {
  Worker w(1, 10);
  const auto started = Clock::now();
  ASSERT_TRUE(w.start());
  ASSERT_TRUE(eventually([&] { return w.calls.load() >= 3; }));
  // Three calls at one step of 10 ms each; a period of 1 ms does not shorten the step.
  EXPECT_GE(Clock::now() - started, 30ms);
  w.stop();
}

// Both misuses must throw an exception that names ACOSleeperThread as its source.
TEST(ACOSleeperThreadMt, StartAndStopOutOfTurnThrow) {
  Worker w(60000, 10);
  try {
    w.stop();
    FAIL() << "stop without start";
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "ACOSleeperThread");
  }
  ASSERT_TRUE(w.start());
  try {
    w.start();
    FAIL() << "second start";
  } catch (const CCOLogicException& e) {
    EXPECT_STREQ(e.getFileName(), "ACOSleeperThread");
  }
  // The refused second start must leave the first run going, so the stop below is in turn.
  EXPECT_TRUE(w.isStarted());
  w.stop();
}

TEST(ACOSleeperThreadMt, StartsAgainAfterStop) {
  Worker w(10, 5);
  ASSERT_TRUE(w.start());
  ASSERT_TRUE(eventually([&] { return w.calls.load() >= 1; }));
  w.stop();
  // stop has joined the thread: no later call can come, so there is nothing to wait for.
  EXPECT_FALSE(w.isStarted());
  const int afterFirstRun = w.calls.load();
  ASSERT_TRUE(w.start());
  EXPECT_TRUE(eventually([&] { return w.calls.load() > afterFirstRun; }));
  w.stop();
}

TEST(ACOSleeperThreadMt, StopFromInsideWorkIsRefusedAndReported) {
  EventCapture capture;
  // The action needs the worker before it is constructed, so it goes through this pointer, which
  // is set before start lets the thread use it.
  ACOSleeperThread* self = nullptr;
  std::atomic<bool> refused{false};
  Worker w(10, 5, [&](int call) {
    if (call != 1) return;
    try {
      self->stop();
    } catch (const CCOLogicException&) {
      refused = true;
      // Passed on so that it leaves doWork and is reported like other exceptions from there.
      throw;
    }
  });
  self = &w;
  ASSERT_TRUE(w.start());
  // A second call proves that the first has finished and that the thread outlived the refusal.
  ASSERT_TRUE(eventually([&] { return w.calls.load() >= 2; }));
  EXPECT_TRUE(refused.load());
  EXPECT_TRUE(w.isStarted());
  w.stop();
  ASSERT_FALSE(capture.records().empty());
}

// An exception out of doWork is written to the event log and the thread goes on.
TEST(ACOSleeperThreadMt, ThrowingWorkIsReportedAndTheThreadGoesOn) {
  // What the first call throws, and the parts that the report must then contain.
  struct Case {
    std::function<void()> thrower;
    std::vector<std::string> textHas;
  };
  const Case cases[] = {
      {[] { throw CCOLogicException("CFCPoolCleaner", 28); },
       {"CCOLogicException", "CFCPoolCleaner", "line 28"}},
      {[] { throw std::runtime_error("pool gone"); }, {"pool gone"}},
      {[] { throw 7; }, {"unknown exception"}},
  };
  for (const Case& c : cases) {
    EventCapture capture;
    Worker w(10, 5, [&](int call) {
      // Throwing in the first call alone makes exactly one record the expected result after three
      // calls.
      if (call == 1) c.thrower();
    });
    ASSERT_TRUE(w.start());
    ASSERT_TRUE(eventually([&] { return w.calls.load() >= 3; }));
    EXPECT_TRUE(w.isStarted());
    w.stop();
    const std::vector<platform::EventRecord> records = capture.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, "fgwcore");
    EXPECT_EQ(records[0].type, platform::EventType::error);
    // The report must stay on one line.
    EXPECT_EQ(records[0].text.find('\n'), std::string::npos) << records[0].text;
    EXPECT_NE(records[0].text.find("doWork"), std::string::npos) << records[0].text;
    for (const std::string& part : c.textHas)
      EXPECT_NE(records[0].text.find(part), std::string::npos) << records[0].text;
  }
}

TEST(ACOSleeperThreadMt, FailedReportStillLetsTheThreadGoOn) {
  EventCapture capture;
  // Makes the report itself fail while each call throws, so the thread has to survive both
  // failures.
  platform::EventLog::setFailRegistrations(true);
  Worker w(10, 5, [](int) { throw std::runtime_error("always"); });
  ASSERT_TRUE(w.start());
  EXPECT_TRUE(eventually([&] { return w.calls.load() >= 3; }));
  w.stop();
  // The switch is shared by the whole process and must not stay on for later tests.
  platform::EventLog::setFailRegistrations(false);
  EXPECT_TRUE(capture.records().empty());
}

TEST(ACOSleeperThreadMt, DestroyingAStartedThreadEndsIt) {
  // Has no destructor of its own, unlike Worker, so ending the thread is left to the base class.
  struct Quiet : ACOSleeperThread {
    Quiet() : ACOSleeperThread(60000, 5) {}
    void doWork() override {}
  };
  auto worker = std::make_unique<Quiet>();
  ASSERT_TRUE(worker->start());
  const auto before = Clock::now();
  worker.reset();
  EXPECT_LT(Clock::now() - before, 500ms);
}

}  // namespace
