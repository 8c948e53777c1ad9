#pragma once
// The IUnknown of an object that stands on its own (not a server class made through objectbase.h,
// and not counted in a module): any thread may hold it, and its last Release deletes it.
#include <atomic>

#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace platform {

// Answers IUnknown and Iid with Interface. An object that also implements Others names them
// after Iid and offers them through its own findInterface.
template <class Interface, const IID& Iid, class... Others>
class StandaloneObject : public Interface, public Others... {
 public:
  StandaloneObject(const StandaloneObject&) = delete;
  StandaloneObject& operator=(const StandaloneObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    void* found = findInterface(iid);
    *object = found;
    if (found == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  StandaloneObject() = default;
  virtual ~StandaloneObject() = default;

  // The interface pointer for iid, null when the object does not offer it.
  virtual void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == Iid) return static_cast<Interface*>(this);
    return nullptr;
  }

 private:
  std::atomic<uint32_t> refs_{0};
};

}  // namespace platform
