#pragma once

#include <string>
#include <vector>

class ICOErrorHandler;

// The product's own key below HKEY_LOCAL_MACHINE, where the settings of the Linux build live
// beside the system's own values, and the settings read from it.
class UFCProductKey {
 public:
  // The installation's registry base followed by "\Fieldgate".
  static std::string getPath();
  // "Script Key": 64 hex digits. Made from the system's random source and stored when missing.
  // False after reporting why (no key, a damaged one, or none could be made or stored).
  static bool getScriptKey(std::string& key, ICOErrorHandler& handler);
  // "Application Folders": false when the value does not exist (no restriction).
  static bool getApplicationFolders(std::vector<std::string>& folders);
};
