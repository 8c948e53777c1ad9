// FolderWatcher: watches a folder on a worker thread of its own and raises NotifyChange on every
// connected sink for each signalled change. The object lives in the multithreaded apartment.
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "FGAUTOUTILITYLib.h"
#include "UtilityObjects.h"
#include "UtilityTypeLib.h"
#include "platform/com/activation.h"
#include "platform/com/automationobject.h"
#include "platform/com/connectionpoint.h"
#include "platform/com/typeinfo.h"
#include "platform/dirwatch.h"

namespace {

constexpr DISPID kNotifyChange = 1;

const platform::ClassInterface kFolderWatcherInterfaces[] = {
    {&kIFolderWatcherTable, platform::kDualInterfaceFlags, IMPLTYPEFLAG_FDEFAULT},
    {&kIFolderWatcherEventsTable, 0, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE},
};
const platform::ClassDescription kFolderWatcherClass = {"FolderWatcher", &CLSID_FolderWatcher, "FolderWatcher Class",
                                                        kFolderWatcherInterfaces};

class CFolderWatcher : public platform::AutomationObject<IFolderWatcher, platform::MultiThreaded>,
                       public IConnectionPointContainer,
                       public IProvideClassInfo2 {
 public:
  static constexpr bool allowsAggregation = true;

  CFolderWatcher()
      : AutomationObject(kIFolderWatcherTable, CLSID_FolderWatcher),
        point_(static_cast<IFolderWatcher*>(this), this, DIID_IFolderWatcherEvents) {}

  void* findInterface(REFIID iid) {
    if (iid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
    if (iid == IID_IProvideClassInfo || iid == IID_IProvideClassInfo2) return static_cast<IProvideClassInfo2*>(this);
    return AutomationObject::findInterface(iid);
  }
  void finalRelease() override {
    stop();
    point_.unadviseAll();
  }

  HRESULT get_Enabled(VARIANT_BOOL* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = platform::toVariantBool(watching_.load());
    return S_OK;
  }
  HRESULT put_Enabled(VARIANT_BOOL newVal) override {
    return guarded([&] {
      if (newVal != 0) {
        start();
      } else {
        stop();
      }
      return S_OK;
    });
  }
  HRESULT get_Path(BSTR* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = nullptr;
    return guarded([&] { return platform::putBstr(pVal, path_); });
  }
  HRESULT put_Path(BSTR newVal) override {
    return guarded([&] {
      path_ = platform::fromBstr(newVal);
      if (worker_.joinable()) {
        stop();
        start();
      }
      return S_OK;
    });
  }
  HRESULT get_WatchSubtree(VARIANT_BOOL* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = platform::toVariantBool(subtree_);
    return S_OK;
  }
  HRESULT put_WatchSubtree(VARIANT_BOOL newVal) override {
    subtree_ = newVal != 0;
    return S_OK;
  }
  HRESULT get_NotifyFilter(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = static_cast<int32_t>(filter_);
    return S_OK;
  }
  HRESULT put_NotifyFilter(int32_t newVal) override {
    filter_ = static_cast<uint32_t>(newVal);
    return S_OK;
  }
  HRESULT get_Interval(int32_t* pVal) override {
    if (pVal == nullptr) return E_POINTER;
    *pVal = interval_.load();
    return S_OK;
  }
  // A wait slice must be positive: zero would spin and a negative one would never end a stop.
  HRESULT put_Interval(int32_t newVal) override {
    return guarded([&] {
      if (newVal <= 0) throw std::invalid_argument("Interval must be a positive number of milliseconds");
      interval_ = newVal;
      return S_OK;
    });
  }

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != DIID_IFolderWatcherEvents) return CONNECT_E_NOCONNECTION;
    point_.AddRef();
    *point = &point_;
    return S_OK;
  }
  HRESULT GetClassInfo(ITypeInfo** info) override { return platform::createClassTypeInfo(kFolderWatcherClass, info); }
  HRESULT GetGUID(uint32_t kind, GUID* guid) override {
    if (guid == nullptr) return E_POINTER;
    *guid = GUID_NULL;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *guid = *platform::defaultSourceInterface(kFolderWatcherClass)->iid;
    return S_OK;
  }

  // IUnknown of the two extra interfaces goes to the object's own.
  HRESULT QueryInterface(REFIID iid, void** object) override = 0;
  ULONG AddRef() override = 0;
  ULONG Release() override = 0;

 private:
  // The notification is opened here, so a folder that cannot be watched fails the call and the
  // watch reads as off.
  void start() {
    if (worker_.joinable()) {
      if (watching_.load()) return;
      worker_.join();  // ended early: its wait failed
    }
    std::unique_ptr<platform::ChangeNotification> notification =
        platform::ChangeNotification::open(path_, subtree_, filter_);
    if (!notification) {
      const int error = errno;
      throw std::runtime_error("cannot watch the folder \"" + path_ + "\": " + std::strerror(error));
    }
    run_ = true;
    watching_ = true;
    notification_ = std::move(notification);
    try {
      worker_ = std::thread(&CFolderWatcher::watch, this, notification_.get());
    } catch (...) {
      run_ = false;
      watching_ = false;
      notification_.reset();
      throw;
    }
  }
  // The worker's wait is interrupted, so a stop takes no longer than the handlers running.
  void stop() {
    run_ = false;
    if (notification_) notification_->interrupt();
    if (worker_.joinable()) worker_.join();
    notification_.reset();
    watching_ = false;
  }
  void watch(platform::ChangeNotification* notification) {
    // Idle priority: a quiet folder costs nothing.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    while (run_.load()) {
      const auto outcome = notification->wait(interval_.load());
      if (outcome == platform::ChangeNotification::Wait::Failed) break;
      if (outcome == platform::ChangeNotification::Wait::Signalled) {
        // Outside the point's lock: a handler may wait for another thread's Advise or Unadvise.
        point_.fire(kNotifyChange, &none);
        notification->rearm();
      }
    }
    watching_ = false;
    CoUninitialize();
  }

  platform::ConnectionPoint point_;
  // Owned here, used by the worker while it runs; released after the worker ended.
  std::unique_ptr<platform::ChangeNotification> notification_;
  std::thread worker_;
  std::atomic<int32_t> interval_{500};
  uint32_t filter_ = 0x17F;
  std::atomic<bool> run_{false};
  std::atomic<bool> watching_{false};
  bool subtree_ = true;
  std::string path_;
};

}  // namespace

HRESULT getFolderWatcherClassObject(REFIID iid, void** out) { return platform::classFactoryOf<CFolderWatcher>(iid, out); }
