/*
 * Forwards requests and shut-down to the library's first two entry points by index; when unbound,
 * a request gives false and shut-down does nothing.
 */
#include "CFGBoundServer.h"

namespace {

enum Entry { kProcessRequest, kShutDown };

}  // namespace

bool CFGBoundServer::processRequest(IWBHttpContext* context) const {
  auto process = reinterpret_cast<ProcessRequestFn>(binding_.entry(kProcessRequest));
  return process != nullptr && process(context);
}

void CFGBoundServer::shutDown() const {
  auto shutDown = reinterpret_cast<ShutDownFn>(binding_.entry(kShutDown));
  if (shutDown != nullptr) shutDown();
}
