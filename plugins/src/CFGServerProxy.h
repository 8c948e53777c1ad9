#pragma once
#include <cstdint>

#include "CFGServerBinding.h"

class IWBHttpContext;
class IWBString;

// The application server as the application plug-ins see it; one per plug-in, bound at load.
class CFGServerProxy {
 public:
  using ProcessRequestFn = bool (*)(IWBHttpContext*);
  using ShutDownFn = void (*)();
  using SetCountFn = void (*)(uint32_t);
  using DecryptFn = void (*)(IWBString&, const char*, const char*);

  // pluginAddress: any address inside the plug-in.
  explicit CFGServerProxy(const void* pluginAddress);
  CFGServerProxy(const CFGServerProxy&) = delete;
  CFGServerProxy& operator=(const CFGServerProxy&) = delete;
  ~CFGServerProxy() = default;

  bool isBound() const { return binding_.isBound(); }
  // False at once when unbound; exceptions of the server pass to the caller.
  bool processRequest(IWBHttpContext* context) const;
  void shutDown() const;

 private:
  CFGServerBinding binding_;
};
