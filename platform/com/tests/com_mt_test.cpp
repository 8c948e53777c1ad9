// What several threads share: per-thread error information, atomic reference counts, events
// fired on a worker thread while sinks come and go, and one local server called from two threads.
#include <atomic>
#include <thread>
#include <vector>

#include "com_fixture.h"
#include "event_source.h"
#include "fixture/testserver.h"
#include "platform/module.h"
#include "platform/registry.h"

// Exercises COM state from several threads at once and judges it by totals taken after the threads
// have been joined. The first tests use objects made in this process and need no registry; the
// last two take the ComTest fixture, since they create objects by class id. Worker threads mostly
// borrow the objects, counters and pointers of the test body, so each join must come before the
// final checks and releases. Inside the workers, results go into atomic counters, and a failed
// call shows up as a total that is too low.
FG_COM_SERVER_MODULE()

namespace {

// An error record whose life can be watched: live rises on construction and falls on destruction.
// It starts with one reference for its creator, and the counter must outlive every record.
class CountedInfo final : public IErrorInfo {
 public:
  explicit CountedInfo(std::atomic<int>* live) : live_(live) { ++*live_; }
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid != IID_IUnknown && iid != IID_IErrorInfo) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because no member may be read after the delete. Taking it
    // from the decrement itself also lets just one thread see zero.
    const ULONG left = --refs_;
    if (left == 0) {
      --*live_;
      delete this;
    }
    return left;
  }
  HRESULT GetGUID(GUID* guid) override {
    *guid = GUID_NULL;
    return S_OK;
  }
  HRESULT GetSource(BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
  HRESULT GetDescription(BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
  HRESULT GetHelpFile(BSTR* text) override {
    *text = nullptr;
    return S_OK;
  }
  HRESULT GetHelpContext(uint32_t* context) override {
    *context = 0;
    return S_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
  std::atomic<int>* live_;
};

// The live count tells the story: 1 for this thread's record, 2 while the other thread holds its
// own, 1 after that thread has ended, and 0 once the first record is taken back and released.
TEST(ComThreads, ErrorInformationBelongsToItsThread) {
  std::atomic<int> live{0};
  auto* mine = new CountedInfo(&live);
  SetErrorInfo(0, mine);
  // SetErrorInfo holds its own reference, so from here on the thread's slot alone keeps the record
  // alive. The pointer is used later only for comparison.
  mine->Release();
  std::atomic<bool> otherSawNone{false};
  std::thread other([&] {
    IErrorInfo* seen = nullptr;
    otherSawNone = GetErrorInfo(0, &seen) == S_FALSE;
    auto* theirs = new CountedInfo(&live);
    SetErrorInfo(0, theirs);  // left behind: released when the thread ends
    theirs->Release();
  });
  // Waits for the thread's exit clean-up too, so the count below is already settled.
  other.join();
  EXPECT_TRUE(otherSawNone);
  EXPECT_EQ(live.load(), 1) << "the other thread's record went with the thread";
  IErrorInfo* back = nullptr;
  ASSERT_EQ(GetErrorInfo(0, &back), S_OK);
  EXPECT_EQ(back, static_cast<IErrorInfo*>(mine));
  back->Release();
  EXPECT_EQ(live.load(), 0);
}

// Eight threads make 2000 balanced pairs each, 16000 in all, on an object that the test holds
// once. A single lost update would leave the count off, or destroy the object while others still
// use it.
TEST(ComThreads, FreeThreadedCountsHoldUnderContention) {
  platform::ComObject<CEventSource>* source = nullptr;
  ASSERT_EQ(platform::makeObject<CEventSource>(&source), S_OK);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([source] {
      for (int i = 0; i < 2000; ++i) {
        source->AddRef();
        source->Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // AddRef returns the new count, so 2 means it was exactly 1 after the threads.
  EXPECT_EQ(source->AddRef(), 2u);
  source->Release();
  EXPECT_EQ(source->Release(), 0u);
  EXPECT_EQ(platform::serverCanUnloadNow(), S_OK);
}

// One sink stays connected throughout while 300 others connect and leave during the raising. The
// steady one must miss nothing, and changes to the list must not upset a pass in progress.
TEST(ComThreads, EventsFromAWorkerWhileSinksComeAndGo) {
  platform::ComObject<CEventSource>* source = nullptr;
  ASSERT_EQ(platform::makeObject<CEventSource>(&source), S_OK);
  auto* steady = new RecordingSink("steady", nullptr);
  uint32_t steadyCookie = 0;
  ASSERT_EQ(source->point().Advise(steady, &steadyCookie), S_OK);
  std::atomic<bool> stop{false};
  // Lets the main thread wait for ten finished passes; the 300 rounds could otherwise be over
  // before the worker had raised anything.
  std::atomic<int> passes{0};
  std::thread worker([&] {
    while (!stop) {
      source->raise(1);
      ++passes;
    }
  });
  for (int i = 0; i < 300; ++i) {
    auto* sink = new RecordingSink("passing", nullptr);
    uint32_t cookie = 0;
    ASSERT_EQ(source->point().Advise(sink, &cookie), S_OK);
    // The connection holds its own reference, so Unadvise can be what ends the sink's life, even
    // while the worker is raising.
    sink->Release();
    ASSERT_EQ(source->point().Unadvise(cookie), S_OK);
  }
  while (passes < 10) std::this_thread::yield();
  stop = true;
  worker.join();
  EXPECT_GE(steady->events.load(), 10);
  ASSERT_EQ(source->point().Unadvise(steadyCookie), S_OK);
  // Read after the worker has been joined, so the one raise that follows is the only possible
  // source of a change.
  const int before = steady->events.load();
  source->raise(1);
  EXPECT_EQ(steady->events.load(), before);
  steady->Release();
  source->Release();
}

class LocalServerThreads : public ComTest {};

TEST_F(LocalServerThreads, OneServerCalledFromTwoThreads) {
  const std::string clsid = "{6A1C2E10-3B5D-4F60-9A7B-0C1D2E3F4A11}";
  // The test writes the server's path itself, and this one key is enough for activation to find
  // and start the program.
  ASSERT_EQ(platform::Registry::setString(platform::Registry::Hive::ClassesRoot, "CLSID\\" + clsid + "\\LocalServer32",
                                          "", FG_COM_LOCALSERVER),
            platform::Registry::Success);
  CLSID id{};
  ASSERT_TRUE(platform::guidFromString(clsid, id));
  IDispatch* echo = nullptr;
  ASSERT_EQ(CoCreateInstance(id, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&echo)), S_OK);
  const DISPID concat = idOf(echo, u"Concat");
  std::atomic<int> good{0};
  auto work = [&](const char* tag) {
    for (int i = 0; i < 50; ++i) {
      // Last argument first: this is Concat("a", "0") in the first round of thread a, and "a0" is
      // expected. An answer delivered to the wrong thread would carry the other tag or number and
      // not be counted.
      VARIANT args[2] = {str(std::to_string(i)), str(tag)};
      DISPPARAMS params = {args, nullptr, 2, 0};
      VARIANT result;
      VariantInit(&result);
      if (echo->Invoke(concat, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr) == S_OK &&
          platform::fromBstr(result.bstrVal) == std::string(tag) + std::to_string(i))
        ++good;
      VariantClear(&result);
      VariantClear(&args[0]);
      VariantClear(&args[1]);
    }
  };
  std::thread a(work, "a");
  std::thread b(work, "b");
  a.join();
  b.join();
  // Two threads with 50 rounds each.
  EXPECT_EQ(good.load(), 100);
  echo->Release();
}

// Four threads create, use and release 25 objects each, while each of them asks five times for
// unused libraries to be freed. An unload must not hit a creation on another thread, and all 100
// sums have to come out right.
TEST_F(LocalServerThreads, InProcessCreationFromManyThreads) {
  platform::Module server;
  ASSERT_TRUE(server.open(FG_COM_TESTSERVER)) << server.error();
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(server.symbol("DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  std::atomic<int> sums{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&sums, t] {
      // A failed initialisation owes no CoUninitialize, so leaving here keeps the calls balanced.
      if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
      for (int i = 0; i < 25; ++i) {
        ITestCalc* calc = nullptr;
        if (CoCreateInstance(CLSID_TestCalc, nullptr, CLSCTX_INPROC_SERVER, IID_ITestCalc,
                             reinterpret_cast<void**>(&calc)) != S_OK)
          continue;
        int32_t sum = 0;
        if (calc->Add(t, i, &sum) == S_OK && sum == t + i) ++sums;
        calc->Release();
        if (i % 5 == 0) CoFreeUnusedLibraries();
      }
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(sums.load(), 100);
  auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(server.symbol("DllCanUnloadNow"));
  // All objects were released in the threads, so any count left over here was lost in a race.
  EXPECT_EQ(canUnload(), S_OK);
  CoFreeUnusedLibraries();
}

}  // namespace
