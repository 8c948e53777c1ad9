#include "CFGServerProxy.h"

namespace {

enum Entry { kProcessRequest, kShutDown, kSetMaxConnections, kSetTimeout, kDecrypt };

const CFGServerBinding::Texts kTexts = {"Fieldgate ServerProxy", "Failed loading library for ", "libfgwServer.so"};

}  // namespace

CFGServerProxy::CFGServerProxy(const void* pluginAddress)
    : binding_(kTexts,
               {"UFSServer_ProcessRequest", "UFSServer_ShutDown", "UFSServer_SetMaxODBCConnectionsPerDSN",
                "UFSServer_SetODBCConnectionTimeout", "UFSServer_decryptString"},
               pluginAddress) {}

bool CFGServerProxy::processRequest(IWBHttpContext* context) const {
  auto process = reinterpret_cast<ProcessRequestFn>(binding_.entry(kProcessRequest));
  return process != nullptr && process(context);
}

void CFGServerProxy::shutDown() const {
  auto shutDown = reinterpret_cast<ShutDownFn>(binding_.entry(kShutDown));
  if (shutDown != nullptr) shutDown();
}
