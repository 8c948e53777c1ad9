#pragma once
#include "CFGServerBinding.h"

class IWBHttpContext;

// The report server as the report plug-ins see it; one per plug-in, bound at load.
class CFGRepServerProxy {
 public:
  using ProcessRequestFn = bool (*)(IWBHttpContext*);
  using ShutDownFn = void (*)();

  // pluginAddress: any address inside the plug-in.
  explicit CFGRepServerProxy(const void* pluginAddress);
  CFGRepServerProxy(const CFGRepServerProxy&) = delete;
  CFGRepServerProxy& operator=(const CFGRepServerProxy&) = delete;
  ~CFGRepServerProxy() = default;

  bool isBound() const { return binding_.isBound(); }
  // False at once when unbound; exceptions of the server pass to the caller.
  bool processRequest(IWBHttpContext* context) const;
  void shutDown() const;

 private:
  CFGServerBinding binding_;
};
