#pragma once
// Building blocks for servers: an object root with its reference count, the wrappers that give an
// object its IUnknown (plain or aggregated), a class factory with the aggregation rule, error
// information support, and the server's class table with its entry-point helpers.
//
// A server class C derives from ObjectRoot<SingleThreaded or MultiThreaded> and from its
// interfaces, and provides
//   void* findInterface(REFIID iid);            // IUnknown included; null when not supported
//   static constexpr bool allowsAggregation;    // read by ClassFactory
// and optionally finalConstruct / finalRelease. It is made as ComObject<C> (or, inside an outer
// object, AggregatedObject<C>), never directly.
//
// Each library or program that uses these templates says FG_COM_SERVER_MODULE() once at namespace
// scope: its objects and factories then count in its own module lock count.
#include <atomic>
#include <new>
#include <span>
#include <string>
#include <utility>

#include "platform/com/errorinfo.h"
#include "platform/com/standaloneobject.h"
#include "platform/com/unknown.h"

namespace platform {

class ServerModule {
 public:
  void lock() noexcept { count_.fetch_add(1, std::memory_order_relaxed); }
  void unlock() noexcept { count_.fetch_sub(1, std::memory_order_acq_rel); }
  int32_t lockCount() const noexcept { return count_.load(std::memory_order_acquire); }

