/*
 * These tests exercise threads that sleep and are woken, pools of workers fed from a task queue,
 * and the queue in which waiting items stand in line. Small subclasses supply the bodies: a
 * sleeper that records every wake-up code and a pool whose workers store the tasks they handled.
 * Values written by a running thread are read through atomics, under a mutex or after a join.
 * Where a test depends on another thread having got somewhere, it polls for that state with a
 * deadline instead of sleeping for a fixed time.
 */
#include "TFThread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "ExGeneric.h"
#include "TFThreadItem.h"
#include "TFThreadPool.h"
#include "TFThreadQueue.h"
#include "TFWorkerThread.h"

namespace {

// Checks the condition about every 2 ms and gives up after 30 seconds. The long deadline costs
// time only when a test fails.
template <typename Condition>
bool waitFor(Condition condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Sleeps in a loop until a stop is requested and keeps the last code lightSleep gave. The starting
// value 99 is none of the codes the tests expect, so a match proves that a sleep really ended.
// period is a plain field and must be set before start.
class Sleeper : public TFThread {
 public:
  Sleeper() : TFThread(false, false) {}
  std::atomic<unsigned> lastCode{99};
  std::atomic<int> sleeps{0};
  unsigned long period = 0;

 protected:
  void routine() override {
    while (!stopRequested) {
      lastCode = lightSleep(period);
      ++sleeps;
    }
  }
};

TEST(TFThreadTest, LightSleepEndsOnWakeUpTimeOutAndStop) {
  Sleeper sleeper;
  sleeper.start();
  // The wake-up may come before the body has fallen asleep and must still be delivered. After it
  // the body sleeps again without limit, so the code stays 7 until stop.
  sleeper.wakeUp(7);
  ASSERT_TRUE(waitFor([&] { return sleeper.lastCode == 7u; })) << "lightSleep(0) sleeps until woken";
  sleeper.stop();
  EXPECT_EQ(sleeper.lastCode, 1u) << "stop wakes the body with code 1";
  EXPECT_FALSE(sleeper.isStarted());
  sleeper.stop();  // a stopped thread: nothing happens

  Sleeper timed;
  timed.period = 5;
  timed.start();
  ASSERT_TRUE(waitFor([&] { return timed.sleeps >= 2; }));
  EXPECT_EQ(timed.lastCode, 0u) << "a time-out gives 0";
  timed.stop();
}

// Changing the priority needs a running thread and raises without one, while stopping a thread
// that was never started does nothing.
TEST(TFThreadTest, StartTwiceRaisesAndAFreshThreadIsQuiet) {
  Sleeper never;
  never.stop();  // never started: nothing
  try {
    never.adjustPriority(0);
    ADD_FAILURE() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "TFThread::adjustPriority");
    delete e;
  }
  Sleeper twice;
  twice.start();
  EXPECT_NE(twice.getThreadId(), 0u);
  EXPECT_TRUE(twice.adjustPriority(0));
  try {
    twice.start();
    ADD_FAILURE() << "no raise";
  } catch (ExGeneric* e) {
    EXPECT_EQ(e->text, "TFThread::start");
    delete e;
  }
  // The refused second start leaves the first thread running, so it still has to be stopped.
  twice.stop();
}

// Many stops against bodies that wake up and fall asleep again all the time: no stop may be lost
// (each would hang in its join).
TEST(TFThreadTest, NoStopIsLostAgainstBusyWakeUps) {
  for (int round = 0; round < 50; ++round) {
    Sleeper sleeper;
    sleeper.start();
    std::atomic<bool> stopping{false};
    std::thread waker([&] {
      while (!stopping) sleeper.wakeUp(5);
    });
    ASSERT_TRUE(waitFor([&] { return sleeper.sleeps > 0; }));
    // The stop comes while the waker is still at work, since the race between the two is what is
    // tested. The waker is joined before the round ends because it uses the sleeper.
    sleeper.stop();
    stopping = true;
    waker.join();
  }
}

class Worker;

// Collects the handled tasks under handledMutex. While gateOpen is false, each worker stays inside
// the task it has taken, which lets a test fill the queue.
class Pool : public TFThreadPool {
 public:
  explicit Pool(unsigned long count) : TFThreadPool(count, 0) {}
  // The workers use this class's mutex, list and gate, so they must have ended before those
  // members are destroyed; stopping in the base destructor would be too late.
  ~Pool() override { stop(); }
  std::mutex handledMutex;
  std::vector<unsigned long> handled;
  std::atomic<bool> gateOpen{true};

 protected:
  TFThread* createWorker(TFThreadPool* pool) override;
};

class Worker : public TFWorkerThread {
 public:
  explicit Worker(TFThreadPool* pool) : TFWorkerThread(pool) {}

