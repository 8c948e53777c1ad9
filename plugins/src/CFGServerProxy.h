#pragma once
#include <cstdint>

#include "CFGBoundServer.h"

class IWBString;

// The application server as the application plug-ins see it; one per plug-in, bound at load.
class CFGServerProxy : public CFGBoundServer {
 public:
  using SetCountFn = void (*)(uint32_t);
  using DecryptFn = void (*)(IWBString&, const char*, const char*);

  // pluginAddress: any address inside the plug-in.
  explicit CFGServerProxy(const void* pluginAddress);
};
