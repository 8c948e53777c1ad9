/*
 * Connects an owner's two callbacks to the subclassing component through a reference-counted sink.
 * The component is created at the first attach, and each successful attach is recorded so that it
 * can be undone later. Calls from the component reach the sink, which passes them to the callbacks
 * while it still has them. The owner's end undoes the registrations first and then empties the
 * sink, which may outlive the owner if others hold references.
 */
#include "shell/SubClassClient.h"

#include <algorithm>

#include "platform/com/activation.h"
#include "platform/com/sinkobject.h"

class SubClassClient::Sink final : public platform::SinkObject<ISubClass, IID_ISubClass> {
 public:
  Sink(Response response, Procedure procedure) : response_(std::move(response)), procedure_(std::move(procedure)) {}

  // With the callbacks empty, late calls get the default answers, and the borrowed subclass
  // pointer below is no longer used.
  void forget() {
    response_ = nullptr;
    procedure_ = nullptr;
  }
  GSubClass* subclass = nullptr;

  HRESULT Invoke(DISPID, REFIID, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*, uint32_t*) override {
    return E_NOTIMPL;
  }

  HRESULT get_MsgResponse(int32_t* response) override {
    if (response == nullptr) return E_POINTER;
    *response = emrConsume;
    // The getter isn't told which message is meant, so it asks the component for the current one.
    if (response_ && subclass != nullptr) {
      int32_t message = 0;
      subclass->get_CurrentMessage(&message);
      *response = response_(static_cast<uint32_t>(message));
    }
    return S_OK;
  }
  HRESULT put_MsgResponse(int32_t) override { return S_OK; }
  HRESULT WindowProc(int32_t hwnd, int32_t iMsg, int32_t wParam, int32_t lParam, int32_t* result) override {
    if (result != nullptr) *result = 0;
    if (!procedure_) return S_OK;
    const int32_t answer = procedure_(hwnd, static_cast<uint32_t>(iMsg), static_cast<uint32_t>(wParam), lParam);
    if (result != nullptr) *result = answer;
    return S_OK;
  }

 private:
  Response response_;
  Procedure procedure_;
};

SubClassClient::SubClassClient(Response response, Procedure procedure)
    : sink_(new Sink(std::move(response), std::move(procedure))) {}

SubClassClient::~SubClassClient() {
  detachAll();
  sink_->forget();
  if (subclass_ != nullptr) subclass_->Release();
  sink_->Release();
}

bool SubClassClient::connect() {
  if (subclass_ != nullptr) return true;
  const HRESULT hr = CoCreateInstance(CLSID_GSubClass, nullptr, CLSCTX_INPROC_SERVER, IID_GSubClass,
                                      reinterpret_cast<void**>(&subclass_));
  if (FAILED(hr)) {
    // Kept null so that the next attach tries again.
    subclass_ = nullptr;
    return false;
  }
  sink_->subclass = subclass_;
  return true;
}

HRESULT SubClassClient::attach(platform::WindowHandle window, uint32_t message) {
  if (!connect()) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = subclass_->AttachMessage(sink_, window, static_cast<int32_t>(message));
  // The same pair attached twice is recorded twice, and each detach takes off one record.
  if (SUCCEEDED(hr)) registrations_.emplace_back(window, message);
  return hr;
}

HRESULT SubClassClient::detach(platform::WindowHandle window, uint32_t message) {
  auto found = std::find(registrations_.begin(), registrations_.end(), std::make_pair(window, message));
  // A pair that isn't recorded gives S_FALSE, which SUCCEEDED counts as success.
  if (found == registrations_.end() || subclass_ == nullptr) return S_FALSE;
  registrations_.erase(found);
  return subclass_->DetachMessage(sink_, window, static_cast<int32_t>(message));
}

void SubClassClient::detachAll() {
  while (!registrations_.empty()) {
    auto [window, message] = registrations_.back();
    // Taken off before the call, so the loop ends even when a detach fails.
    registrations_.pop_back();
    if (subclass_ != nullptr) subclass_->DetachMessage(sink_, window, static_cast<int32_t>(message));
  }
}

bool SubClassClient::attached(platform::WindowHandle window, uint32_t message) const {
  return std::find(registrations_.begin(), registrations_.end(), std::make_pair(window, message)) !=
         registrations_.end();
}
