#pragma once
// The client of the control's own window messages: it hands the messages the control registered
// for to the control, and tells the subclassing component how the control answers each one. The
// control forgets it before it ends; a message arriving later is answered 0.
#include "GSubClass.h"
#include "control.h"
#include "platform/com/sinkobject.h"

namespace graphview {

class MessageClient final : public platform::SinkObject<ISubClass, IID_ISubClass> {
 public:
  explicit MessageClient(CGraphView* control) : control_(control) {}
  void forget() { control_ = nullptr; }
  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    return E_NOTIMPL;
  }
  HRESULT get_MsgResponse(int32_t* response) override {
    if (response == nullptr) return E_POINTER;
    *response = emrConsume;
    if (control_ != nullptr && subclass_ != nullptr) {
      int32_t message = 0;
      subclass_->get_CurrentMessage(&message);
      *response = control_->responseFor(static_cast<uint32_t>(message));
    }
    return S_OK;
  }
  HRESULT put_MsgResponse(int32_t) override { return S_OK; }
  HRESULT WindowProc(int32_t, int32_t iMsg, int32_t wParam, int32_t lParam, int32_t* result) override {
    if (result != nullptr) *result = 0;
    if (control_ == nullptr) return S_OK;
    const int32_t answer = control_->onMessage(static_cast<uint32_t>(iMsg), static_cast<uint32_t>(wParam), lParam);
    if (result != nullptr) *result = answer;
    return S_OK;
  }
  GSubClass* subclass_ = nullptr;

 private:
  CGraphView* control_;
};

}  // namespace graphview
