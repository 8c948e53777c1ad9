#pragma once
// The IUnknown of an object the control hands the subclassing component: a client of window
// messages or the sink of a timer's events. It answers IUnknown, IDispatch and Iid with
// Interface, describes no type, and begins with the one reference its maker holds.
#include "platform/com/dispatch.h"

namespace graphview {

template <class Interface, const IID& Iid>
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
  ULONG refs_ = 1;
};

}  // namespace graphview
