// Connection points: sinks in connection order, disconnection during delivery, references.
#include <gtest/gtest.h>

#include "event_source.h"

// Exercises a connection point through its COM interfaces: the fixture gets the point from the
// source's container, attaches recording sinks and raises events. The sinks write name and event
// id into one shared log, so a single comparison checks both who was called and in what order.
// Several cases change the connections from inside a handler while a delivery is running. Teardown
// releases the point and the source, then checks that no object keeps the module loaded.
FG_COM_SERVER_MODULE()

namespace {

class ConnectionPointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(platform::makeObject<CEventSource>(&source_), S_OK);
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(source_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(IID_ITestEvents, &point_), S_OK);
    container->Release();
  }
  void TearDown() override {
    // Either pointer can be null here: setup may have stopped early, or a test has released them
    // itself and cleared them.
    if (point_ != nullptr) point_->Release();
    if (source_ != nullptr) source_->Release();
    EXPECT_EQ(platform::serverCanUnloadNow(), S_OK);
  }
  RecordingSink* connect(const std::string& name, uint32_t& cookie) {
    auto* sink = new RecordingSink(name, &log_);
    EXPECT_EQ(point_->Advise(sink, &cookie), S_OK);
    sink->Release();  // the connection holds it now
    // A borrowed pointer, valid only while the connection or a delivery holds the sink.
    return sink;
  }

  platform::ComObject<CEventSource>* source_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  std::vector<std::string> log_;
};

TEST_F(ConnectionPointTest, DeliversToEverySinkInConnectionOrder) {
  uint32_t first = 0;
  uint32_t second = 0;
  connect("a", first);
  connect("b", second);
  // Cookies start at 1, which leaves 0 free to mean no connection.
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  source_->raise(1);
  source_->raise(7);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:1", "b:1", "a:7", "b:7"}));
  EXPECT_EQ(point_->Unadvise(first), S_OK);
  // A cookie is used up by its first Unadvise; 0 and 9 were not given out by this point, and all
  // three get the same error.
  EXPECT_EQ(point_->Unadvise(first), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point_->Unadvise(0), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point_->Unadvise(9), CONNECT_E_NOCONNECTION);
  // The freed first place is taken by the next sink, which is then called first.
  uint32_t third = 0;
  connect("c", third);
  // The cookie follows the place: c gets 1 again after a has left it, so a stale copy of a's
  // cookie would now disconnect c.
  EXPECT_EQ(third, 1u);
  log_.clear();
  source_->raise(2);
  EXPECT_EQ(log_, (std::vector<std::string>{"c:2", "b:2"}));
}

TEST_F(ConnectionPointTest, UnadviseDuringDeliveryIsSafe) {
  uint32_t first = 0;
  uint32_t second = 0;
  uint32_t third = 0;
  RecordingSink* a = connect("a", first);
  connect("b", second);
  connect("c", third);
  // a disconnects itself (its last reference) and c, which is then not called in this pass.
  a->onEvent = [&] {
    // The sink's own Invoke is still running here, so the delivery has to hold a reference beyond
    // the connection's.
    EXPECT_EQ(point_->Unadvise(first), S_OK);
    EXPECT_EQ(point_->Unadvise(third), S_OK);
  };
  source_->raise(3);
  // b still gets event 3 although the sinks on both sides of it were removed during the pass.
  EXPECT_EQ(log_, (std::vector<std::string>{"a:3", "b:3"}));
  log_.clear();
  source_->raise(4);
  EXPECT_EQ(log_, (std::vector<std::string>{"b:4"}));
}

TEST_F(ConnectionPointTest, ConnectingFromAHandlerIsSafe) {
  uint32_t first = 0;
  RecordingSink* a = connect("a", first);
  uint32_t later = 0;
  a->onEvent = [&] {
    // The check on later keeps event 6 from connecting a second sink.
    if (later == 0) connect("late", later);
  };
  source_->raise(5);
  // Drops what event 5 logged, so the test does not fix whether a sink connected during a pass is
  // called in that same pass.
  log_.clear();
  source_->raise(6);
  EXPECT_EQ(log_, (std::vector<std::string>{"a:6", "late:6"}));
}

TEST_F(ConnectionPointTest, SinksAreHeldFromAdviseToUnadvise) {
  auto* sink = new RecordingSink("s", nullptr);
  uint32_t cookie = 0;
  ASSERT_EQ(point_->Advise(sink, &cookie), S_OK);
  // One reference belongs to the creator and one to the connection.
  EXPECT_EQ(sink->refs(), 2u);
  ASSERT_EQ(point_->Unadvise(cookie), S_OK);
  EXPECT_EQ(sink->refs(), 1u);
  ASSERT_EQ(point_->Advise(sink, &cookie), S_OK);
  // The container's final release lets every sink go.
  point_->Release();
  // Cleared so that teardown does not release the point or the source a second time.
  point_ = nullptr;
  source_->Release();
  source_ = nullptr;
  EXPECT_EQ(sink->refs(), 1u);
  sink->Release();
}

TEST_F(ConnectionPointTest, RefusesSinksWithoutTheInterface) {
  IUnknown* notASink = nullptr;
  // The source itself serves as the wrong sink: its findInterface knows IUnknown and the container
  // interface but not IDispatch.
  ASSERT_EQ(source_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&notASink)), S_OK);
  // Starts at a nonzero value so that the check below proves a refused Advise resets the cookie.
  uint32_t cookie = 5;
  EXPECT_EQ(point_->Advise(notASink, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  notASink->Release();
  EXPECT_EQ(point_->Advise(nullptr, &cookie), E_POINTER);
}

TEST_F(ConnectionPointTest, PointKnowsItsInterfaceAndContainer) {
  IID iid = GUID_NULL;
  EXPECT_EQ(point_->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, IID_ITestEvents);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(point_->GetConnectionPointContainer(&container), S_OK);
  IUnknown* a = nullptr;
  IUnknown* b = nullptr;
  // COM identity is compared through IUnknown, since pointers to other interfaces of one object
  // may differ.
  container->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  source_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  container->Release();
  IConnectionPoint* other = nullptr;
  ASSERT_EQ(source_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  // An interface that the source does not send events through is refused, and the output stays
  // null.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &other), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(other, nullptr);
  container->Release();
}

}  // namespace
