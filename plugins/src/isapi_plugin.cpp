// The entry points of the IIS-style extensions FGWAPP (application requests) and FGWREP (report
// requests, built with FG_REPORT_PLUGIN).
#include <cstring>
#include <type_traits>

#include "CWBISAPIContext.h"
#include "platform/isapi.h"

#ifdef FG_REPORT_PLUGIN
#include "CFGRepServerProxy.h"
using Proxy = CFGRepServerProxy;
constexpr const char* kDescription = "fgRep ISAPI Extension";
#else
#include "CFGServerProxy.h"
using Proxy = CFGServerProxy;
constexpr const char* kDescription = "fgApp ISAPI Extension";
#endif

#define FG_EXPORT __attribute__((visibility("default")))

using namespace platform::isapi;

namespace {

void insidePlugin() {}

// Binds the server while the library loads; frees it when the library is unloaded.
const Proxy theProxy(reinterpret_cast<const void*>(&insidePlugin));

}  // namespace

extern "C" {

FG_EXPORT bool GetExtensionVersion(ExtensionVersion* version) {
  if (version == nullptr) return false;
  version->version = HSE_VERSION_2_0;
  std::strncpy(version->description, kDescription, sizeof version->description - 1);
  version->description[sizeof version->description - 1] = '\0';
  return true;
}

FG_EXPORT uint32_t HttpExtensionProc(ExtensionControlBlock* ecb) {
  if (ecb == nullptr || !theProxy.isBound()) return HSE_STATUS_ERROR;
  try {
    CWBISAPIContext context(*ecb);
    return theProxy.processRequest(&context) ? HSE_STATUS_SUCCESS : HSE_STATUS_ERROR;
  } catch (...) {
    return HSE_STATUS_ERROR;
  }
}

FG_EXPORT bool TerminateExtension(uint32_t flags) {
  // An advisory unload is declined: the server keeps its caches and pools.
  if ((flags & HSE_TERM_MUST_UNLOAD) == 0) return false;
  try {
    theProxy.shutDown();
    return true;
  } catch (...) {
    return false;
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&GetExtensionVersion), GetExtensionVersionFn>);
static_assert(std::is_same_v<decltype(&HttpExtensionProc), HttpExtensionProcFn>);
static_assert(std::is_same_v<decltype(&TerminateExtension), TerminateExtensionFn>);
