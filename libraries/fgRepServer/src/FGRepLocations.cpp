#include "FGRepLocations.h"

#include "CCOLogicException.h"
#include "CWBHttpRequest.h"
#include "UFCInstallInfo.h"
#include "UFCProductKey.h"

namespace {

using platform::Registry;

constexpr uint32_t kDefaultRetentionMinutes = 30;

std::string requiredString(const std::string& keyPath, const std::string& valueName, int line) {
  std::string value;
  if (Registry::queryString(Registry::Hive::LocalMachine, keyPath, valueName, value) != Registry::Success)
    throw CCOLogicException("UFGRepServer", line);
  return value;
}

}  // namespace

std::string joinPath(const std::string& folder, const std::string& name) {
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

// A web server on another port than 80 names it in SERVER_PORT only; without it the browser
// would be sent to port 80. Some servers put it into SERVER_NAME already.
std::string hostWithPort(CWBHttpRequest& request, const std::string& host) {
  std::string port;
  if (!request.getServerVariable("SERVER_PORT", port) || port.empty() || port == "80") return host;
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return host;
  const size_t bracket = host.rfind(']');
  if (host.find(':', bracket == std::string::npos ? 0 : bracket) != std::string::npos) return host;
  return host + ":" + port;
}

std::string getWebTempUrl(CWBHttpRequest& request) {
  std::string host;
  if (!request.getServerVariable("SERVER_NAME", host) || host.empty()) host = "localhost";
  return "http://" + hostWithPort(request, host) + "/" + getWebContentAlias() + "/Fieldgate/Temp";
}

std::string getDataDirectory() { return requiredString(getProductRegistryKey(), "Data Directory", __LINE__); }

bool readRegistryDword(Registry::Hive hive, const std::string& keyPath, const std::string& valueName,
                       uint32_t& out) {
  Registry::Value value;
  if (Registry::queryValue(hive, keyPath, valueName, value) != Registry::Success) return false;
  if (value.type != Registry::REG_DWORD || value.data.size() != 4) return false;
  out = static_cast<uint32_t>(value.data[0]) | static_cast<uint32_t>(value.data[1]) << 8 |
        static_cast<uint32_t>(value.data[2]) << 16 | static_cast<uint32_t>(value.data[3]) << 24;
  return true;
}

bool getReportFolders(std::vector<std::string>& folders) {
  std::vector<std::string> values;
  const int32_t status =
      Registry::queryMultiString(Registry::Hive::LocalMachine, getProductRegistryKey(), "Report Folders", values);
  if (status == Registry::FileNotFound) return false;
  folders.clear();
  if (status == Registry::Success) folders = values;
  return true;
}

uint32_t getReportRetentionMinutes() {
  uint32_t minutes = kDefaultRetentionMinutes;
  readRegistryDword(Registry::Hive::LocalMachine, getProductRegistryKey(), "Report Retention Minutes", minutes);
  return minutes;
}
