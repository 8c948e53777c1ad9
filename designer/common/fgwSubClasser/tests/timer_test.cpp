// Timers: ticks through the event loop, restarts, stops, the table of 100, and registration.
#include <filesystem>
#include <vector>

#include "platform/com/connectionpoint.h"
#include "platform/qtapplication.h"
#include "platform/registry.h"
#include "subclasser_fixture.h"

namespace {

// Counts ThatTime; may act on each one.
class TimerSink final : public TestDispatch<IDispatch, DIID_clsTimerEvents> {
 public:
  // Raised before onTick runs, so a handler that stops its timer has its own tick counted already.
  int ticks = 0;
  // Runs inside the event call, so whatever it does to the timer happens while the timer is still
  // raising the event.
  std::function<void()> onTick;
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    if (id != DISPID_ThatTime) return DISP_E_MEMBERNOTFOUND;
    ++ticks;
    if (onTick) onTick();
    return S_OK;
  }
};

// Timers come from the component's class factory and report to a TimerSink through their
// connection point. The tests judge a timer by its sink's count and by the interval it reads back,
// where 0 means stopped.
class TimerTest : public SubClasserLibrary {
 protected:
  // The caller owns one reference to the timer and, when it asks for a sink, one to the sink; the
  // connection keeps another on the sink until the timer goes. Without a sink the timer runs with
  // nobody listening.
  clsTimer* makeTimer(TimerSink** sink = nullptr) {
    clsTimer* timer = create<clsTimer>(CLSID_clsTimer, IID_clsTimer);
    if (timer == nullptr || sink == nullptr) return timer;
    IConnectionPointContainer* container = nullptr;
    EXPECT_EQ(timer->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(DIID_clsTimerEvents, &point), S_OK);
    *sink = new TimerSink();
    // The cookie is not kept because no test disconnects a sink by hand; the connection ends with
    // its timer.
    uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(*sink, &cookie), S_OK);
    point->Release();
    container->Release();
    return timer;
  }
  static int32_t intervalOf(clsTimer* timer) {
    // A stopped timer reads 0 and negative writes are stored as 0, so -1 can only mean that the
    // read failed.
    int32_t value = -1;
    timer->get_Interval(&value);
    return value;
  }
  // put_Interval takes its value by pointer; the parameter's address is good for the length of the
  // call.
  static HRESULT setInterval(clsTimer* timer, int32_t value) { return timer->put_Interval(&value); }
};

TEST_F(TimerTest, ATimerTicksUntilStoppedAndPulsesOnDemand) {
  TimerSink* sink = nullptr;
  clsTimer* timer = makeTimer(&sink);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(intervalOf(timer), 0);
  // A pulse raises the event at once, running or not.
  EXPECT_EQ(timer->PulseTimer(), S_OK);
  // The interval is still 0 here, so this one tick can only come from the pulse.
  EXPECT_EQ(sink->ticks, 1);
  ASSERT_EQ(setInterval(timer, 5), S_OK);
  EXPECT_EQ(intervalOf(timer), 5);
  // The pulse counts as one of the four, so at least three ticks came through the event loop.
  ASSERT_TRUE(platform::test::waitUntil([&] { return sink->ticks >= 4; }));
  // A handler may stop its own timer.
  sink->onTick = [&] { setInterval(timer, 0); };
  ASSERT_TRUE(platform::test::waitUntil([&] { return intervalOf(timer) == 0; }));
  // Read only after the interval has become 0, so the tick that stopped the timer is included.
  const int stoppedAt = sink->ticks;
  // Another timer ticking shows that the stopped one keeps still.
  TimerSink* otherSink = nullptr;
  clsTimer* other = makeTimer(&otherSink);
  setInterval(other, 5);
  ASSERT_TRUE(platform::test::waitUntil([&] { return otherSink->ticks >= 3; }));
  EXPECT_EQ(sink->ticks, stoppedAt);
  other->Release();
  timer->Release();
  sink->Release();
  otherSink->Release();
}

TEST_F(TimerTest, IntervalWritesFollowTheirRules) {
  clsTimer* timer = makeTimer();
  EXPECT_EQ(setInterval(timer, 0), S_OK);  // stopped already: nothing
  EXPECT_EQ(intervalOf(timer), 0);
  EXPECT_EQ(setInterval(timer, -3), S_OK);
  EXPECT_EQ(intervalOf(timer), 0);
  // Long intervals keep ticks out of this test, which looks only at the stored value.
  EXPECT_EQ(setInterval(timer, 100000), S_OK);
  EXPECT_EQ(setInterval(timer, 100000), S_OK);  // the same value keeps the running timer
  EXPECT_EQ(setInterval(timer, 50000), S_OK);
  EXPECT_EQ(intervalOf(timer), 50000);
  EXPECT_EQ(setInterval(timer, -1), S_OK);  // negative acts as 0
  EXPECT_EQ(intervalOf(timer), 0);
  timer->Release();
}