 private:
  std::atomic<int32_t> count_{0};
};

__attribute__((visibility("hidden"))) ServerModule& thisServerModule();

#define FG_COM_SERVER_MODULE()                                                   \
  namespace platform {                                                           \
  __attribute__((visibility("hidden"))) ServerModule& thisServerModule() {      \
    static ServerModule module;                                                  \
    return module;                                                               \
  }                                                                              \
  }

// Reference counts of objects used from one thread (apartment objects).
struct SingleThreaded {
  using Count = uint32_t;
  static ULONG increment(Count& count) { return ++count; }
  static ULONG decrement(Count& count) { return --count; }
};

// Reference counts of objects that any thread may use.
struct MultiThreaded {
  using Count = std::atomic<uint32_t>;
  static ULONG increment(Count& count) { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
  static ULONG decrement(Count& count) { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
};

template <class Model>
class ObjectRoot {
 public:
  using ThreadModel = Model;
  ObjectRoot(const ObjectRoot&) = delete;
  ObjectRoot& operator=(const ObjectRoot&) = delete;
  virtual ~ObjectRoot() { thisServerModule().unlock(); }

  // A failure destroys the new object and is the creation's result.
  virtual HRESULT finalConstruct() { return S_OK; }
  // Runs once when the last reference goes, before the destructor.
  virtual void finalRelease() {}

 protected:
  ObjectRoot() { thisServerModule().lock(); }
  typename Model::Count refs_{0};
};

template <class C>
class ComObject final : public C {
 public:
  template <class... Args>
  explicit ComObject(Args&&... args) : C(std::forward<Args>(args)...) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    void* found = this->findInterface(iid);
    *object = found;
    if (found == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return C::ThreadModel::increment(this->refs_); }
  ULONG Release() override {
    const ULONG left = C::ThreadModel::decrement(this->refs_);
    if (left == 0) {
      this->finalRelease();
      delete this;
    }
    return left;
  }
};

// An object inside an outer object: its interfaces' IUnknown methods go to the outer object, and
// the outer one holds the inner unknown, which alone counts and answers IUnknown with itself.
template <class C>
class AggregatedObject final : public C {
 public:
  explicit AggregatedObject(IUnknown* outer) : outer_(outer), inner_(this) {}

  HRESULT QueryInterface(REFIID iid, void** object) override { return outer_->QueryInterface(iid, object); }
  ULONG AddRef() override { return outer_->AddRef(); }
  ULONG Release() override { return outer_->Release(); }
  IUnknown* innerUnknown() { return &inner_; }

 private:
  class Inner final : public IUnknown {
   public:
    explicit Inner(AggregatedObject* owner) : owner_(owner) {}
    HRESULT QueryInterface(REFIID iid, void** object) override {
      if (object == nullptr) return E_POINTER;
      void* found = iid == IID_IUnknown ? static_cast<IUnknown*>(this) : owner_->findInterface(iid);
      *object = found;
      if (found == nullptr) return E_NOINTERFACE;
      static_cast<IUnknown*>(found)->AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return C::ThreadModel::increment(owner_->refs_); }
    ULONG Release() override {
      const ULONG left = C::ThreadModel::decrement(owner_->refs_);
      if (left == 0) {
        owner_->finalRelease();
        delete owner_;
      }
      return left;
    }

   private:
    AggregatedObject* owner_;
  };

  IUnknown* outer_;
  Inner inner_;
};

// Makes a C with one reference for the caller. E_OUTOFMEMORY when it cannot be allocated (or its
// constructor throws); a failing finalConstruct destroys it and gives that result.
template <class C, class... Args>
HRESULT makeObject(ComObject<C>** out, Args&&... args) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  ComObject<C>* object = nullptr;
  try {
    object = new (std::nothrow) ComObject<C>(std::forward<Args>(args)...);
  } catch (...) {
    object = nullptr;
  }
  if (object == nullptr) return E_OUTOFMEMORY;
  object->AddRef();
  const HRESULT hr = object->finalConstruct();
  if (FAILED(hr)) {
    object->Release();
    return hr;
  }
  *out = object;
  return S_OK;
}

// A new object asked for iid (the reference the caller gets is the only one).
template <class C>
HRESULT createObject(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  ComObject<C>* object = nullptr;
  const HRESULT made = makeObject<C>(&object);
  if (FAILED(made)) return made;
  const HRESULT hr = object->QueryInterface(iid, out);
  object->Release();
  return hr;
}

// A new object inside outer; *out receives its inner unknown.
template <class C>
HRESULT createAggregated(IUnknown* outer, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  AggregatedObject<C>* object = nullptr;
  try {
    object = new (std::nothrow) AggregatedObject<C>(outer);
  } catch (...) {
    object = nullptr;
  }
  if (object == nullptr) return E_OUTOFMEMORY;
  IUnknown* inner = object->innerUnknown();
  inner->AddRef();
  const HRESULT hr = object->finalConstruct();
  if (FAILED(hr)) {
    inner->Release();
    return hr;
  }
  *out = inner;
  return S_OK;
}

// The class factory of C: aggregation only when C allows it and the outer object asks for
// IUnknown, else CLASS_E_NOAGGREGATION. Live factories and LockServer locks count in the module.
template <class C>
class ClassFactory final : public StandaloneObject<IClassFactory, IID_IClassFactory> {
 public:
  ClassFactory() { thisServerModule().lock(); }
  ~ClassFactory() override { thisServerModule().unlock(); }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (outer != nullptr) {
      if (!C::allowsAggregation || iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
      return createAggregated<C>(outer, object);
    }
    return createObject<C>(iid, object);
  }
  HRESULT LockServer(int32_t lock) override {
    if (lock != 0) {
      thisServerModule().lock();
    } else {
      thisServerModule().unlock();
    }
    return S_OK;
  }
};

template <class C>
HRESULT classFactoryOf(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto* factory = new (std::nothrow) ClassFactory<C>();
  if (factory == nullptr) return E_OUTOFMEMORY;
  factory->AddRef();
  const HRESULT hr = factory->QueryInterface(iid, out);
  factory->Release();
  return hr;
}

// ISupportErrorInfo for an object whose automation interface is Iid.
template <const IID& Iid>
class SupportErrorInfoImpl : public ISupportErrorInfo {
 public:
  HRESULT InterfaceSupportsErrorInfo(REFIID iid) override { return iid == Iid ? S_OK : S_FALSE; }
};

// One class of a server's class table.
struct ServerClass {
  const CLSID* clsid;
  const char* description;       // default value of the class key
  const char* progId;            // versioned program identifier, or null
  const char* versionIndependentProgId;  // or null
  const char* threadingModel;    // "Apartment", "Free" or "Both"
  bool programmable;             // writes the "Programmable" subkey
  HRESULT (*getClassObject)(REFIID iid, void** out);  // null for a class clients may not create
};

// CLASS_E_CLASSNOTAVAILABLE for a class the table does not have or that has no factory.
HRESULT serverGetClassObject(std::span<const ServerClass> classes, REFCLSID clsid, REFIID iid, void** out);
// Writes each class's keys afresh (see the registration layout in the implementation), in table
// order; stops at the first failure and returns it as an HRESULT.
HRESULT serverRegister(std::span<const ServerClass> classes, const std::string& modulePath);
// Removes each class key with its subkeys and each program identifier key; the root "CLSID"
// key stays.
HRESULT serverUnregister(std::span<const ServerClass> classes);

struct TypeLibrary;
// As above, then the type library's keys (typelib.h): what DllRegisterServer of an automation
// server does.
HRESULT serverRegister(std::span<const ServerClass> classes, const TypeLibrary& library, const std::string& modulePath);
// The class keys, then the type library's keys; the first failure is the result, but every key
// is tried.
HRESULT serverUnregister(std::span<const ServerClass> classes, const TypeLibrary& library);

// DllCanUnloadNow of the calling library.
inline HRESULT serverCanUnloadNow() { return thisServerModule().lockCount() == 0 ? S_OK : S_FALSE; }

}  // namespace platform

// The four entry points of an automation server over its class table and type library; the file
// it registers is the library that holds its server module. The expanding file includes
// "platform/module.h".
#define FG_COM_SERVER_ENTRY_POINTS(classes, typeLibrary)                                            \
  extern "C" {                                                                                      \
  __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,      \
                                                                   void** out) {                    \
    return platform::serverGetClassObject(classes, clsid, iid, out);                                \
  }                                                                                                 \
  __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {                                \
    return platform::serverCanUnloadNow();                                                          \
  }                                                                                                 \
  __attribute__((visibility("default"))) HRESULT DllRegisterServer() {                              \
    return platform::serverRegister(                                                                \
        classes, typeLibrary,                                                                       \
        platform::moduleFileName(reinterpret_cast<const void*>(&platform::thisServerModule)));      \
  }                                                                                                 \
  __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {                            \
    return platform::serverUnregister(classes, typeLibrary);                                        \
  }                                                                                                 \
  }
