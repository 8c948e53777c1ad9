/*
 * Keeps the event sinks connected to one object and calls them when it fires an event. Advise
 * stores a sink in a free place and hands out a cookie made from that place, Unadvise empties the
 * place, and fire goes through the places in order. The mutex guards the list, but fire and
 * Unadvise let go of it before calling into a sink. The point has no reference count of its own:
 * AddRef and Release go to the containing object.
 */
#include "platform/com/connectionpoint.h"

namespace platform {

ConnectionPoint::ConnectionPoint(IUnknown* containerUnknown, IConnectionPointContainer* container,
                                 const IID& eventIid)
    : containerUnknown_(containerUnknown), container_(container), eventIid_(eventIid) {}

ConnectionPoint::~ConnectionPoint() { unadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

// A client holding only this connection point thereby keeps the whole containing object alive. The
// point itself must live as long as that object.
ULONG ConnectionPoint::AddRef() { return containerUnknown_->AddRef(); }

ULONG ConnectionPoint::Release() { return containerUnknown_->Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (iid == nullptr) return E_POINTER;
  *iid = eventIid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (container == nullptr) return E_POINTER;
  *container = container_;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie) {
  // Cleared before the other checks, so each failure that follows leaves the caller with 0, which
  // is never a valid cookie.
  if (cookie != nullptr) *cookie = 0;
  if (sink == nullptr || cookie == nullptr) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // A sink that does not know the event interface may still take the events through plain
  // IDispatch. The reference gained by either query is the one the list keeps.
  if (FAILED(sink->QueryInterface(eventIid_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // The first empty place is used again, so cookies are reused too: after Unadvise(1) the next
  // sink may get cookie 1.
  size_t place = 0;
  while (place < sinks_.size() && sinks_[place] != nullptr) ++place;
  try {
    // The list grows by an empty place first. Once that has worked, storing the sink cannot fail;
    // if it throws, the reference is given back.
    if (place == sinks_.size()) sinks_.push_back(nullptr);
  } catch (...) {
    dispatch->Release();
    return E_OUTOFMEMORY;
  }
  sinks_[place] = dispatch;
  *cookie = static_cast<uint32_t>(place + 1);
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie) {
  IDispatch* sink = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (cookie == 0 || cookie > sinks_.size() || sinks_[cookie - 1] == nullptr) return CONNECT_E_NOCONNECTION;
    sink = sinks_[cookie - 1];
    // The place is emptied, not erased, because erasing would shift later sinks and make their
    // cookies wrong.
    sinks_[cookie - 1] = nullptr;
  }
  // Outside the lock, since the last Release may run the sink's own destructor code.
  sink->Release();
  return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (connections != nullptr) *connections = nullptr;
  return E_NOTIMPL;
}

void ConnectionPoint::fire(DISPID member, DISPPARAMS* params) {
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  if (params == nullptr) params = &none;
  size_t count = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Places added during the round wait for the next event, while an empty place filled before
    // its turn is still served.
    count = sinks_.size();
  }
  for (size_t place = 0; place < count; ++place) {
    IDispatch* sink = nullptr;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      // The size is tested again because unadviseAll may have emptied the list while an earlier
      // sink was being called.
      if (place >= sinks_.size() || sinks_[place] == nullptr) continue;
      sink = sinks_[place];
      sink->AddRef();  // keeps the sink alive should it be disconnected during its call
    }
    // The result is ignored, so a sink that fails does not keep the event from those after it.
    sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

// Works because the mutex is recursive: fire locks it again on this thread. Other threads cannot
// connect or disconnect a sink until all sinks have returned.
void ConnectionPoint::fireHoldingLock(DISPID member, DISPPARAMS* params) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  fire(member, params);
}

void ConnectionPoint::unadviseAll() {
  std::vector<IDispatch*> sinks;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Takes the whole list in one step, so the releases run without the lock and a nested call
    // finds the list already empty.
    sinks.swap(sinks_);
  }
  for (IDispatch* sink : sinks) {
    if (sink != nullptr) sink->Release();
  }
}

size_t ConnectionPoint::connectionCount() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  size_t count = 0;
  for (IDispatch* sink : sinks_) count += sink != nullptr ? 1 : 0;
  return count;
}

}  // namespace platform
