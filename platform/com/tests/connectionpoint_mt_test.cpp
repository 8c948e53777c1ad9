// A pass that holds the point's lock: a sink that another thread disconnects during the pass is
// still called in it, and the disconnection returns only after the pass; a handler on the
// delivering thread may disconnect without a deadlock.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "event_source.h"

// Builds an event source with two recording sinks for each case and delivers events through
// fireHoldingLock, which keeps the connection list locked while sinks run. One case sets a second
// thread against the delivering thread and orders them with atomic flags; the other calls Unadvise
// from inside a handler. After each case the source is released, and the module must then report
// that nothing keeps it loaded.
FG_COM_SERVER_MODULE()

namespace {

// Gives up after ten seconds, so a lost signal fails the test instead of hanging it.
bool waitFor(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class HeldPassTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(platform::makeObject<CEventSource>(&source_), S_OK); }
  void TearDown() override {
    source_->Release();
    EXPECT_EQ(platform::serverCanUnloadNow(), S_OK);
  }
  RecordingSink* connect(const char* name, uint32_t& cookie) {
    auto* sink = new RecordingSink(name, nullptr);
    EXPECT_EQ(source_->point().Advise(sink, &cookie), S_OK);
    // The connection keeps the sink alive from here; the returned pointer is borrowed and ends
    // with Unadvise or with the source.
    sink->Release();
    return sink;
  }
  platform::ComObject<CEventSource>* source_ = nullptr;
};

TEST_F(HeldPassTest, NoSinkLeavesInTheMiddleOfAPass) {
  uint32_t first = 0;
  uint32_t second = 0;
  RecordingSink* a = connect("a", first);
  RecordingSink* b = connect("b", second);
  std::atomic<bool> inPass{false};
  std::atomic<bool> leaving{false};
  std::atomic<bool> left{false};
  std::atomic<int> secondCalledAfterLeave{0};
  a->onEvent = [&] {
    inPass = true;
    EXPECT_TRUE(waitFor(leaving));
  };
  // Unadvise drops the connection's reference, and b's counters are still read after that.
  b->AddRef();
  b->onEvent = [&] {
    // Counts a call to b that comes after Unadvise has returned, which must not happen.
    if (left.load()) ++secondCalledAfterLeave;
  };
  std::thread other([&] {
    ASSERT_TRUE(waitFor(inPass));
    // Set before Unadvise, because that call blocks until the pass ends while a waits for this
    // flag inside the pass.
    leaving = true;
    EXPECT_EQ(source_->point().Unadvise(second), S_OK);
    left = true;
  });
  source_->point().fireHoldingLock(5, nullptr);
  other.join();
  EXPECT_EQ(a->events.load(), 1);
  EXPECT_EQ(b->events.load(), 1);
  EXPECT_EQ(secondCalledAfterLeave.load(), 0);
  // The second pass reaches only a, whose wait ends at once because leaving is still set.
  source_->point().fireHoldingLock(6, nullptr);
  EXPECT_EQ(a->events.load(), 2);
  EXPECT_EQ(b->events.load(), 1);
  b->Release();
}

TEST_F(HeldPassTest, AHandlerMayDisconnectItself) {
  uint32_t first = 0;
  uint32_t second = 0;
  RecordingSink* a = connect("a", first);
  RecordingSink* b = connect("b", second);
  b->AddRef();
  // Runs on the thread that already holds the lock, so Unadvise has to be able to enter it again.
  a->onEvent = [&] { EXPECT_EQ(source_->point().Unadvise(first), S_OK); };
  source_->point().fireHoldingLock(1, nullptr);
  source_->point().fireHoldingLock(2, nullptr);
  EXPECT_EQ(b->events.load(), 2);
  EXPECT_EQ(source_->point().connectionCount(), 1u);
  b->Release();
}

}  // namespace
