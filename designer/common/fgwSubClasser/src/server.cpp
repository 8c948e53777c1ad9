// The in-process server: the global subclassing object, the timer and the entry points.
#include <array>

#include "GSubClass.h"
#include "clsTimer.h"
#include "errors.h"
#include "platform/com/connectionpoint.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/objectbase.h"
#include "platform/com/typeinfo.h"
#include "platform/module.h"
#include "platform/window.h"
#include "subclassing.h"
#include "typelib.h"

// Exposes the subclassing functions and a windowless timer as COM objects. The subclassing object
// keeps no registrations of its own but forwards to subclassing.cpp, so its instances share one
// set. A running timer owns a system timer and stands in its thread's table; a tick reaches
// timerProcedure with the system timer's id, which finds the entry and raises ThatTime through the
// connection point. The class table at the end tells the entry points what can be created.
FG_COM_SERVER_MODULE()

namespace {

// ---- GSubClass

class CGSubClass : public platform::ObjectRoot<platform::SingleThreaded>,
                   public platform::DispatchImpl<GSubClass>,
                   public platform::SupportErrorInfoImpl<IID_GSubClass> {
 public:
  static constexpr bool allowsAggregation = false;
  CGSubClass() : DispatchImpl(subclasser::kGSubClassTable) {}
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_GSubClass) return static_cast<GSubClass*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }
  HRESULT AttachMessage(ISubClass* iwp, int32_t hwnd, int32_t iMsg) override {
    return subclasser::attachMessage(iwp, hwnd, iMsg);
  }
  HRESULT DetachMessage(ISubClass* iwp, int32_t hwnd, int32_t iMsg) override {
    return subclasser::detachMessage(iwp, hwnd, iMsg);
  }
  HRESULT get_CurrentMessage(int32_t* message) override {
    if (message == nullptr) return E_POINTER;
    *message = subclasser::currentMessage();
    return S_OK;
  }
  HRESULT CallOldWindowProc(int32_t hwnd, int32_t iMsg, int32_t wParam, int32_t lParam, int32_t* result) override {
    if (result == nullptr) return E_POINTER;
    *result = subclasser::callOldWindowProc(hwnd, iMsg, wParam, lParam);
    return S_OK;
  }
};

// ---- clsTimer

class CTimer;

// The thread's timers by entry 1 to 100; an entry refers to a running timer without owning it.
struct TimerTable {
  // Index 0 stays unused, so 101 places hold 100 timers.
  std::array<CTimer*, 101> entries{};
  // Upper bound for the scans. It is not lowered when a timer stops, so entries below it can be
  // null.
  uint16_t highestUsed = 0;
};
// Each thread has its own 100 entries, so a timer must be stopped on the thread that started it to
// find its entry.
thread_local TimerTable t_timers;

void timerProcedure(uint32_t id);

