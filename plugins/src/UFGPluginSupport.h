#pragma once
#include <string>

// What a plug-in needs of its installation before any server is bound. The plug-ins carry their
// own copy of these: they bind the servers and link nothing of the system themselves.
class UFGPluginSupport {
 public:
  // "SOFTWARE\<company>\<rendition>" from the rendition.cfg in folder (ending in "/"); shows the
  // rendition-file notification when either name is missing and goes on with what it has.
  static std::string readRegistryBase(const std::string& folder);
  // A REG_SZ value under HKEY_LOCAL_MACHINE, up to its first NUL; false, leaving out as it was,
  // when the key or value is missing or the value is of another type.
  static bool readRegistryString(const std::string& key, const std::string& valueName, std::string& out);
  // The service notification of a proxy with that title.
  static void showProxyError(const char* title, const std::string& text);
  // A line for whoever traces the plug-ins; not shown anywhere by default.
  static void traceDebug(const char* text);
};
