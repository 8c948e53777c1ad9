// The in-process server: the global subclassing object, the timer and the entry points.
#include <array>

#include "GSubClass.h"
#include "clsTimer.h"
#include "dispargs.h"
#include "errors.h"
#include "platform/com/connectionpoint.h"
#include "platform/com/dispatchtable.h"
#include "platform/com/objectbase.h"
#include "platform/module.h"
#include "platform/window.h"
#include "subclassing.h"

FG_COM_SERVER_MODULE()

namespace {

using platform::DispMember;
using platform::DispParam;
using platform::PARAMFLAG_FIN;

// ---- GSubClass

HRESULT attachThunk(void* self, VARIANT* slots);
HRESULT detachThunk(void* self, VARIANT* slots);

const DispParam kAttachParams[] = {{"iwp", VT_VARIANT, PARAMFLAG_FIN, nullptr},
                                   {"hwnd", VT_I4, PARAMFLAG_FIN, nullptr},
                                   {"iMsg", VT_I4, PARAMFLAG_FIN, nullptr}};
const DispParam kCallOldParams[] = {{"hwnd", VT_I4, PARAMFLAG_FIN, nullptr},
                                    {"iMsg", VT_I4, PARAMFLAG_FIN, nullptr},
                                    {"wParam", VT_I4, PARAMFLAG_FIN, nullptr},
                                    {"lParam", VT_I4, PARAMFLAG_FIN, nullptr}};

const DispMember kGSubClassMembers[] = {
    {"AttachMessage", 0x60030001, DISPATCH_METHOD, kAttachParams, VT_EMPTY, false,
     "Start subclassing for a particular message.", attachThunk},
    {"DetachMessage", 0x60030002, DISPATCH_METHOD, kAttachParams, VT_EMPTY, false,
     "Stop subclassing for a particular message.", detachThunk},
    {"CurrentMessage", 0x68030000, DISPATCH_PROPERTYGET, {}, VT_I4, false,
     "Returns the message currently being worked on.  Only valid in the MsgResponse and WindowProc items of your "
     "implemented interface.",
     platform::dispThunk<&GSubClass::get_CurrentMessage>},
    {"CallOldWindowProc", 0x60030003, DISPATCH_METHOD, kCallOldParams, VT_I4, false,
     "Calls the window procedure for this handle which was installed before you added the subclass.",
     platform::dispThunk<&GSubClass::CallOldWindowProc>},
};
const platform::DispInterface kGSubClassTable = {"_GSubClass", &IID_GSubClass, "", kGSubClassMembers};

class CGSubClass : public platform::ObjectRoot<platform::SingleThreaded>,
                   public platform::DispatchImpl<GSubClass>,
                   public platform::SupportErrorInfoImpl<IID_GSubClass> {
 public:
  static constexpr bool allowsAggregation = false;
  CGSubClass() : DispatchImpl(kGSubClassTable) {}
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

// A late-bound caller passes the client as an object; its ISubClass pointer is its identity.
template <bool Attach>
HRESULT registrationThunk(void* self, VARIANT* slots) {
  IUnknown* object = subclasser::objectArgument(slots[0]);
  if (object == nullptr) return DISP_E_TYPEMISMATCH;
  ISubClass* client = nullptr;
  if (FAILED(object->QueryInterface(IID_ISubClass, reinterpret_cast<void**>(&client)))) return DISP_E_TYPEMISMATCH;
  auto* subclass = static_cast<GSubClass*>(self);
  const HRESULT hr = Attach ? subclass->AttachMessage(client, slots[1].lVal, slots[2].lVal)
                            : subclass->DetachMessage(client, slots[1].lVal, slots[2].lVal);
  client->Release();
  return hr;
}
HRESULT attachThunk(void* self, VARIANT* slots) { return registrationThunk<true>(self, slots); }
HRESULT detachThunk(void* self, VARIANT* slots) { return registrationThunk<false>(self, slots); }

// ---- clsTimer

class CTimer;

// The thread's timers by entry 1 to 100; an entry refers to a running timer without owning it.
struct TimerTable {
  std::array<CTimer*, 101> entries{};
  uint16_t highestUsed = 0;
};
thread_local TimerTable t_timers;

void timerProcedure(uint32_t id);

HRESULT putIntervalThunk(void* self, VARIANT* slots);
HRESULT putItemThunk(void* self, VARIANT* slots);
HRESULT putrefItemThunk(void* self, VARIANT* slots);

const DispParam kItemParam[] = {{nullptr, VT_VARIANT, PARAMFLAG_FIN, nullptr}};
const DispParam kIntervalParam[] = {{nullptr, VT_VARIANT, PARAMFLAG_FIN, nullptr}};
constexpr const char* kItemHelp = "Gets/sets a piece of additional data to store with the timer.";
constexpr const char* kIntervalHelp = "Gets/sets the interval at which the timer fires.  Set to zero to stop the timer.";
const DispMember kTimerMembers[] = {
    {"Item", 0x40030002, DISPATCH_PROPERTYGET, {}, VT_VARIANT, false, kItemHelp,
     platform::dispThunk<&clsTimer::get_Item>},
    {"Item", 0x40030002, DISPATCH_PROPERTYPUT, kItemParam, VT_EMPTY, false, kItemHelp, putItemThunk},
    {"Item", 0x40030002, DISPATCH_PROPERTYPUTREF, kItemParam, VT_EMPTY, false, kItemHelp, putrefItemThunk},
    {"Interval", 0x68030001, DISPATCH_PROPERTYGET, {}, VT_I4, false, kIntervalHelp,
     platform::dispThunk<&clsTimer::get_Interval>},
    {"Interval", 0x68030001, DISPATCH_PROPERTYPUT, kIntervalParam, VT_EMPTY, false, kIntervalHelp, putIntervalThunk},
    {"PulseTimer", 0x60030003, DISPATCH_METHOD, {}, VT_EMPTY, false, "", platform::dispThunk<&clsTimer::PulseTimer>},
};
const platform::DispInterface kTimerTable = {"_clsTimer", &IID_clsTimer, "", kTimerMembers};

class CTimer : public platform::ObjectRoot<platform::SingleThreaded>,
               public platform::DispatchImpl<clsTimer>,
               public IConnectionPointContainer,
               public platform::SupportErrorInfoImpl<IID_clsTimer> {
 public:
  static constexpr bool allowsAggregation = false;
  CTimer() : DispatchImpl(kTimerTable), events_(static_cast<clsTimer*>(this), this, DIID_clsTimerEvents) {
    VariantInit(&item_);
  }
  ~CTimer() override { VariantClear(&item_); }

  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_clsTimer) return static_cast<clsTimer*>(this);
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_ISupportErrorInfo) return static_cast<ISupportErrorInfo*>(this);
    return nullptr;
  }
  void finalRelease() override {
    int32_t stop = 0;
    put_Interval(&stop);
    events_.unadviseAll();
  }

  HRESULT get_Item(VARIANT* item) override {
    if (item == nullptr) return E_POINTER;
    VariantInit(item);
    return VariantCopy(item, &item_);
  }
  HRESULT put_Item(VARIANT item) override { return VariantCopyInd(&item_, &item); }
  HRESULT putref_Item(VARIANT item) override { return VariantCopyInd(&item_, &item); }
  HRESULT get_Interval(int32_t* interval) override {
    if (interval == nullptr) return E_POINTER;
    *interval = interval_;
    return S_OK;
  }
  HRESULT put_Interval(int32_t* value) override {
    if (value == nullptr) return E_POINTER;
    const int32_t wanted = *value;
    if (wanted <= 0) {
      if (interval_ > 0) stop();
      return S_OK;
    }
    if (wanted == interval_) return S_OK;
    if (interval_ > 0) stop();
    interval_ = wanted;
    return start();
  }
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
    events_.AddRef();
    return S_OK;
  }

  uint32_t systemTimer() const { return systemTimer_; }

 private:
  HRESULT start() {
    systemTimer_ = platform::setTimer(static_cast<uint32_t>(interval_), timerProcedure);
    if (systemTimer_ == 0) {
      interval_ = 0;
      return subclasser::raiseError(IID_clsTimer, eeCantCreateTimer, "Can't create system timer");
    }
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

HRESULT putIntervalThunk(void* self, VARIANT* slots) {
  int32_t value = 0;
  const HRESULT hr = subclasser::int32Argument(slots[0], &value);
  if (FAILED(hr)) return hr;
  HRESULT result = static_cast<clsTimer*>(self)->put_Interval(&value);
  // A caller that passed a reference sees the value as the timer left it.
  if (slots[0].vt == (VT_BYREF | VT_I4) && slots[0].plVal != nullptr) *slots[0].plVal = value;
  return result;
}
HRESULT putItemThunk(void* self, VARIANT* slots) {
  return static_cast<clsTimer*>(self)->put_Item(subclasser::dereferenced(slots[0]));
}
HRESULT putrefItemThunk(void* self, VARIANT* slots) {
  return static_cast<clsTimer*>(self)->putref_Item(subclasser::dereferenced(slots[0]));
}

const platform::ServerClass kClasses[] = {
    {&CLSID_GSubClass, "fgwSubClasser.GSubClass", "fgwSubClasser.GSubClass", nullptr,
     "Apartment", true, platform::classFactoryOf<CGSubClass>},
    {&CLSID_ISubClass, "fgwSubClasser.ISubClass", nullptr, nullptr, "Apartment", true, nullptr},
    {&CLSID_clsTimer, "fgwSubClasser.clsTimer", "fgwSubClasser.clsTimer", nullptr, "Apartment",
     true, platform::classFactoryOf<CTimer>},
};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return platform::serverGetClassObject(kClasses, clsid, iid, out);
}

__attribute__((visibility("default"))) HRESULT DllCanUnloadNow() { return platform::serverCanUnloadNow(); }

__attribute__((visibility("default"))) HRESULT DllRegisterServer() {
  return platform::serverRegister(kClasses, platform::moduleFileName(reinterpret_cast<const void*>(&DllRegisterServer)));
}

__attribute__((visibility("default"))) HRESULT DllUnregisterServer() { return platform::serverUnregister(kClasses); }

}