class CTimer : public platform::ObjectRoot<platform::SingleThreaded>,
               public platform::DispatchImpl<clsTimer>,
               public IConnectionPointContainer,
               public IProvideClassInfo2,
               public platform::SupportErrorInfoImpl<IID_clsTimer> {
 public:
  static constexpr bool allowsAggregation = false;
  CTimer() : DispatchImpl(subclasser::kTimerTable), events_(static_cast<clsTimer*>(this), this, DIID_clsTimerEvents) {
    VariantInit(&item_);
  }
  ~CTimer() override { VariantClear(&item_); }

  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_clsTimer) return static_cast<clsTimer*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }
  // The table holds a bare pointer, so the timer must leave it before the object goes, or the next
  // tick would reach a dead object. Setting the interval to 0 does that through stop().
  void finalRelease() override {
    int32_t stop = 0;
    put_Interval(&stop);
    events_.unadviseAll();
  }

  HRESULT get_Item(VARIANT* item) override {
    if (item == nullptr) return E_POINTER;
    // VariantCopy clears its target first, so the caller's possibly uninitialised variant must be
    // made empty beforehand.
    VariantInit(item);
    return VariantCopy(item, &item_);
  }
  // VariantCopyInd follows a by-reference variant, so item_ keeps the value and not a pointer into
  // the caller's storage.
  HRESULT put_Item(VARIANT item) override { return VariantCopyInd(&item_, &item); }
  HRESULT putref_Item(VARIANT item) override { return VariantCopyInd(&item_, &item); }
  HRESULT get_Interval(int32_t* interval) override {
    if (interval == nullptr) return E_POINTER;
    *interval = interval_;
    return S_OK;
  }
  // An unchanged period returns early and does not disturb the running timer: with 500 set,
  // another 500 does nothing, while 200 kills the system timer and starts a new one. Zero or less
  // on a stopped timer succeeds without effect.
  HRESULT put_Interval(int32_t* value) override {
    if (value == nullptr) return E_POINTER;
    const int32_t wanted = *value;
    if (wanted <= 0) {
      if (interval_ > 0) stop();
      return S_OK;
    }
    if (wanted == interval_) return S_OK;
    if (interval_ > 0) stop();
    // Must stand between the two calls: stop() zeroes interval_ and start() reads it.
    interval_ = wanted;
    return start();
  }
  // Serves the ticks, but a client may also call it directly; the event is then raised even while
  // the timer is stopped.
  HRESULT PulseTimer() override {
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    events_.fire(DISPID_ThatTime, &none);
    return S_OK;
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != DIID_clsTimerEvents) return CONNECT_E_NOCONNECTION;
    *point = &events_;
    // The pointer handed out carries a reference that the caller has to release.
    events_.AddRef();
    return S_OK;
  }

  HRESULT GetClassInfo(ITypeInfo** info) override { return platform::createClassTypeInfo(subclasser::kTimerClass, info); }
  HRESULT GetGUID(uint32_t kind, GUID* guid) override { return platform::classInfoGuid(subclasser::kTimerClass, kind, guid); }
  // IUnknown of the extra interfaces goes to the object's own.
  HRESULT QueryInterface(REFIID iid, void** object) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

  uint32_t systemTimer() const { return systemTimer_; }

 private:
  HRESULT start() {
    systemTimer_ = platform::setTimer(static_cast<uint32_t>(interval_), timerProcedure);
    if (systemTimer_ == 0) {
      // Back to 0, so that a later put_Interval with the same period tries again instead of
      // returning early as unchanged.
      interval_ = 0;
      return subclasser::raiseError(IID_clsTimer, eeCantCreateTimer, "Can't create system timer");
    }
    // The lowest free entry is taken: with 1 and 3 in use the timer gets 2, and highestUsed stays
    // 3.
    for (uint16_t entry = 1; entry <= 100; ++entry) {
      if (t_timers.entries[entry] != nullptr) continue;
      t_timers.entries[entry] = this;
      if (entry > t_timers.highestUsed) t_timers.highestUsed = entry;
      return S_OK;
    }
    // No entry is free: the new system timer would tick for nobody, so it goes again.
    platform::killTimer(systemTimer_);
    systemTimer_ = 0;
    interval_ = 0;
    return subclasser::raiseError(IID_clsTimer, eeTooManyTimers, "Too many timers");
  }
  // Finds the entry by system timer id, kills the timer and frees the place for another. Both
  // members end at 0, so a second call does nothing.
  void stop() {
    interval_ = 0;
    if (systemTimer_ == 0) return;
    for (uint16_t entry = 1; entry <= t_timers.highestUsed; ++entry) {
      CTimer* timer = t_timers.entries[entry];
      if (timer == nullptr || timer->systemTimer_ != systemTimer_) continue;
      platform::killTimer(systemTimer_);
      t_timers.entries[entry] = nullptr;
      break;
    }
    systemTimer_ = 0;
  }

  platform::ConnectionPoint events_;
  VARIANT item_;
  int32_t interval_ = 0;
  uint32_t systemTimer_ = 0;
};

// A tick whose timer has already left the table matches no entry and is dropped.
void timerProcedure(uint32_t id) {
  for (uint16_t entry = 1; entry <= t_timers.highestUsed; ++entry) {
    CTimer* timer = t_timers.entries[entry];
    if (timer == nullptr || timer->systemTimer() != id) continue;
    // A handler may stop or release the timer.
    static_cast<clsTimer*>(timer)->AddRef();
    timer->PulseTimer();
    static_cast<clsTimer*>(timer)->Release();
    return;
  }
}

// ISubClass has no factory because clients implement that interface themselves.
const platform::ServerClass kClasses[] = {
    {&CLSID_GSubClass, "fgwSubClasser.GSubClass", "fgwSubClasser.GSubClass", nullptr,
     "Apartment", true, platform::classFactoryOf<CGSubClass>},
    {&CLSID_ISubClass, "fgwSubClasser.ISubClass", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_clsTimer, "fgwSubClasser.clsTimer", "fgwSubClasser.clsTimer", nullptr, "Apartment",
     true, platform::classFactoryOf<CTimer>},
};

}  // namespace

FG_COM_SERVER_ENTRY_POINTS(kClasses, subclasser::kTypeLibrary)
