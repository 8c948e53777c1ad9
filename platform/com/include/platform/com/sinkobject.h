#pragma once
// The IUnknown and IDispatch of a sink a client hands a server on the user-interface thread: a
// client of window messages, the sink of a timer's or a control's events. It answers IUnknown,
// IDispatch and Iid with Interface, describes no type, and begins with the one reference its
// maker holds. The count is plain for sinks that live on one thread; a sink whose events arrive
// on another thread takes std::atomic<ULONG> as Count.
#include "platform/com/dispatch.h"

namespace platform {

template <class Interface, const IID& Iid, class Count = ULONG>
class SinkObject : public Interface {
 public:
  SinkObject(const SinkObject&) = delete;
  SinkObject& operator=(const SinkObject&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Iid) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    if (count != nullptr) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** info) override {
    if (info != nullptr) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

 protected:
  SinkObject() = default;
  virtual ~SinkObject() = default;

 private:
  Count refs_{1};
};

}  // namespace platform
