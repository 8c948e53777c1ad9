#pragma once
// Outgoing interfaces: a container hands out one connection point per event interface; each
// point holds its sinks by one reference from Advise to Unadvise.
#include <mutex>
#include <vector>

#include "platform/com/dispatch.h"

extern const IID IID_IConnectionPointContainer;
extern const IID IID_IConnectionPoint;
extern const IID IID_IEnumConnections;
extern const IID IID_IEnumConnectionPoints;

class IConnectionPointContainer;
class IEnumConnections;
class IEnumConnectionPoints;

class IConnectionPoint : public IUnknown {
 public:
  virtual HRESULT GetConnectionInterface(IID* iid) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
  virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
  virtual HRESULT Unadvise(uint32_t cookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;
};

class IConnectionPointContainer : public IUnknown {
 public:
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
  virtual HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) = 0;
};

namespace platform {

// A connection point kept inside its container object: its references count on the container
// (through containerUnknown). Sinks are asked for the event interface, else for IDispatch; a new
// sink takes the first free place, and the cookie is its place plus one. Thread-safe.
class ConnectionPoint : public IConnectionPoint {
 public:
  ConnectionPoint(IUnknown* containerUnknown, IConnectionPointContainer* container, const IID& eventIid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
  HRESULT Unadvise(uint32_t cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // Calls Invoke on every connected sink in the order of its place, each once. A sink that is
  // disconnected during the pass is not called after its Unadvise; the lock is not held during a
  // call, so a sink may connect or disconnect from inside its handler. Results are ignored.
  void fire(DISPID member, DISPPARAMS* params);
  // As fire, but the point's lock is held for the whole pass, so Advise and Unadvise from other
  // threads wait until every sink was called: no sink joins or leaves in the middle of a pass. A
  // handler on the delivering thread may still connect or disconnect (the lock is recursive).
  void fireHoldingLock(DISPID member, DISPPARAMS* params);
  // Drops every sink (the container's final release).
  void unadviseAll();
  size_t connectionCount() const;

 private:
  IUnknown* containerUnknown_;
  IConnectionPointContainer* container_;
  IID eventIid_;
  mutable std::recursive_mutex mutex_;
  std::vector<IDispatch*> sinks_;  // null marks a free place
};

}  // namespace platform