TEST_F(TimerTest, TheItemKeepsWhatWasStoredLast) {
  clsTimer* timer = makeTimer();
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 42;
  EXPECT_EQ(timer->put_Item(number), S_OK);
  clsTimer* object = makeTimer();
  VARIANT reference;
  VariantInit(&reference);
  reference.vt = VT_DISPATCH;
  reference.pdispVal = object;
  // The reference replaces the number 42 stored before; there is one item, whichever of the two
  // members writes it.
  EXPECT_EQ(timer->putref_Item(reference), S_OK);
  object->Release();  // the item keeps its own reference
  VARIANT read;
  VariantInit(&read);
  EXPECT_EQ(timer->get_Item(&read), S_OK);
  EXPECT_EQ(read.vt, VT_DISPATCH);
  // After the test's own Release the object lives on through the item and through read, so the
  // pointer is still good to compare.
  EXPECT_EQ(read.pdispVal, static_cast<IDispatch*>(object));
  // get_Item handed out a reference of its own. Left uncleared, it would keep the object alive and
  // fail the unload check in TearDown.
  VariantClear(&read);
  // Storing an item does not start the timer.
  EXPECT_EQ(intervalOf(timer), 0);
  timer->Release();
}

// The entries belong to running timers, not to existing ones: extra can be created with the table
// full, and only its start fails.
TEST_F(TimerTest, OneHundredTimersFillTheTableAndTheNextStaysStopped) {
  std::vector<clsTimer*> timers;
  for (int i = 0; i < 100; ++i) {
    timers.push_back(makeTimer());
    ASSERT_EQ(setInterval(timers.back(), 100000), S_OK) << i;
  }
  clsTimer* extra = makeTimer();
  EXPECT_EQ(setInterval(extra, 100000), static_cast<HRESULT>(0x80040000u + eeTooManyTimers));
  EXPECT_EQ(lastError(), (std::pair<std::string, std::string>{"Too many timers", "fgwSubClasser.WindowProc"}));
  // A start that found no entry leaves no timer running behind the table's back.
  EXPECT_EQ(intervalOf(extra), 0);
  // Releasing a running timer stops it and frees its entry for the next start.
  timers[37]->Release();
  timers.erase(timers.begin() + 37);
  // The release brought the table from 100 entries down to 99, so the timer refused before now
  // gets the free one.
  EXPECT_EQ(setInterval(extra, 100000), S_OK);
  extra->Release();
  for (clsTimer* timer : timers) timer->Release();
}

TEST_F(TimerTest, ReleasingARunningTimerStopsItsTicks) {
  TimerSink* sink = nullptr;
  clsTimer* timer = makeTimer(&sink);
  setInterval(timer, 5);
  ASSERT_TRUE(platform::test::waitUntil([&] { return sink->ticks >= 1; }));
  timer->Release();  // the connection let go of the sink too
  // The test's own reference keeps the sink readable after the timer has gone.
  const int ticks = sink->ticks;
  TimerSink* otherSink = nullptr;
  clsTimer* other = makeTimer(&otherSink);
  setInterval(other, 5);
  ASSERT_TRUE(platform::test::waitUntil([&] { return otherSink->ticks >= 3; }));
  EXPECT_EQ(sink->ticks, ticks);
  other->Release();
  otherSink->Release();
  sink->Release();
}

TEST_F(TimerTest, IntervalByDispatchIdentifierTakesAReference) {
  clsTimer* timer = makeTimer();
  int32_t value = 20000;
  VARIANT argument;
  VariantInit(&argument);
  // This is the form the interface declares, a pointer to the value. The call further down passes
  // a plain number, which Invoke accepts as well.
  argument.vt = VT_BYREF | VT_I4;
  argument.plVal = &value;
  // In a property put the new value travels as a named argument with this identifier.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params = {&argument, &put, 1, 1};
  EXPECT_EQ(timer->Invoke(0x68030001, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(intervalOf(timer), 20000);
  VARIANT plain;
  VariantInit(&plain);
  plain.vt = VT_I4;
  plain.lVal = 0;
  // Only the argument changes; the count and the named identifier still fit. The 0 also stops the
  // timer before its release.
  params.rgvarg = &plain;
  EXPECT_EQ(timer->Invoke(0x68030001, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(intervalOf(timer), 0);
  timer->Release();
}

TEST_F(TimerTest, RegisteredClassesAreCreatedByIdentifier) {
  // The scratch registry has to exist before DllRegisterServer runs, so that the entries land
  // there and disappear with it at the end.
  const std::filesystem::path folder = platform::comtest::makeScratchRegistry("fg_subclasser");
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  auto registerServer = reinterpret_cast<DllRegisterServerFunction>(library_.symbol("DllRegisterServer"));
  ASSERT_EQ(registerServer(), S_OK);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"fgwSubClasser.clsTimer", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_clsTimer);
  GSubClass* subclass = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_GSubClass, nullptr, CLSCTX_INPROC_SERVER, IID_GSubClass,
                             reinterpret_cast<void**>(&subclass)),
            S_OK);
  ASSERT_NE(subclass, nullptr);
  subclass->Release();
  IUnknown* notCreatable = nullptr;
  // ISubClass is there for clients to implement, so its class has an identifier but cannot be
  // created.
  EXPECT_NE(CoCreateInstance(CLSID_ISubClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&notCreatable)),
            S_OK);
  CoUninitialize();
  platform::comtest::removeScratchRegistry(folder);
}

}  // namespace
