#pragma once
#include "CFGBoundServer.h"

// The report server as the report plug-ins see it; one per plug-in, bound at load.
class CFGRepServerProxy : public CFGBoundServer {
 public:
  // pluginAddress: any address inside the plug-in.
  explicit CFGRepServerProxy(const void* pluginAddress);
};
