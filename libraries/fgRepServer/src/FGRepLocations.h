#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"

// Where the report server finds things: registry values of the installation and of the
// product, and the places derived from them. A missing required value throws CCOLogicException.

// "Webcontent" under the installation's "Rendition Locations".
std::string getWebContentFolder();
// "Webcontent" under the installation's "Web Aliases".
std::string getWebContentAlias();
// The product's key below HKEY_LOCAL_MACHINE.
std::string getProductRegistryKey();
// The web content folder's "Fieldgate/Temp", where the published reports live.
std::string getWebTempFolder();
// The URL path of that folder on this server: the web content alias and "Fieldgate/Temp".
std::string getWebTempUrl();
// "Data Directory" of the product key, where the script error log lives.
std::string getDataDirectory();

// A REG_DWORD value only; out is left unchanged when it cannot be read.
bool readRegistryDword(platform::Registry::Hive hive, const std::string& keyPath, const std::string& valueName,
                       uint32_t& out);

// "Report Folders" of the product key: false when the value does not exist (no restriction).
// A value that cannot be read restricts to no folder at all.
bool getReportFolders(std::vector<std::string>& folders);
// "Report Retention Minutes" of the product key, 30 when it is not set.
uint32_t getReportRetentionMinutes();

// "Max Request Parameters" of the product key, 1,000 when it is not set.
uint32_t getMaxRequestParameters();
// "Report Timeout Seconds" of the product key, 300 when it is not set: how long a report run may
// wait for the report product in all.
uint32_t getReportTimeoutSeconds();

// a + "/" + b, without doubling a separator that a already ends with.
std::string joinPath(const std::string& folder, const std::string& name);
