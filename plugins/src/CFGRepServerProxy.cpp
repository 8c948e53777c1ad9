#include "CFGRepServerProxy.h"

namespace {

enum Entry { kProcessRequest, kShutDown };

const CFGServerBinding::Texts kTexts = {"Fieldgate RepServerProxy", "Failed LoadLibraryEx for ",
                                        "libfgwRepServer.so"};

}  // namespace

CFGRepServerProxy::CFGRepServerProxy(const void* pluginAddress)
    : binding_(kTexts, {"UFGRepServer_ProcessRequest", "UFGRepServer_ShutDown"}, pluginAddress) {}

bool CFGRepServerProxy::processRequest(IWBHttpContext* context) const {
  auto process = reinterpret_cast<ProcessRequestFn>(binding_.entry(kProcessRequest));
  return process != nullptr && process(context);
}

void CFGRepServerProxy::shutDown() const {
  auto shutDown = reinterpret_cast<ShutDownFn>(binding_.entry(kShutDown));
  if (shutDown != nullptr) shutDown();
}
