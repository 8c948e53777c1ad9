#include "CFGServerProxy.h"

namespace {

const CFGServerBinding::Texts kTexts = {"Fieldgate ServerProxy", "Failed loading library for ", "libfgwServer.so"};

}  // namespace

// The request and shut-down entries come first, as every server proxy has them.
CFGServerProxy::CFGServerProxy(const void* pluginAddress)
    : CFGBoundServer(kTexts,
                     {"UFSServer_ProcessRequest", "UFSServer_ShutDown", "UFSServer_SetMaxODBCConnectionsPerDSN",
                      "UFSServer_SetODBCConnectionTimeout", "UFSServer_decryptString"},
                     pluginAddress) {}
