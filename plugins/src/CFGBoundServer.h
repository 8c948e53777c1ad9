#pragma once
#include <vector>

#include "CFGServerBinding.h"

class IWBHttpContext;

// A server as a plug-in sees it through its binding: every server library's entry points start
// with the request entry and the shut-down entry, in that order.
class CFGBoundServer {
 public:
  using ProcessRequestFn = bool (*)(IWBHttpContext*);
  using ShutDownFn = void (*)();

  CFGBoundServer(const CFGBoundServer&) = delete;
  CFGBoundServer& operator=(const CFGBoundServer&) = delete;

  bool isBound() const { return binding_.isBound(); }
  // False at once when unbound; exceptions of the server pass to the caller.
  bool processRequest(IWBHttpContext* context) const;
  void shutDown() const;

 protected:
  // pluginAddress: any address inside the plug-in.
  CFGBoundServer(const CFGServerBinding::Texts& texts, const std::vector<const char*>& entryNames,
                 const void* pluginAddress)
      : binding_(texts, entryNames, pluginAddress) {}
  ~CFGBoundServer() = default;

  const CFGServerBinding& binding() const { return binding_; }

 private:
  CFGServerBinding binding_;
};
