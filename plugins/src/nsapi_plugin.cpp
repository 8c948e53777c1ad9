// The service functions of the Netscape-style plug-ins: fgRequest in fgwappNSAPI (application
// requests), fgRepRequest in fgwrepNSAPI (report requests, built with FG_REPORT_PLUGIN).
#include <type_traits>

#include "CWBNSAPIContext.h"
#include "platform/nsapi.h"

#ifdef FG_REPORT_PLUGIN
#include "CFGRepServerProxy.h"
#include "UFGPluginSupport.h"
using Proxy = CFGRepServerProxy;
#else
#include "CFGServerProxy.h"
using Proxy = CFGServerProxy;
#endif

#define FG_EXPORT __attribute__((visibility("default")))

using namespace platform::nsapi;

namespace {

void insidePlugin() {}

// Binds the server while the library loads; frees it when the library is unloaded. These
// plug-ins never call the server's shut-down entry point.
const Proxy theProxy(reinterpret_cast<const void*>(&insidePlugin));

int serve(ParameterBlock* pb, Session* sn, Request* rq) {
  if (sn == nullptr || rq == nullptr || !theProxy.isBound()) return REQ_ABORTED;
  try {
    CWBNSAPIContext context(pb, sn, rq);
    return theProxy.processRequest(&context) ? REQ_PROCEED : REQ_ABORTED;
  } catch (...) {
    return REQ_ABORTED;
  }
}

}  // namespace

extern "C" {

#ifdef FG_REPORT_PLUGIN
FG_EXPORT int fgRepRequest(ParameterBlock* pb, Session* sn, Request* rq) {
  UFGPluginSupport::traceDebug("fgRepRequest");
  return serve(pb, sn, rq);
}
static_assert(std::is_same_v<decltype(&fgRepRequest), ServiceFunction>);
#else
FG_EXPORT int fgRequest(ParameterBlock* pb, Session* sn, Request* rq) { return serve(pb, sn, rq); }
static_assert(std::is_same_v<decltype(&fgRequest), ServiceFunction>);
#endif

}  // extern "C"
