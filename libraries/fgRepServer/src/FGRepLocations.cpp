/*
 * Looks up the report server's folders, web paths and limits in the registry, afresh on each call.
 * Required strings go through one helper that throws when the lookup fails; optional numbers start
 * from a default that a failed read leaves in place. The folder and the URL of the published
 * reports are both built from web content values of the installation and must keep the same
 * "Fieldgate/Temp" ending to name the same place.
 */
#include "FGRepLocations.h"

#include "CCOLogicException.h"
#include "UFCInstallInfo.h"
#include "UFCProductKey.h"

namespace {

using platform::Registry;

constexpr uint32_t kDefaultRetentionMinutes = 30;
constexpr uint32_t kDefaultMaxParameters = 1000;
constexpr uint32_t kDefaultReportTimeoutSeconds = 300;

// The caller passes its own __LINE__, so the exception tells which value was missing. A value that
// exists but is empty is returned as it is.
std::string requiredString(const std::string& keyPath, const std::string& valueName, int line) {
  std::string value;
  if (Registry::queryString(Registry::Hive::LocalMachine, keyPath, valueName, value) != Registry::Success)
    throw CCOLogicException("UFGRepServer", line);
  return value;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, not a path from the root: "" and "Temp" give "Temp",
  // "/web/" and "Temp" give "/web/Temp".
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string getWebContentFolder() {
  return requiredString(UFCInstallInfo::getRegistryBase() + "\\Rendition Locations", "Webcontent", __LINE__);
}

std::string getWebContentAlias() {
  return requiredString(UFCInstallInfo::getRegistryBase() + "\\Web Aliases", "Webcontent", __LINE__);
}

std::string getProductRegistryKey() { return UFCProductKey::getPath(); }

std::string getWebTempFolder() { return joinPath(joinPath(getWebContentFolder(), "Fieldgate"), "Temp"); }

// A path on this server: a host taken from the request (its Host header) could send the browser,
// or everyone behind a shared cache, elsewhere.
std::string getWebTempUrl() {
  std::string alias = getWebContentAlias();
  // "//" would start a host name again.
  alias.erase(0, alias.find_first_not_of('/'));
  return "/" + alias + "/Fieldgate/Temp";
}

std::string getDataDirectory() { return requiredString(getProductRegistryKey(), "Data Directory", __LINE__); }

bool readRegistryDword(Registry::Hive hive, const std::string& keyPath, const std::string& valueName,
                       uint32_t& out) {
  Registry::Value value;
  if (Registry::queryValue(hive, keyPath, valueName, value) != Registry::Success) return false;
  if (value.type != Registry::REG_DWORD || value.data.size() != 4) return false;
  // The lowest byte comes first: 2c 01 00 00 is 44 + 256 = 300.
  out = static_cast<uint32_t>(value.data[0]) | static_cast<uint32_t>(value.data[1]) << 8 |
        static_cast<uint32_t>(value.data[2]) << 16 | static_cast<uint32_t>(value.data[3]) << 24;
  return true;
}

bool getReportFolders(std::vector<std::string>& folders) {
  std::vector<std::string> values;
  const int32_t status =
      Registry::queryMultiString(Registry::Hive::LocalMachine, getProductRegistryKey(), "Report Folders", values);
  if (status == Registry::FileNotFound) return false;
  // From here a failed read leaves an empty list with a true result, and isInsideFolders finds no
  // path inside an empty list.
  folders.clear();
  if (status == Registry::Success) folders = values;
  return true;
}

uint32_t getReportRetentionMinutes() {
  uint32_t minutes = kDefaultRetentionMinutes;
  // The result can be ignored, since a failed read keeps the default. A stored 0 is a valid value
  // and replaces it.
  readRegistryDword(Registry::Hive::LocalMachine, getProductRegistryKey(), "Report Retention Minutes", minutes);
  return minutes;
}

uint32_t getMaxRequestParameters() {
  uint32_t limit = kDefaultMaxParameters;
  readRegistryDword(Registry::Hive::LocalMachine, getProductRegistryKey(), "Max Request Parameters", limit);
  return limit;
}

uint32_t getReportTimeoutSeconds() {
  uint32_t seconds = kDefaultReportTimeoutSeconds;
  readRegistryDword(Registry::Hive::LocalMachine, getProductRegistryKey(), "Report Timeout Seconds", seconds);
  return seconds;
}
