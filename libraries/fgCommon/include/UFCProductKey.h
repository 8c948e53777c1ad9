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
  // The report-script signing key: 64 hex digits in the file getScriptKeyPath(), readable by its
  // owner only. Made from the system's random source when the file is missing; of processes that
  // find it missing at once, one makes it and the others read that key. False after reporting
  // why (a key that cannot be read or made, a damaged one, or a file others may read).
  static bool getScriptKey(std::string& key, ICOErrorHandler& handler);
  // "script.key" beside the machine hive.
  static std::string getScriptKeyPath();
  // "Application Folders": false when the value does not exist (no restriction).
  static bool getApplicationFolders(std::vector<std::string>& folders);
};
