// FolderWatcher on real folders: events within the interval plus a margin on every sink in
// connection order, sub-folders (made later too), a restart on a new path, a handler waiting for
// another thread's Unadvise, stop waiting for the worker, the refusals, and the class information.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UtilityTestSupport.h"
#include "platform/com/connectionpoint.h"
#include "platform/com/typeinfo.h"

namespace fgautoutility {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Drives a folder watcher through its COM interfaces on real folders and checks which sinks it
// calls, how often and in what order. The fixture creates the watcher and its event connection
// point; a test advises sinks, starts the watch, changes a file and polls counters that the sinks
// raise. Handlers run on the watcher's worker thread, so the shared log sits behind a mutex and
// the counters are atomic. A sink has to be connected before the change it should hear of. At the
// end the fixture drops the watcher and checks that no sink reference is left.
constexpr int32_t kInterval = 200;
// What a loaded machine may add to the interval before an event arrives.
constexpr auto kMargin = std::chrono::seconds(5);

// Polls about once a millisecond and returns as soon as the condition holds, so the limit costs
// time only on failure. The default limit is 200 ms plus 5 s, or 5.2 s.
bool waitUntil(const std::function<bool()>& condition, Clock::duration limit = std::chrono::milliseconds(kInterval) + kMargin) {
  const auto deadline = Clock::now() + limit;
  while (!condition()) {
    // The condition is asked once more after the deadline, so a thread that was descheduled past
    // it does not report a change that did arrive as missing.
    if (Clock::now() > deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// An event sink that counts its references but never deletes itself, because it lives as a fixture
// member. The count starts at 0, so 0 at the end means that nobody holds it any more.
class Sink final : public IDispatch {
 public:
  Sink(std::string name, std::vector<std::string>* log, std::mutex* logLock)
      : name_(std::move(name)), log_(log), logLock_(logLock) {}
  // Runs on the worker without a lock, so a test sets it before it starts the watch.
  std::function<void()> onEvent;
  std::atomic<int> events{0};

  HRESULT QueryInterface(REFIID iid, void** object) override {
    // The event interface is a pure dispatch interface without a virtual table of its own, so the
    // IDispatch pointer answers for it as well.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IFolderWatcherEvents) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override { return --refs_; }
  ULONG refs() const { return refs_; }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 uint32_t*) override {
    // Accepts just the expected call: member 1, as a method, without arguments. Anything else is
    // neither logged nor counted, so a wrongly formed delivery shows up as a wait that times out.
    if (id != 1 || flags != DISPATCH_METHOD || params == nullptr || params->cArgs != 0) return E_INVALIDARG;
    {
      // Held for the push alone and given back before onEvent runs; a handler that blocks would
      // otherwise also block a test that reads the log.
      std::lock_guard<std::mutex> lock(*logLock_);
      log_->push_back(name_);
    }
    if (onEvent) onEvent();
    // Raised after the handler returns, so a count of 1 means that the first handler call is over,
    // not merely begun.
    ++events;
    return S_OK;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  std::mutex* logLock_;
  std::atomic<ULONG> refs_{0};
};

class FolderWatcherTest : public UtilityServerTest {
 protected:
  // Several tests call the watcher or its connection point from a second thread; in the
  // multithreaded apartment they can use the same pointers there without marshalling.
  uint32_t apartment() const override { return COINIT_MULTITHREADED; }
  void SetUp() override {
    UtilityServerTest::SetUp();
    watched = root_ / "app";
    fs::create_directories(watched);
    watcher = create<IFolderWatcher>(CLSID_FolderWatcher, IID_IFolderWatcher);
    ASSERT_TRUE(watcher);
    ComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(watcher->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container.put())), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IFolderWatcherEvents, point.put()), S_OK);
    ASSERT_EQ(watcher->put_Interval(kInterval), S_OK);
  }
  void releaseObjects() override {
    // Both references go before the counts are read, since either could keep the watcher alive and
    // with it the references to sinks that were never unadvised.
    point.reset();
    watcher.reset();
    EXPECT_EQ(first.refs(), 0u);
    EXPECT_EQ(second.refs(), 0u);
  }
  uint32_t connect(Sink& sink) {
    uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(&sink, &cookie), S_OK);
    return cookie;
  }
  // Enabled is put last, so the watch starts with path, subtree and filter already set. A failed
  // ASSERT leaves this helper only, not the calling test.
  void watch(const fs::path& folder, bool subtree, int32_t filter) {
    ASSERT_EQ(watcher->put_Path(Bstr(folder.string())), S_OK);
    ASSERT_EQ(watcher->put_WatchSubtree(subtree ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
    ASSERT_EQ(watcher->put_NotifyFilter(filter), S_OK);
    ASSERT_EQ(watcher->put_Enabled(VARIANT_TRUE), S_OK);
  }
  static void touch(const fs::path& file) {
    // Append mode creates a missing file and lengthens an existing one. The stream closes when the
    // function returns, so the change is on the folder before the test starts waiting.
    std::ofstream out(file, std::ios::app);
    out << "x";
  }
  bool enabled() {
    VARIANT_BOOL on = 99;
    EXPECT_EQ(watcher->get_Enabled(&on), S_OK);
    return on == VARIANT_TRUE;
  }

  std::mutex logLock;
  std::vector<std::string> log;
  // The sinks are declared before the watcher and the point, so they are destroyed after them, and
  // the log and its lock outlive the sinks that point to them.
  Sink first{"first", &log, &logLock};
  Sink second{"second", &log, &logLock};
  fs::path watched;
  ComPtr<IFolderWatcher> watcher;
  ComPtr<IConnectionPoint> point;
};

TEST_F(FolderWatcherTest, DefaultsAndRefusals) {
  // A fresh object, because SetUp has already changed the interval of the fixture's watcher.
  ComPtr<IFolderWatcher> fresh = create<IFolderWatcher>(CLSID_FolderWatcher, IID_IFolderWatcher);
  // 99 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a getter that leaves its result
  // unwritten fails the comparison.
  VARIANT_BOOL flag = 99;
  ASSERT_EQ(fresh->get_Enabled(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  ASSERT_EQ(fresh->get_WatchSubtree(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  int32_t value = 0;
  ASSERT_EQ(fresh->get_NotifyFilter(&value), S_OK);
  // 383 is 0x17F, the filter that most of the other tests pass explicitly.
  EXPECT_EQ(value, 383);
  ASSERT_EQ(fresh->get_Interval(&value), S_OK);
  EXPECT_EQ(value, 500);
  BSTR path = nullptr;
  ASSERT_EQ(fresh->get_Path(&path), S_OK);
  EXPECT_EQ(take(path), "");
  // A folder that cannot be watched fails the put, and the watch reads as off.
  ASSERT_EQ(fresh->put_Path(Bstr((root_ / "missing").string())), S_OK);
  // The path put before this accepted a missing folder; the folder is tried only when the watch is
  // switched on.
  EXPECT_EQ(fresh->put_Enabled(VARIANT_TRUE), E_FAIL);
  const ErrorRecord error = takeError();
  EXPECT_EQ(error.guid, IID_IFolderWatcher);
  EXPECT_NE(error.description.find("cannot watch the folder"), std::string::npos) << error.description;
  ASSERT_EQ(fresh->get_Enabled(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_FALSE);
  EXPECT_EQ(fresh->put_Enabled(VARIANT_FALSE), S_OK);
  // A refused interval must leave the former one, here the default 500, in place.
  for (const int32_t bad : {0, -1}) {
    EXPECT_EQ(fresh->put_Interval(bad), E_FAIL) << bad;
    ASSERT_EQ(fresh->get_Interval(&value), S_OK);
    EXPECT_EQ(value, 500);
  }
}

TEST_F(FolderWatcherTest, ChangesReachEverySinkInConnectionOrder) {
  connect(first);
  connect(second);
  watch(watched, false, 16);
  EXPECT_TRUE(enabled());
  ASSERT_EQ(watcher->put_Enabled(VARIANT_TRUE), S_OK);  // a second start is no second worker
  touch(watched / "page.htm");
  // Waiting for the second sink is enough: sinks are called one after the other, so the first has
  // finished its call by then.
  ASSERT_TRUE(waitUntil([&] { return second.events.load() >= 1; }));
  EXPECT_GE(first.events.load(), 1);
  {
    std::lock_guard<std::mutex> lock(logLock);
    // At least two entries, not exactly two, since one touch can cause more than one event.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "first");
    EXPECT_EQ(log[1], "second");
  }
  const auto before = Clock::now();
  ASSERT_EQ(watcher->put_Enabled(VARIANT_FALSE), S_OK);
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(kInterval) + kMargin);
  EXPECT_FALSE(enabled());
  ASSERT_EQ(watcher->put_Enabled(VARIANT_FALSE), S_OK);
}

TEST_F(FolderWatcherTest, SubFoldersAlsoOnesMadeLater) {
  fs::create_directories(watched / "pages");
  connect(first);
  watch(watched, true, 0x17F);
  touch(watched / "pages" / "p.htm");
  ASSERT_TRUE(waitUntil([&] { return first.events.load() >= 1; }));
  fs::create_directories(watched / "later");
  // Making the folder is itself a change in the watched tree and has to raise the count.
  ASSERT_TRUE(waitUntil([&] { return first.events.load() >= 2; }));
  // The new folder's own changes count too; wait for quiet first so the count is fresh.
  int seen = first.events.load();
  touch(watched / "later" / "q.htm");
  ASSERT_TRUE(waitUntil([&] { return first.events.load() > seen; }));
}

TEST_F(FolderWatcherTest, PathPutWhileOnRestartsOnTheNewFolder) {
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  connect(first);
  watch(watched, false, 0x17F);
  // Enabled is not put again: the path put alone has to move the running watch. The new folder
  // lies beside the old one, so a watch still on the old one would report nothing.
  ASSERT_EQ(watcher->put_Path(Bstr(other.string())), S_OK);
  EXPECT_TRUE(enabled());
  touch(other / "page.htm");
  ASSERT_TRUE(waitUntil([&] { return first.events.load() >= 1; }));
}

TEST_F(FolderWatcherTest, AHandlerMayWaitForAnotherThreadsUnadvise) {
  connect(first);
  const uint32_t secondCookie = connect(second);
  // The handler runs on the worker, which goes on until TearDown: what it uses lives with it.
  struct Pass {
    std::atomic<bool> once{false};
    std::atomic<bool> unadvised{false};
    std::atomic<bool> sawUnadvise{false};
    std::atomic<bool> handled{false};
    std::thread leaving;
  };
  const auto pass = std::make_shared<Pass>();
  // A plain pointer takes no extra reference; the fixture's own reference keeps the point alive
  // until teardown.
  IConnectionPoint* const events = point.get();
  first.onEvent = [pass, events, secondCookie] {
    // Only the first event runs the experiment; later ones return at once.
    if (pass->once.exchange(true)) return;
    pass->leaving = std::thread([pass, events, secondCookie] {
      EXPECT_EQ(events->Unadvise(secondCookie), S_OK);
      pass->unadvised = true;
    });
    // Were the point locked for the delivery, the Unadvise would wait for this handler.
    pass->sawUnadvise = waitUntil([&] { return pass->unadvised.load(); }, kMargin);
    pass->handled = true;
  };
  watch(watched, false, 0x17F);
  touch(watched / "page.htm");
  ASSERT_TRUE(waitUntil([&] { return pass->handled.load(); }));
  // The handler assigns the thread before it sets handled, so after the wait above the thread
  // object is complete and can be joined.
  pass->leaving.join();
  EXPECT_TRUE(pass->sawUnadvise.load());
  // handled is set inside the handler but the count rises after it, so this waits until the first
  // call is counted before seen is read.
  ASSERT_TRUE(waitUntil([&] { return first.events.load() >= 1; }));
  // The second sink left before the pass reached it, and no later pass calls it.
  const int seen = first.events.load();
  touch(watched / "again.htm");
  ASSERT_TRUE(waitUntil([&] { return first.events.load() > seen; }));
  EXPECT_EQ(second.events.load(), 0);
}

TEST_F(FolderWatcherTest, StopWaitsForTheWorker) {
  connect(first);
  // Kept by the handler: a failed step leaves the worker running until TearDown.
  struct Pass {
    std::atomic<bool> inHandler{false};
    std::atomic<bool> release{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> stoppedBeforeHandlerEnded{false};
  };
  const auto pass = std::make_shared<Pass>();
  first.onEvent = [pass] {
    // One exchange both tells the test that the handler has been entered and lets later events
    // pass through.
    if (pass->inHandler.exchange(true)) return;
    EXPECT_TRUE(waitUntil([&] { return pass->release.load(); }, kMargin));
    // Sampled while the handler is still running: true here would mean that the put returned
    // before the worker was done.
    pass->stoppedBeforeHandlerEnded = pass->stopped.load();
  };
  watch(watched, false, 0x17F);
  touch(watched / "page.htm");
  ASSERT_TRUE(waitUntil([&] { return pass->inHandler.load(); }));
  std::thread stopping([&] {
    EXPECT_EQ(watcher->put_Enabled(VARIANT_FALSE), S_OK);
    pass->stopped = true;
  });
  pass->release = true;
  // The thread's lambda refers to locals of this test, so it has to end before they do.
  stopping.join();
  EXPECT_FALSE(pass->stoppedBeforeHandlerEnded.load());
  EXPECT_FALSE(enabled());
}

// Switching the watch off does not wait out the worker's check interval, however long it is.
TEST_F(FolderWatcherTest, StoppingDoesNotWaitOutTheInterval) {
  // Ten minutes, against the 5 s allowed for the stop below.
  ASSERT_EQ(watcher->put_Interval(600000), S_OK);
  watch(watched, false, 0x17F);
  // The future from std::async waits in its destructor, so even after a failed check the watcher
  // is not released under the running call.
  auto stopping = std::async(std::launch::async, [&] { return watcher->put_Enabled(VARIANT_FALSE); });
  ASSERT_EQ(stopping.wait_for(kMargin), std::future_status::ready);
  EXPECT_EQ(stopping.get(), S_OK);
  EXPECT_FALSE(enabled());
  // And it starts again as before.
  connect(first);
  ASSERT_EQ(watcher->put_Enabled(VARIANT_TRUE), S_OK);
  touch(watched / "page.htm");
  // The interval is still 600000 here, yet the event is expected within 5.2 s: delivery does not
  // wait for the interval either.
  EXPECT_TRUE(waitUntil([&] { return first.events.load() >= 1; }));
}

TEST_F(FolderWatcherTest, ReleasingWhileOnStopsTheWorker) {
  connect(first);
  watch(watched, true, 0x17F);
  touch(watched / "page.htm");
  ASSERT_TRUE(waitUntil([&] { return first.events.load() >= 1; }));
  // TearDown releases the watcher while it runs; the worker must be gone with it, and the sinks
  // released.
}

TEST_F(FolderWatcherTest, ClassInformationNamesTheEvents) {
  ComPtr<IProvideClassInfo2> info;
  ASSERT_EQ(watcher->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(info.put())), S_OK);
  GUID source = GUID_NULL;
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_EQ(source, DIID_IFolderWatcherEvents);
  ComPtr<ITypeInfo> klass;
  ASSERT_EQ(info->GetClassInfo(klass.put()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(klass->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, CLSID_FolderWatcher);
  EXPECT_EQ(attr->cImplTypes, 2);
  // The attributes belong to the type information and go back through the same object that lent
  // them.
  klass->ReleaseTypeAttr(attr);
  ComPtr<ITypeInfo> dual;
  ASSERT_EQ(watcher->GetTypeInfo(0, LOCALE_USER_DEFAULT, dual.put()), S_OK);
  FUNCDESC* desc = nullptr;
  // 8 is the function's position in the type description, while memid 5 is its dispatch
  // identifier; the two are numbered independently.
  ASSERT_EQ(dual->GetFuncDesc(8, &desc), S_OK);
  EXPECT_EQ(desc->memid, 5);
  EXPECT_EQ(desc->wFuncFlags, FUNCFLAG_FHIDDEN);
  dual->ReleaseFuncDesc(desc);
}

}  // namespace
}  // namespace fgautoutility
