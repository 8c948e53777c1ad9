/*
 * Provides the two ends of an event connection for the tests. The source embeds one connection
 * point, hands it out by interface id and fires argument-free events through it; the sink receives
 * them as Invoke calls, notes them and then runs an optional action. The action lets a test change
 * connections in the middle of a delivery. Sinks are counted separately from the source, which
 * disconnects them on its own final release.
 */
#pragma once
// An object with one outgoing interface, written with the server templates, and a sink that
// records the events it gets.
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "platform/com/connectionpoint.h"
#include "platform/com/objectbase.h"

inline const IID IID_ITestEvents = {0x6A1C2E10, 0x3B5D, 0x4F60, {0x9A, 0x7B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x20}};

class CEventSource : public platform::ObjectRoot<platform::MultiThreaded>, public IConnectionPointContainer {
 public:
  static constexpr bool allowsAggregation = true;
  CEventSource() : point_(this, this, IID_ITestEvents) {}
  // Returns an uncounted pointer, or null for an interface the object does not have.
  void* findInterface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IConnectionPointContainer)
      return static_cast<IConnectionPointContainer*>(this);
    return nullptr;
  }
  // Gives back the references to sinks that are still connected when the source goes away.
  void finalRelease() override { point_.unadviseAll(); }
  HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
    // The output is cleared even though enumeration is not offered, so a caller does not read a
    // stale pointer.
    if (points != nullptr) *points = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    if (iid != IID_ITestEvents) return CONNECT_E_NOCONNECTION;
    *point = &point_;
    // The point is a member of the source, yet the caller gets a counted reference and has to
    // release it.
    point_.AddRef();
    return S_OK;
  }
  void raise(DISPID id) { point_.fire(id, nullptr); }
  platform::ConnectionPoint& point() { return point_; }

 private:
  platform::ConnectionPoint point_;
};

// A sink living on the heap with a count of its own; its handler may run a test's action.
class RecordingSink final : public IDispatch {
 public:
  // The log is borrowed and may be null; otherwise it must outlive the sink.
  RecordingSink(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  std::function<void()> onEvent;
  // Atomic because a test may deliver on one thread while another is running.
  std::atomic<int> events{0};

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The new count is kept in a local because the object may be gone when it is returned.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  ULONG refs() const { return refs_; }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID id, REFIID, LCID, uint16_t flags, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 uint32_t*) override {
    // Logging and counting come before the argument check, so even a malformed call leaves a
    // trace.
    if (log_ != nullptr) log_->push_back(name_ + ":" + std::to_string(id));
    ++events;
    if (flags != DISPATCH_METHOD || params == nullptr || params->cArgs != 0) return E_INVALIDARG;
    // Runs last, and no member is used after it, since the action may disconnect this very sink.
    if (onEvent) onEvent();
    return S_OK;
  }

 private:
  // Private, so a sink cannot be placed on the stack and ends only through Release.
  ~RecordingSink() = default;
  std::string name_;
  std::vector<std::string>* log_;
  // Starts at 1 for the creator, who must release it after Advise.
  std::atomic<ULONG> refs_{1};
};
