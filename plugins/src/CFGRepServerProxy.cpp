/*
 * Hands the report library's file name, notification texts and entry names, request before
 * shut-down, to the base class for binding.
 */
#include "CFGRepServerProxy.h"

namespace {

const CFGServerBinding::Texts kTexts = {"Fieldgate RepServerProxy", "Failed LoadLibraryEx for ",
                                        "libfgwRepServer.so"};

}  // namespace

CFGRepServerProxy::CFGRepServerProxy(const void* pluginAddress)
    : CFGBoundServer(kTexts, {"UFGRepServer_ProcessRequest", "UFGRepServer_ShutDown"}, pluginAddress) {}