 protected:
  void processTask(bool gotTask, unsigned long, unsigned long task) override {
    if (!gotTask) return;
    Pool* owner = static_cast<Pool*>(pool);
    while (!owner->gateOpen) std::this_thread::yield();
    std::lock_guard<std::mutex> hold(owner->handledMutex);
    owner->handled.push_back(task);
  }
};

// Defined down here because Worker must be complete before it can be created, while Worker itself
// needs the members of Pool.
TFThread* Pool::createWorker(TFThreadPool* pool) { return new Worker(pool); }

// Task numbers start at 2 because 1 ends a worker. Numbers 2 to 2001 make 2000 tasks per round,
// and stop returns only after all of them are handled. The rounds show that a stopped pool can be
// started again.
TEST(TFThreadPoolTest, HandlesEveryTaskPostedBeforeStopAndRestarts) {
  Pool pool(3);
  EXPECT_FALSE(pool.postTask(5, 0)) << "not started";
  for (int round = 0; round < 3; ++round) {
    pool.start();
    pool.start();  // started: nothing
    for (unsigned long task = 2; task < 2002; ++task) ASSERT_TRUE(pool.postTask(task, 0));
    pool.stop();
    pool.stop();  // stopped: nothing
    std::lock_guard<std::mutex> hold(pool.handledMutex);
    EXPECT_EQ(pool.handled.size(), 2000u) << "round " << round;
    pool.handled.clear();
  }
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  // A count of 0 lets the pool choose: twice the processors plus two, so 10 workers on a machine
  // with four.
  EXPECT_EQ(Pool(0).getThreadCount(), 2 * static_cast<unsigned long>(processors) + 2);
}

// Tasks 2 to 1501 are 1500 in all. With two held by the workers, at least 1498 have to wait in the
// queue, and none may be refused or lost.
TEST(TFThreadPoolTest, MoreThan1024TasksWaitInTheQueue) {
  Pool pool(2);
  pool.gateOpen = false;
  pool.start();
  // The two workers hold one task each; the rest wait in the queue.
  for (unsigned long task = 2; task < 1502; ++task) ASSERT_TRUE(pool.postTask(task, 0));
  // The gate must open before the stop, which waits for every posted task and would otherwise
  // never return.
  pool.gateOpen = true;
  pool.stop();
  std::lock_guard<std::mutex> hold(pool.handledMutex);
  EXPECT_EQ(pool.handled.size(), 1500u);
}

TEST(TFThreadPoolTest, TaskOneEndsOneWorkerAndLatePostsAreDropped) {
  Pool pool(2);
  pool.start();
  pool.postTask(1, 0);
  pool.postTask(10, 0);
  ASSERT_TRUE(waitFor([&] {
    std::lock_guard<std::mutex> hold(pool.handledMutex);
    return pool.handled.size() == 1;
  })) << "one worker is left and handles the task";
  std::atomic<bool> posting{true};
  std::thread late([&] {
    while (posting) pool.postTask(20, 0);
  });
  // Posts keep arriving during and after the stop. How many of them are handled is left open; what
  // counts is that none of the calls hangs and that none of the tasks turns up after the restart.
  pool.stop();
  posting = false;
  late.join();
  // Whatever was left over from the late poster must not reach the next start.
  {
    std::lock_guard<std::mutex> hold(pool.handledMutex);
    pool.handled.clear();
  }
  pool.start();
  pool.postTask(30, 0);
  pool.stop();
  std::lock_guard<std::mutex> hold(pool.handledMutex);
  EXPECT_EQ(pool.handled, std::vector<unsigned long>{30});
}

// A limit of 0 lets all three items stand in line. Each signal releases the oldest one and hands
// it its pointer, so item 0 must get the first value, item 1 the second and item 2 the third.
TEST(TFThreadQueueTest, WaitersWakeOldestFirstWithTheWakersPointer) {
  TFThreadQueue queue(0);
  int values[3] = {0, 1, 2};
  TFThreadItem items[3] = {TFThreadItem(nullptr), TFThreadItem(nullptr), TFThreadItem(nullptr)};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] { EXPECT_TRUE(items[i].wait(queue)); });
    // Each waiter is in line before the next one comes.
    ASSERT_TRUE(waitFor([&] { return items[i].isWaiting(); }));
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(queue.signal(&values[i]));
  EXPECT_FALSE(queue.signal(nullptr)) << "nobody waits";
  for (std::thread& waiter : waiters) waiter.join();
  // getData is read only after the joins, when every wait has returned.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i].getData(), &values[i]) << i;
}

// With a limit of 1 the first item fills the queue. Both refused waits return false at once
// instead of blocking this thread, and they must not disturb the item already in line, which still
// gets its value.
TEST(TFThreadQueueTest, ALimitedQueueRefusesAndAnItemWaitsOnce) {
  TFThreadQueue queue(1);
  TFThreadItem first(nullptr), second(nullptr);
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    first.wait(queue);
    done = true;
  });
  ASSERT_TRUE(waitFor([&] { return first.isWaiting(); }));
  EXPECT_FALSE(second.wait(queue)) << "the queue is full";
  EXPECT_FALSE(first.wait(queue)) << "the item already waits";
  int value = 4;
  EXPECT_TRUE(queue.signal(&value));
  waiter.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(first.getData(), &value);
  EXPECT_FALSE(queue.enqueue(nullptr));
}

}  // namespace
